/*
 * Holds the single installed curve receiver in a function-local static and passes curves to it.
 * Any curve longer than a rate document's rows is thinned first, so the receiver gets at most
 * kMaxHandedPoints points.
 */
#include "common/handover.h"

#include <algorithm>
#include <utility>

namespace tarvena {

namespace {
CurveReceiver &curveReceiver() {
  static CurveReceiver receiver;
  return receiver;
}
} // namespace

void setRateCurveReceiver(CurveReceiver receiver) {
  curveReceiver() = std::move(receiver);
}

HandedCurve ThinHandedCurve(const HandedCurve &curve) {
  const std::size_t n = std::min(curve.energy.size(), curve.sfactor.size());
  if (n <= kMaxHandedPoints) return curve;
  // Points 0, k, 2k, ... and the last: (n - 2) / k + 2 of them at most.
  std::size_t k = 2;
  while ((n - 2) / k + 2 > kMaxHandedPoints) ++k;
  HandedCurve thin = curve;
  thin.energy.clear();
  thin.sfactor.clear();
  for (std::size_t i = 0; i < n; i += k) {
    thin.energy.push_back(curve.energy[i]);
    thin.sfactor.push_back(curve.sfactor[i]);
  }
  // The last point is added when the stride did not land on it. For n = 25000 and k = 2, 24999 % 2
  // is 1, so 12500 strided points plus the last make 12501.
  if (thin.energy.size() == 0 || (n - 1) % k != 0) {
    thin.energy.push_back(curve.energy[n - 1]);
    thin.sfactor.push_back(curve.sfactor[n - 1]);
  }
  thin.thinned = QString("The curve of %1 points is more than the %2 a rate document holds: one "
                         "point in %3 was taken, with the last, %4 points in all.")
                     .arg(n)
                     .arg(kMaxHandedPoints)
                     .arg(k)
                     .arg(thin.energy.size());
  return thin;
}

bool handCurveToRate(const HandedCurve &curve) {
  if (!curveReceiver()) return false;
  // Whether to thin is decided from the energy count alone. ThinHandedCurve itself measures the
  // shorter of the two vectors.
  if (curve.energy.size() > kMaxHandedPoints) return curveReceiver()(ThinHandedCurve(curve));
  return curveReceiver()(curve);
}

} // namespace tarvena
