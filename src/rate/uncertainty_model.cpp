/*
 * Builds the sampled rate model from a rate calculation's input, then lays the typed uncertainties
 * over its S-factor fit and selected resonances. spreadFit handles the fit's normalisation and
 * covariance, and UncertaintyModelOf handles the method and each resonance. Inputs that carry no
 * spread are reported as notices rather than failures.
 */
#include "rate/uncertainty_model.h"

#include <cmath>
#include <cstddef>

namespace tarvena {

namespace {

std::string resonanceName(int k) {
  return "Resonance " + std::to_string(k);
}

// The fit's covariance and normalisation; the fit's own covariance unless one is kept for it.
Outcome<UncertainSFactor> spreadFit(UncertainSFactor s, int number,
                                    const InputUncertainties &uncertainties) {
  const auto it = uncertainties.fits.find(number);
  // A fit with no entry keeps the covariance and normalisation that RateModelOf gave it.
  if (it == uncertainties.fits.end()) return s;
  const FitSpreads &spreads = it->second;
  s.normalisation = spreads.normalisation;
  // The kept covariance must be m x m for m coefficients, so 3 coefficients need 9 elements. An
  // empty kept covariance leaves the fit's own.
  if (spreads.covariance.size() == s.coef.size() * s.coef.size())
    s.covariance = spreads.covariance;
  else if (!spreads.covariance.empty())
    return Failure{FailureCode::InvalidInput, "",
                   "The covariance kept for fit " + std::to_string(number) + " has " +
                       std::to_string(spreads.covariance.size()) + " elements; the fit has " +
                       std::to_string(s.coef.size()) + " coefficients."};
  return s;
}

} // namespace

Outcome<UncertaintyModel> UncertaintyModelOf(const RateInput &input,
                                             const InputUncertainties &uncertainties) {
  UncertaintyModel out;
  out.model = RateModelOf(input);

  switch (input.method) {
    case RateMethod::Simple:
      return Failure{FailureCode::InvalidInput, "",
                     "The simple approximation has no uncertain inputs to sample; choose the "
                     "resonant or the non-resonant rate."};

    case RateMethod::NonResonant:
    // Total also needs a fit, then falls through to the resonance loop below; NonResonant returns
    // after the fit alone.
    case RateMethod::Total: {
      if (!out.model.sfactor)
        return Failure{FailureCode::InvalidInput, "",
                       "The uncertainty of the non-resonant rate is sampled from a polynomial "
                       "S-factor fit and its covariance; the document's chosen curve is not one."};
      auto s = spreadFit(*out.model.sfactor, input.fitNumber, uncertainties);
      if (!s) return s.failure();
      out.model.sfactor = *s;
      if (s->covariance.empty())
        out.notices.push_back("Fit " + std::to_string(input.fitNumber) +
                              " has no covariance in the document: its coefficients are not "
                              "varied.");
      if (input.method == RateMethod::NonResonant) return out;
      break;
    }

    case RateMethod::Resonant: break;
  }

  // RateModelOf holds the selected resonances in the order of the list.
  std::size_t m = 0;
  int withoutUncertainty = 0;
  // k walks the whole input list and m walks only the model's resonances, so both must skip
  // unselected entries in step.
  for (std::size_t k = 0; k < input.resonances.size(); ++k) {
    const RateResonance &in = input.resonances[k];
    if (!in.selected) continue;
    if (m >= out.model.resonances.size()) break;
    const int number = static_cast<int>(k) + 1;
    UncertainResonance &r = out.model.resonances[m++];
    // The engine refuses such an l rather than computing with another one; so does the sampler.
    const double l = std::nearbyint(in.l);
    // The negated comparison also rejects a NaN l.
    if (!(l >= 0 && l <= kMaxOrbitalL))
      return Failure{FailureCode::OutOfRange, resonanceName(number),
                     "l must be a whole number from 0 to " + std::to_string(kMaxOrbitalL)};
    if (const auto it = uncertainties.resonances.find(number);
        it != uncertainties.resonances.end()) {
      const ResonanceSpreads &u = it->second;
      // A relative spread becomes absolute against |Er|: 10% on Er = 0.2 MeV gives dEr = 0.02 MeV.
      r.dEr = u.dE.absolute(r.Er);
      r.dGp = u.dGp;
      r.dGg = u.dGg;
      r.gpUpperLimit = u.gpUpperLimit;
      // A negative Gp is a strength, and a zero Gp is neither, so only Gp > 0 may be an upper
      // limit.
      if (r.gpUpperLimit && !(r.Gp > 0))
        return Failure{FailureCode::InvalidInput, resonanceName(number),
                       "an upper limit is a proton width Gp > 0, not a strength."};
    }
    if (r.dEr == 0 && r.dGp.value == 0 && r.dGg.value == 0 && !r.gpUpperLimit) ++withoutUncertainty;
    out.resonanceNumbers.push_back(number);
  }
  // This also fails a Total rate that has a fit but no selected resonance.
  if (out.model.resonances.empty())
    return Failure{FailureCode::InvalidInput, "",
                   "No resonance is selected: the resonant rate has no inputs to sample."};
  if (withoutUncertainty > 0)
    out.notices.push_back(std::to_string(withoutUncertainty) + " of the " +
                          std::to_string(out.model.resonances.size()) +
                          " selected resonances have no uncertainty: they are not varied.");
  return out;
}

} // namespace tarvena
