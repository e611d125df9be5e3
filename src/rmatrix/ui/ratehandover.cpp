/*
 * Hands a reaction record and an S-factor curve to the rate window loaded through the registry,
 * doing nothing when that window cannot be loaded.
 */
#include "rmatrix/ui/ratehandover.h"

#include "common/windows.h"
#include "rate/ui/frmrate.h"

#include <QLineEdit>

namespace tarvena {

void copyRecordToRate(const QStringList &reactionRecord) {
  QWidget *rate = WindowRegistry::load("frmRate");
  if (!rate) return;
  // Copies at most six fields; a shorter record fills fewer boxes, and a box the window lacks is
  // skipped.
  for (int i = 0; i < 6 && i < reactionRecord.size(); ++i)
    if (auto *box = control<QLineEdit>(rate, QString("Text2(%1)").arg(i)))
      box->setText(reactionRecord[i]);
}

void handCurveToRate(int headerRow, int column, Sheet *grid, const QStringList &reactionRecord) {
  auto *rate = qobject_cast<FrmRate *>(WindowRegistry::load("frmRate"));
  if (!rate) return;
  copyRecordToRate(reactionRecord);
  rate->calrate(headerRow, column, grid);
}

} // namespace tarvena
