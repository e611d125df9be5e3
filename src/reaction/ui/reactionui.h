// Window side of the reaction record: the check run at the start of every calculation.
#pragma once

#include <QWidget>

class QLineEdit;

#include <QString>

#include <array>
#include <optional>
#include <string>

namespace tarvena {

// Runs the record check on the window's boxes Text2(0..5) and shows its messages in order.
// True when the record must not be used.
bool CheckNuclei(QWidget *form);

// The row "A1=" … "I2=" of labels Label2(0..5) and boxes Text2(0..5) at the top of the rate and
// R-matrix windows; the boxes are returned in `boxes`. A nucleus typed by name ("14N", "p",
// "alpha") in a mass box is filled from the NUBASE2020 table (atomic mass, charge, ground-state
// spin); numbers stay as typed. The button "Atomic masses" (cmdAtomicMasses), shown while a mass
// box holds a mass number of a nuclide of the table (A and Z), replaces the mass numbers by the
// table's atomic masses and fills an empty spin box with the ground-state spin.
QWidget *ReactionRecordRow(std::array<QLineEdit *, 6> &boxes);

// The notice for a record that holds mass numbers in place of atomic masses, with how much too
// high that makes the rate at T9 = 0.1; nothing when the masses are atomic masses (or a nucleus
// is not in the table).
std::optional<QString> MassNumberNotice(const std::array<QLineEdit *, 6> &boxes);

// Replaces the mass numbers of the record by the table's atomic masses.
void ReplaceMassNumbers(const std::array<QLineEdit *, 6> &boxes);

// The six boxes Text2(0..5) as typed.
std::array<std::string, 6> ReactionTexts(const QWidget *form);

} // namespace tarvena
