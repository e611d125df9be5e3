// How one work window hands its results to another without knowing it: the R-matrix and
// potential windows hand a computed S-factor curve with its reaction record to the rate
// calculation through the receiver below, which the rate window's library installs when the
// application registers its windows. Neither side links or looks up the other.
#pragma once

#include <QString>

#include <array>
#include <cstddef>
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
  // Set by handCurveToRate when it thinned the curve: what was done, for the receiver to say.
  QString thinned;
};

// Most points a handed curve brings: the rate window keeps them in rows 2 ... 20000 of its data
// grid, the rows a document holds, so that the work done on them can be saved.
inline constexpr std::size_t kMaxHandedPoints = 19999;

// The curve with at most kMaxHandedPoints points: every k-th point from the first, with the
// last, k the smallest step that fits. A curve within the limit comes back as it is; a thinned
// one says in `thinned` how many of how many points were kept.
HandedCurve ThinHandedCurve(const HandedCurve &curve);

// The receiver of the rate calculation. It returns false when the curve was not taken (no
// receiver, the curve refused, or the user kept the work in the rate window). The reaction record
// travels only with a curve: no other window changes the rate window's reaction behind its back.
using CurveReceiver = std::function<bool(const HandedCurve &)>;

void setRateCurveReceiver(CurveReceiver receiver);

// Hands a curve to the rate calculation, thinned to kMaxHandedPoints when it is longer (the
// receiver says so); false when it was not taken.
bool handCurveToRate(const HandedCurve &curve);

} // namespace tarvena
