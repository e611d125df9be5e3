// How one work window hands its results to another without knowing it: the R-matrix and
// potential windows hand a computed S-factor curve with its reaction record to the rate
// calculation through the receiver below, which the rate window's library installs when the
// application registers its windows. Neither side links or looks up the other.
#pragma once

#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace tarvena {

// The reaction record A1, Z1, A2, Z2, I1, I2 as the source window's boxes hold it.
using ReactionRecordTexts = std::array<QString, 6>;

// An S-factor curve as the source calculation computed it, at full precision.
struct HandedCurve {
  std::vector<double> energy;  // MeV, centre of mass
  std::vector<double> sfactor; // MeV b
  ReactionRecordTexts reaction;
  QString source; // what computed it, for the receiver's notice ("R-matrix", "potential model")
};

// The receiver of the rate calculation. It returns false when the curve was not taken (no
// receiver, the curve refused, or the user kept the work in the rate window). The reaction record
// travels only with a curve: no other window changes the rate window's reaction behind its back.
using CurveReceiver = std::function<bool(const HandedCurve &)>;

void setRateCurveReceiver(CurveReceiver receiver);

// Hands a curve to the rate calculation; false when it was not taken.
bool handCurveToRate(const HandedCurve &curve);

} // namespace tarvena
