/*
 * Keeps the installed service in a function-local static and forwards each call to its function,
 * giving nullptr when that function is empty, so a partly filled service answers only what it
 * holds.
 */
#include "charts/experimentaldata.h"

#include <utility>

namespace tarvena {

namespace {
ExperimentalDataService &service() {
  static ExperimentalDataService installed;
  return installed;
}
} // namespace

void setExperimentalDataService(ExperimentalDataService service_) {
  service() = std::move(service_);
}

QWidget *experimentalDataWindow() {
  return service().window ? service().window() : nullptr;
}

Sheet *experimentalDataGrid() {
  return service().grid ? service().grid() : nullptr;
}

QWidget *claimExperimentalData(QObject *client, DataEdited edited) {
  return service().claim ? service().claim(client, std::move(edited)) : nullptr;
}

} // namespace tarvena
