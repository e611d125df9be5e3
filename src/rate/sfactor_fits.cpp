// Polynomial fits of the measured S-factor, the linear interpolation of the data and the
// external theoretical curve.
#include "rate/rate_engine.h"

#include "common/format.h"

#include <utility>

namespace tarvena {

const SFactorFit &FitRegistry::fit(int f) const {
  if (f < 1 || f > count()) throw CalcFault("fit number beyond the registry");
  return fits_[static_cast<std::size_t>(f - 1)];
}

int FitRegistry::add(SFactorFit fit) {
  if (count() >= kMaxFits) throw CalcFault("more than 10 fits");
  fits_.push_back(std::move(fit));
  return count();
}

}  // namespace tarvena
