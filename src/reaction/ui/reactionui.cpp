#include "reaction/ui/reactionui.h"

#include "common/format.h"
#include "common/messages.h"
#include "common/windows.h"
#include "reaction/nuclides.h"
#include "reaction/reaction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace tarvena {

namespace {

QString massText(double mass) {
  return QString::number(mass, 'g', 12);
}

// Nucleus k (0 projectile, 1 target) from the table: atomic mass, charge and, when the
// evaluation gives it, the ground-state spin by the record's convention.
void fillNucleus(const std::array<QLineEdit *, 6> &boxes, int k, const NuclideData &nuclide) {
  boxes[2 * k]->setText(massText(nuclide.atomicMass));
  boxes[2 * k + 1]->setText(QString::number(nuclide.Z));
  if (const auto spin = RecordSpin(nuclide)) boxes[4 + k]->setText(QString::number(*spin));
}

// After the user typed into the mass box of nucleus k: a name ("14N", "p", "alpha") fills the
// nucleus from the table. Numbers stay as typed; a mass number is offered its atomic mass by the
// button "Atomic masses".
void offerTableNucleus(const std::array<QLineEdit *, 6> &boxes, int k) {
  const QString typed = boxes[2 * k]->text().trimmed();
  if (typed.isEmpty() || IsNumber(typed.toStdString())) return;
  if (const auto nuclide = FindNuclide(typed.toStdString())) fillNucleus(boxes, k, *nuclide);
}

bool holdsMassNumber(const std::array<QLineEdit *, 6> &boxes, int k) {
  return IsMassNumberInPlaceOfMass(Val(boxes[2 * k]->text().toStdString()),
                                   Val(boxes[2 * k + 1]->text().toStdString()));
}

} // namespace

std::optional<QString> MassNumberNotice(const std::array<QLineEdit *, 6> &boxes) {
  if (!holdsMassNumber(boxes, 0) && !holdsMassNumber(boxes, 1)) return std::nullopt;
  const double A1 = Val(boxes[0]->text().toStdString()), Z1 = Val(boxes[1]->text().toStdString()),
               A2 = Val(boxes[2]->text().toStdString()), Z2 = Val(boxes[3]->text().toStdString());
  const auto excess = MassNumberRateExcess(A1, Z1, A2, Z2, 0.1);
  if (!excess) return std::nullopt;
  return QString("mass numbers in place of atomic masses: the rate is %1 % too %2 at T9 = 0.1 "
                 "(A1 = %3, A2 = %4; for a constant S-factor). \"Atomic masses\" beside the "
                 "reaction record replaces them by the atomic masses of NUBASE2020.")
      .arg(std::fabs(100 * *excess), 0, 'f', 1)
      .arg(*excess >= 0 ? "high" : "low")
      .arg(boxes[0]->text().trimmed(), boxes[2]->text().trimmed());
}

void ReplaceMassNumbers(const std::array<QLineEdit *, 6> &boxes) {
  for (int k = 0; k < 2; ++k) {
    if (!holdsMassNumber(boxes, k)) continue;
    const auto nuclide =
        FindNuclide(static_cast<int>(Val(boxes[2 * k]->text().toStdString())),
                    static_cast<int>(Val(boxes[2 * k + 1]->text().toStdString())));
    if (!nuclide) continue;
    boxes[2 * k]->setText(massText(nuclide->atomicMass));
    // An empty spin box takes the ground-state spin.
    if (const auto spin = RecordSpin(*nuclide); spin && boxes[4 + k]->text().trimmed().isEmpty())
      boxes[4 + k]->setText(QString::number(*spin));
  }
}

QWidget *ReactionRecordRow(std::array<QLineEdit *, 6> &boxes) {
  static const std::array<const char *, 6> labels = {"A1=", "Z1=", "A2=", "Z2=", "I1=", "I2="};
  static const std::array<const char *, 6> tips = {"Mass of nucleus 1",
                                                   "Charge of nucleus 1",
                                                   "Mass of nucleus 2",
                                                   "Charge of nucleus 2",
                                                   "spin of nucleus 1 (*2 if half-integer)",
                                                   "spin of nucleus 2 (*2 if half-integer)"};
  auto *row = new QWidget;
  auto *h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < 6; ++i) {
    auto *label = named(new QLabel(labels[i]), QString("Label2(%1)").arg(i));
    label->setToolTip(tips[i]);
    boxes[i] = named(new QLineEdit, QString("Text2(%1)").arg(i));
    boxes[i]->setMaximumWidth(70);
    boxes[i]->setToolTip(tips[i]);
    label->setBuddy(boxes[i]);
    h->addWidget(label);
    h->addWidget(boxes[i]);
    h->addSpacing(8);
  }
  // The table's nuclides: a name or a mass number typed in a mass box fills the nucleus; the
  // button replaces mass numbers (of an old document or an import) by atomic masses.
  auto *atomic = named(new QPushButton("Atomic masses"), "cmdAtomicMasses");
  atomic->setToolTip("Replace the mass numbers A1, A2 by the atomic masses of NUBASE2020 (u)");
  atomic->setVisible(false);
  h->addWidget(atomic);
  const std::array<QLineEdit *, 6> record = boxes;
  for (int k = 0; k < 2; ++k)
    QObject::connect(record[2 * k], &QLineEdit::editingFinished, row,
                     [record, k] { offerTableNucleus(record, k); });
  const auto refresh = [record, atomic] {
    atomic->setVisible(holdsMassNumber(record, 0) || holdsMassNumber(record, 1));
  };
  for (int box = 0; box < 4; ++box)
    QObject::connect(record[box], &QLineEdit::textChanged, row, refresh);
  QObject::connect(atomic, &QPushButton::clicked, row, [record] { ReplaceMassNumbers(record); });
  h->addStretch(1);
  return row;
}

std::array<std::string, 6> ReactionTexts(const QWidget *form) {
  std::array<std::string, 6> texts;
  for (int i = 0; i < 6; ++i) {
    if (auto *box = control<QLineEdit>(form, QString("Text2_%1").arg(i)))
      texts[i] = box->text().toStdString();
  }
  return texts;
}

bool CheckNuclei(QWidget *form) {
  const NucleiCheck check = CheckNuclei(ReactionTexts(form));
  for (const auto &message : check.messages)
    Messages::show(QString::fromStdString(message), MessageKind::Info, form);
  return check.bad;
}

} // namespace tarvena
