// Window side of the reaction record: the check run at the start of every calculation.
#pragma once

#include <QWidget>

class QLineEdit;

#include <array>
#include <string>

namespace tarvena {

// Runs the record check on the window's boxes Text2(0..5) and shows its messages in order.
// True when the record must not be used.
bool CheckNuclei(QWidget *form);

// The row "A1=" … "I2=" of labels Label2(0..5) and boxes Text2(0..5) at the top of the rate and
// R-matrix windows; the boxes are returned in `boxes`.
QWidget *ReactionRecordRow(std::array<QLineEdit *, 6> &boxes);

// The six boxes Text2(0..5) as typed.
std::array<std::string, 6> ReactionTexts(const QWidget *form);

} // namespace tarvena
