#include "common/handover.h"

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

bool handCurveToRate(const HandedCurve &curve) {
  return curveReceiver() ? curveReceiver()(curve) : false;
}

} // namespace tarvena
