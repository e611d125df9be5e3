/*
 * Passes data from the potential window to the rate window; each function loads the window
 * registered as "frmRate" and does nothing when it cannot be loaded or, for the curve, is not an
 * FrmRate.
 */
#include "charts/sheet.h"
#include "common/windows.h"
#include "potential/ui/ratehandover.h"
#include "rate/ui/frmrate.h"

#include <QLineEdit>

namespace tarvena {

void handCurveToRateWindow(int firstRow, int column, Sheet *grid) {
  if (auto *rate = qobject_cast<FrmRate *>(WindowRegistry::load("frmRate")))
    rate->calrate(firstRow, column, grid);
}

void copyReactionToRate(const std::array<QString, 6> &record) {
  QWidget *rate = WindowRegistry::load("frmRate");
  if (!rate) return;
  for (int i = 0; i < 6; ++i)
    if (auto *box = control<QLineEdit>(rate, QString("Text2(%1)").arg(i))) box->setText(record[i]);
}

} // namespace tarvena
