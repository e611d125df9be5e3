#include "common/handover.h"

#include <utility>

namespace tarvena {

namespace {
CurveReceiver &curveReceiver() {
  static CurveReceiver receiver;
  return receiver;
}
ReactionReceiver &reactionReceiver() {
  static ReactionReceiver receiver;
  return receiver;
}
} // namespace

void setRateCurveReceiver(CurveReceiver receiver) {
  curveReceiver() = std::move(receiver);
}
void setRateReactionReceiver(ReactionReceiver receiver) {
  reactionReceiver() = std::move(receiver);
}

bool handCurveToRate(const HandedCurve &curve) {
  return curveReceiver() ? curveReceiver()(curve) : false;
}

void handReactionToRate(const ReactionRecordTexts &reaction) {
  if (reactionReceiver()) reactionReceiver()(reaction);
}

} // namespace tarvena
