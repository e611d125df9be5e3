/*
 * Loads the rate window through the window registry and either fills its six reaction boxes or
 * passes it a grid curve. Each function does nothing when that window cannot be loaded.
 */
#include "rate/ui/ratehandover.h"

#include "common/windows.h"
#include "rate/ui/frmrate.h"

#include <QLineEdit>

namespace tarvena {

void CopyReactionToRateWindow(const QStringList &record) {
  QWidget *rate = WindowRegistry::load("frmRate");
  if (!rate) return;
  for (int i = 0; i < 6 && i < record.size(); ++i)
    if (auto *box = control<QLineEdit>(rate, QString("Text2(%1)").arg(i))) box->setText(record[i]);
}

void HandCurveToRateWindow(int firstRow, int column, Sheet *grid) {
  if (auto *rate = qobject_cast<FrmRate *>(WindowRegistry::load("frmRate")))
    rate->calrate(firstRow, column, grid);
}

} // namespace tarvena
