// The rate of one set of inputs, term by term as the rate window computes it: the non-resonant
// integral over the Gamow window, and for each resonance its narrow term and the numerically
// integrated Breit-Wigner cross section or the Breit-Wigner tail at the Gamow peak
// (ResonanceTermsOf, shared with the rate window).
#include "rate/uncertainty_evaluator.h"

#include "rate/rate_engine.h"

#include <algorithm>
#include <cmath>

namespace tarvena {

namespace {

std::string resonanceName(std::size_t k) {
  return "Resonance " + std::to_string(k + 1) + ": ";
}

// The same words as the rate window's refusal of a tail without radius.
const char *const kTailRadius =
    "a resonance treated as a tail (below threshold, or above the "
    "Gamow peak) needs a channel radius a > 0";

} // namespace

SampledInputs UncertaintyEvaluator::centralInputs() const {
  SampledInputs inputs;
  inputs.resonances = model_->resonances;
  if (model_->sfactor) inputs.coef = model_->sfactor->coef;
  return inputs;
}

std::optional<RateModelFailure> UncertaintyEvaluator::prepareTemperatures(
    const std::vector<double> &T9, bool direct) {
  const RateModel &model = *model_;
  const ReactionQuantities &q = model.reaction;
  direct_ = direct;
  // The channels' penetration tables: the integration ranges of every temperature, for energies
  // within five standard deviations of the central one and widths up to three times the central.
  ChannelSpans spans;
  const std::size_t nResonances = model.resonances.size();
  for (const UncertainResonance &r : model.resonances) {
    const bool mayIntegrate = r.Gp >= 0 && r.radius > 0 &&
                              r.treatment != ResonanceTreatment::GamowPeakTail &&
                              !(r.treatment == ResonanceTreatment::Narrow && r.Er > 0);
    if (!mayIntegrate) continue;
    double low = HUGE_VAL, high = 0;
    const double width = 3.0 * std::max(r.Gtot, r.Gp + r.Gg);
    for (const double T : T9) {
      const auto g = GamowPeakAt(T, q);
      if (!g) continue;
      for (const double E : {r.Er - 5.0 * r.dEr, r.Er + 5.0 * r.dEr}) {
        const BroadRange range = BroadIntegrationRange(E, width, *g, q);
        low = std::min(low, range.low);
        high = std::max(high, range.high);
      }
    }
    spans.widen(r.l, r.radius, low, high);
  }
  tables_ = spans.tables(q);
  tableOf_.assign(nResonances, nullptr);
  for (std::size_t k = 0; k < nResonances; ++k)
    for (const PenetrationTable &t : tables_)
      if (t.l() == model.resonances[k].l && t.radius() == model.resonances[k].radius)
        tableOf_[k] = &t;
  temperatures_.clear();
  temperatures_.reserve(T9.size());
  for (const double T : T9) {
    Temperature t;
    const auto g = GamowPeakAt(T, q);
    if (!g) return RateModelFailure{"T9 = " + std::to_string(T) + ": Gamow factor out of range"};
    t.g = *g;
    const std::size_t n = model.resonances.size();
    t.penetrationAtE0.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      const UncertainResonance &r = model.resonances[k];
      if (r.radius > 0) t.penetrationAtE0[k] = PenetrationFactor(r.l, r.radius, t.g.E0, q);
    }
    const double rootMuT3 = std::sqrt(q.mu * T * T * T);
    if (model.sfactor && !direct) {
      // The rate window's Gamow window and its right-endpoint energies, accumulated as it does.
      const double K = q.constants.invBoltzmann;
      const double Emin = std::max(0.0, t.g.E0 - model.integration.widths * t.g.width);
      const double Emax = t.g.E0 + model.integration.widths * t.g.width;
      const double points = model.integration.points;
      if (!(points >= 1)) return RateModelFailure{"the non-resonant integral needs points >= 1"};
      const double dE = (Emax - Emin) / points;
      double E = Emin;
      for (int j = 1; j <= points; ++j) {
        E += dE;
        if (!(E > 0)) return RateModelFailure{"the non-resonant integral reaches E = 0"};
        t.energy.push_back(E);
        t.gamow.push_back(std::exp(-q.C2pieta / std::sqrt(E) - E * K / T));
      }
      t.nonResonantFactor = q.Cnr * dE / rootMuT3;
      t.moments.assign(model.sfactor->coef.size(), 0.0);
      for (std::size_t j = 0; j < t.energy.size(); ++j) {
        double power = t.gamow[j];
        for (double &moment : t.moments) {
          moment += power;
          power *= t.energy[j];
        }
      }
    }
    temperatures_.push_back(std::move(t));
  }
  return std::nullopt;
}

std::optional<RateModelFailure> UncertaintyEvaluator::nonResonantTerm(const SampledInputs &inputs,
                                                                      const Temperature &t,
                                                                      double &term) const {
  const UncertainSFactor &s = *model_->sfactor;
  if (direct_) {
    SFactorFit fit;
    fit.coef = inputs.coef;
    fit.logS = s.logS;
    fit.order = static_cast<int>(fit.coef.size());
    const auto rate = NonResonantIntegral(
        t.g, [&fit](double E) { return std::optional<double>(EvaluateFit(fit, E)); },
        model_->integration.widths, model_->integration.points, model_->reaction);
    if (!rate) return RateModelFailure{"the non-resonant integral has no value"};
    term = inputs.normalisation * *rate;
    return std::nullopt;
  }
  double sum = 0.0;
  if (!s.logS) {
    for (std::size_t k = 0; k < inputs.coef.size(); ++k) sum += inputs.coef[k] * t.moments[k];
  } else {
    for (std::size_t j = 0; j < t.energy.size(); ++j) {
      double lnS = 0.0;
      for (std::size_t k = inputs.coef.size(); k-- > 0;) lnS = lnS * t.energy[j] + inputs.coef[k];
      sum += std::exp(lnS) * t.gamow[j];
    }
  }
  term = inputs.normalisation * t.nonResonantFactor * sum;
  return std::nullopt;
}

// One resonance at one temperature, as the rate window takes it (ResonanceTermsOf): the narrow
// term, and the integral or the Gamow-peak tail as the resonance's treatment chooses.
std::optional<RateModelFailure> UncertaintyEvaluator::resonanceTerm(std::size_t k,
                                                                   const UncertainResonance &r,
                                                                   const Temperature &t,
                                                                   double penetrationAtEr,
                                                                   double &term) const {
  const ReactionQuantities &q = model_->reaction;
  TailResonance tail;
  tail.l = r.l;
  tail.Er = r.Er;
  tail.particleWidth = r.Gp;
  tail.gammaWidth = r.Gg;
  tail.otherWidth = otherWidth_[k];
  tail.Ef = r.Ef;
  tail.multipolarity = r.multipole;
  tail.omega = omega_[k];
  tail.penetrationAtEr = penetrationAtEr;
  const ResonanceTermValues v = ResonanceTermsOf(r.treatment, tail, r.radius, t.g, q, tableOf_[k],
                                                 [&] { return t.penetrationAtE0[k]; });
  switch (v.fault) {
    case ResonanceTermFault::None: break;
    case ResonanceTermFault::ZeroTotalWidth:
      return RateModelFailure{resonanceName(k) + "the total width is 0"};
    case ResonanceTermFault::NoChannelRadius:
      return RateModelFailure{resonanceName(k) + kTailRadius};
    case ResonanceTermFault::NoPenetrationAtE0:
      return RateModelFailure{resonanceName(k) + "no penetration factor at E0"};
    case ResonanceTermFault::NoTail:
      return RateModelFailure{resonanceName(k) + "Breit-Wigner tail or integral without value"};
  }
  term = v.tail + v.narrow;
  return std::nullopt;
}

std::optional<RateModelFailure> UncertaintyEvaluator::evaluate(
    const SampledInputs &inputs, std::vector<RateTerms> &terms) const {
  std::size_t failed = 0;
  return evaluateGroup(&inputs, 1, &terms, failed);
}

// The samples of a group are evaluated temperature by temperature, so that the tables of one
// temperature (the broad resonances' grids above all) are read once for the whole group rather
// than once per sample. Each sample's arithmetic is the same as on its own.
std::optional<RateModelFailure> UncertaintyEvaluator::evaluateGroup(const SampledInputs *inputs,
                                                                    std::size_t count,
                                                                    std::vector<RateTerms> *terms,
                                                                    std::size_t &failed) const {
  const RateModel &model = *model_;
  const std::size_t n = model.resonances.size();
  // Penetration factors at the drawn resonance energies, computed once per sample where the
  // energy moved and a tail or broad form needs them, and Gg / (Er - Ef)^(2 lambda + 1) of the
  // broad resonances.
  std::vector<double> penetrationAtEr(count * n);
  for (std::size_t s = 0; s < count; ++s) {
    for (std::size_t k = 0; k < n; ++k) {
      const UncertainResonance &r = inputs[s].resonances[k];
      double &P = penetrationAtEr[s * n + k];
      P = penetrationAtEr_[k];
      if (r.Er == model.resonances[k].Er || !(r.Er > 0) || !(r.radius > 0) || r.Gp < 0) continue;
      const auto drawn = PenetrationFactor(r.l, r.radius, r.Er, model.reaction);
      if (!drawn) {
        failed = s;
        return RateModelFailure{resonanceName(k) + "no penetration factor at Er"};
      }
      P = *drawn;
    }
    terms[s].resize(temperatures_.size());
  }
  for (std::size_t i = 0; i < temperatures_.size(); ++i) {
    const Temperature &t = temperatures_[i];
    for (std::size_t s = 0; s < count; ++s) {
      failed = s;
      RateTerms &out = terms[s][i];
      out.resonance.resize(n);
      out.nonResonant = 0.0;
      if (model.sfactor) {
        if (auto bad = nonResonantTerm(inputs[s], t, out.nonResonant)) return bad;
      }
      double total = out.nonResonant;
      for (std::size_t k = 0; k < n; ++k) {
        if (auto bad = resonanceTerm(k, inputs[s].resonances[k], t, penetrationAtEr[s * n + k],
                                     out.resonance[k]))
          return bad;
        total += out.resonance[k];
      }
      if (!std::isfinite(total))
        return RateModelFailure{"T9 = " + std::to_string(t.g.T9) + ": the rate is not finite"};
      out.total = total;
    }
  }
  return std::nullopt;
}

} // namespace tarvena
