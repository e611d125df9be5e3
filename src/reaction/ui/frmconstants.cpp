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
  const char *defaultText;
  const char *unit;
};
constexpr ConstantRow kRows[6] = {
    {"Fine structure constant", "e2/hc=", "137.036", ""},
    {"Nucleon mass", "Mn=", "931.49386", "MeV/c^2"},
    {"hbar*c", "hc=", "197.327", "MeV.fm"},
    {"Boltzmann constant", "1/k=", "11.6049", "K/MeV"},
    {"Light velocity", "c=", "2.99792458E+23", "fm/s"},
    {"Avogadro number", "NA=", "6.0221E+23", "mole^(-1)"},
};

PhysicalConstants fromValues(const double v[6]) {
  PhysicalConstants c;
  c.invFineStructure = v[0];
  c.nucleonMass = v[1];
  c.hbarC = v[2];
  c.invBoltzmann = v[3];
  c.lightVelocity = v[4];
  c.avogadro = v[5];
  return c;
}
} // namespace

frmconstants::frmconstants(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName("frmconstants");
  setWindowTitle("Physical constants");
  auto *grid = new QGridLayout;
  for (int i = 0; i < 6; ++i) {
    auto *description = new QLabel(kRows[i].description);
    description->setObjectName(QString("Label1_%1").arg(i));
    auto *symbol = new QLabel(kRows[i].symbol);
    symbol->setObjectName(QString("Label2_%1").arg(i));
    box_[i] = new QLineEdit(kRows[i].defaultText);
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
  connect(ok, &QPushButton::clicked, this, &frmconstants::confirm);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(ok, 0, Qt::AlignRight);
}

PhysicalConstants frmconstants::readBoxes() const {
  double v[6];
  for (int i = 0; i < 6; ++i) v[i] = Val(box_[i]->text().toStdString());
  return fromValues(v);
}

void frmconstants::confirm() {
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
  WindowRegistry::registerWindow("frmconstants", [] { return new frmconstants; });
}

} // namespace tarvena
