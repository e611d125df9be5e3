// The physical-constants window: the six constants shared by every calculation, editable for the
// current run. Loaded hidden at start-up so that its boxes can be read; shown by "Options".
#pragma once

#include <QWidget>

class QLineEdit;

namespace tarvena {

struct PhysicalConstants;

class FrmConstants : public QWidget {
  Q_OBJECT
 public:
  explicit FrmConstants(QWidget *parent = nullptr);

  // The constants as the boxes read with the lenient parse (what start-up takes).
  PhysicalConstants readBoxes() const;

 private:
  void confirm(); // "OK"
  QLineEdit *box_[6] = {};
};

void registerConstantsWindow();

} // namespace tarvena
