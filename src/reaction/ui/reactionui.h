// Window side of the reaction record: the check run at the start of every calculation.
#pragma once

#include <QWidget>

#include <array>
#include <string>

namespace tarvena {

// Runs the record check on the window's boxes Text2(0..5) and shows its messages in order.
// True when the record must not be used.
bool CheckNuclei(QWidget *form);

// The six boxes Text2(0..5) as typed.
std::array<std::string, 6> ReactionTexts(const QWidget *form);

} // namespace tarvena
