#include "reaction/ui/frmconstants.h"

#include "common/format.h"
#include "common/messages.h"
#include "common/windows.h"
#include "reaction/reaction.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tarvena {

namespace {
struct ConstantRow {
  const char *description;
  const char *symbol;
  double PhysicalConstants::*value; // the default is that of PhysicalConstants
  const char *unit;
};
// The labels say what each number is: 137.036 is hbar*c/e^2 = 1/alpha, 931.49386 MeV the atomic
// mass unit (the masses of the reaction record are in such units), and 11.6049 the number of
// 10^9 K (GK) per MeV, so that kT = T9/11.6049 MeV.
constexpr ConstantRow kRows[6] = {
    {"Inverse fine structure constant", "hc/e2=", &PhysicalConstants::invFineStructure, "(1/α)"},
    {"Atomic mass unit", "u=", &PhysicalConstants::nucleonMass, "MeV/c^2"},
    {"hbar*c", "hc=", &PhysicalConstants::hbarC, "MeV.fm"},
    {"Boltzmann constant", "1/k=", &PhysicalConstants::invBoltzmann, "GK/MeV"},
    {"Light velocity", "c=", &PhysicalConstants::lightVelocity, "fm/s"},
    {"Avogadro number", "NA=", &PhysicalConstants::avogadro, "mole^(-1)"},
};

PhysicalConstants fromValues(const double v[6]) {
  PhysicalConstants c;
  for (int i = 0; i < 6; ++i) c.*kRows[i].value = v[i];
  return c;
}
} // namespace

FrmConstants::FrmConstants(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName("frmconstants");
  setWindowTitle("Physical constants");
  auto *grid = new QGridLayout;
  for (int i = 0; i < 6; ++i) {
    auto *description = new QLabel(kRows[i].description);
    description->setObjectName(QString("Label1_%1").arg(i));
    auto *symbol = new QLabel(kRows[i].symbol);
    symbol->setObjectName(QString("Label2_%1").arg(i));
    box_[i] =
        new QLineEdit(QString::fromStdString(fmtGeneral(PhysicalConstants{}.*kRows[i].value)));
    box_[i]->setObjectName(QString("Text1_%1").arg(i));
    auto *unit = new QLabel(kRows[i].unit);
    unit->setObjectName(QString("Label3_%1").arg(i));
    grid->addWidget(description, i, 0);
    grid->addWidget(symbol, i, 1);
    grid->addWidget(box_[i], i, 2);
    grid->addWidget(unit, i, 3);
  }
  auto *ok = new QPushButton("OK");
  ok->setObjectName("Command1");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &FrmConstants::confirm);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(ok, 0, Qt::AlignRight);
}

PhysicalConstants FrmConstants::readBoxes() const {
  double v[6];
  for (int i = 0; i < 6; ++i) v[i] = Val(box_[i]->text().toStdString());
  return fromValues(v);
}

void FrmConstants::confirm() {
  // A constant that is not a positive number would make every later calculation fail: refuse it
  // here, naming the box, and keep the constants in force.
  double v[6];
  for (int i = 0; i < 6; ++i) {
    const std::string text = box_[i]->text().toStdString();
    v[i] = Val(text);
    if (!IsNumber(text) || !(v[i] > 0) || !std::isfinite(v[i])) {
      Messages::show(QString("The value of \"%1\" (%2) must be a positive number.")
                         .arg(kRows[i].description, box_[i]->text()),
                     MessageKind::Info, this);
      box_[i]->setFocus();
      return;
    }
  }
  physicalConstants() = fromValues(v);
  hide();
}

void registerConstantsWindow() {
  WindowRegistry::registerWindow("frmconstants", [] { return new FrmConstants; });
}

} // namespace tarvena
