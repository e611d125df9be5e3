// The rate of one set of inputs, term by term as the rate window computes it: the non-resonant
// integral over the Gamow window, and for each resonance the narrow term and the Breit-Wigner tail
// at the Gamow peak, or the numerically integrated Breit-Wigner cross section of a broad
// resonance.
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

// The integral of the Breit-Wigner form of a broad resonance over its grid, the weights holding
// the quadrature and the Boltzmann factor: the sum of W Gp(E) Gg(E) / ((E - Er)^2 + Gamma(E)^2/4)
// with Gp(E) = gp P(E), Gg(E) = gg S(E). The integrand of all points is formed first (the points
// are independent of one another, so the loop runs on vector units), then added in four running
// sums of every fourth point, which keeps the additions from waiting on one another. A copy for
// AVX2 is chosen at run time where the processor has it: the same operations in the same order,
// without fused multiply-adds, so both copies give the same numbers.
__attribute__((target_clones("avx2", "default"))) double breitWignerIntegral(
    const double *E, const double *W, const double *P, const double *S, std::size_t n, double gp,
    double gg, double other, double Er, double *f) {
  for (std::size_t j = 0; j < n; ++j) {
    const double Gp = gp * P[j], Gg = gg * S[j];
    const double Gamma = other + Gp + Gg, offset = E[j] - Er;
    f[j] = W[j] * Gp * Gg / (offset * offset + 0.25 * Gamma * Gamma);
  }
  double lane[4] = {0.0, 0.0, 0.0, 0.0};
  std::size_t j = 0;
  for (; j + 4 <= n; j += 4)
    for (std::size_t m = 0; m < 4; ++m) lane[m] += f[j + m];
  for (; j < n; ++j) lane[0] += f[j];
  return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}

} // namespace

SampledInputs UncertaintyEvaluator::centralInputs() const {
  SampledInputs inputs;
  inputs.resonances = model_->resonances;
  if (model_->sfactor) inputs.coef = model_->sfactor->coef;
  return inputs;
}

// Simpson's rule on the Gamow window E0 +- widths Delta and on the resonance Er +- n Gamma (4 dEr
// wider, so that drawn energies stay inside), and on the gap between them when they are apart.
// Below E0/20 the Gamow factor has removed the integrand (exp(-2 pi eta) is smaller there than at
// E0 by exp(-2.8 tau)), which also keeps the Coulomb functions away from very large eta.
UncertaintyEvaluator::BroadGrid UncertaintyEvaluator::broadGrid(const UncertainResonance &r,
                                                                const GamowPeak &g,
                                                                bool &ok) const {
  const RateIntegration &in = model_->integration;
  const ReactionQuantities &q = model_->reaction;
  const double floor = g.E0 / 20.0;
  const double gamma = std::max(r.Gtot, r.Gp + r.Gg);
  std::vector<double> edges = {std::max(floor, g.E0 - in.widths * g.width),
                               g.E0 + in.widths * g.width};
  const double span = in.resonanceWidths * gamma + 4.0 * r.dEr;
  const double lo = std::max(floor, r.Er - span), hi = r.Er + span;
  if (hi > lo) {
    edges.push_back(lo);
    edges.push_back(hi);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  const int n = std::max(2, in.broadIntervals + in.broadIntervals % 2);
  const double exponent = 2.0 * r.multipole + 1.0;
  BroadGrid grid;
  ok = true;
  for (std::size_t piece = 0; piece + 1 < edges.size(); ++piece) {
    const double a = edges[piece], h = (edges[piece + 1] - a) / n;
    for (int j = 0; j <= n; ++j) {
      const double E = a + j * h;
      const double simpson = (j == 0 || j == n) ? 1.0 : (j % 2 ? 4.0 : 2.0);
      const double weight = simpson * h / 3.0 * std::exp(-E * q.constants.invBoltzmann / g.T9);
      if (weight == 0) continue; // the Boltzmann factor underflows: the point adds exactly 0
      const auto P = PenetrationFactor(r.l, r.radius, E, q);
      if (!P) {
        ok = false;
        return grid;
      }
      grid.energy.push_back(E);
      grid.weight.push_back(weight);
      grid.penetration.push_back(*P);
      grid.gammaShape.push_back(std::pow(E - r.Ef, exponent));
    }
  }
  return grid;
}

std::optional<RateModelFailure> UncertaintyEvaluator::prepareTemperatures(
    const std::vector<double> &T9, bool direct) {
  const RateModel &model = *model_;
  const ReactionQuantities &q = model.reaction;
  direct_ = direct;
  temperatures_.clear();
  temperatures_.reserve(T9.size());
  for (const double T : T9) {
    Temperature t;
    const auto g = GamowPeakAt(T, q);
    if (!g) return RateModelFailure{"T9 = " + std::to_string(T) + ": Gamow factor out of range"};
    t.g = *g;
    const std::size_t n = model.resonances.size();
    t.penetrationAtE0.resize(n);
    t.broad.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      const UncertainResonance &r = model.resonances[k];
      if (r.treatment == ResonanceTreatment::Broad) {
        bool ok = true;
        t.broad[k] = broadGrid(r, t.g, ok);
        if (!ok)
          return RateModelFailure{resonanceName(k) +
                                  "no penetration factor on the integration grid"};
      } else if (r.radius > 0) {
        t.penetrationAtE0[k] = PenetrationFactor(r.l, r.radius, t.g.E0, q);
      }
    }
    const double rootMuT3 = std::sqrt(q.mu * T * T * T);
    t.broadFactor = kRatePi * q.Kh / 100.0 * q.Cnr / rootMuT3;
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

// One resonance at one temperature. The Window treatment follows the rate window's resonant
// method line by line: the strength from the widths (or -Gp), the tail at the Gamow peak below
// threshold or while the Gamow peak lies below the resonance's low-energy side, and the narrow
// term above threshold.
std::optional<RateModelFailure> UncertaintyEvaluator::resonanceTerm(
    std::size_t k, const UncertainResonance &r, const Temperature &t, double penetrationAtEr,
    double gammaScale, double &term) const {
  const ReactionQuantities &q = model_->reaction;
  const GamowPeak &g = t.g;
  const double omega = omega_[k], other = otherWidth_[k];
  if (r.treatment == ResonanceTreatment::Broad) {
    // Gp(E) = Gp P(E)/P(Er), Gg(E) = Gg ((E - Ef)/(Er - Ef))^(2 lambda + 1).
    const BroadGrid &grid = t.broad[k];
    const double gp = r.Gp / penetrationAtEr;
    const std::size_t n = grid.energy.size();
    thread_local std::vector<double> integrand;
    integrand.resize(n);
    const double sum = breitWignerIntegral(grid.energy.data(), grid.weight.data(),
                                           grid.penetration.data(), grid.gammaShape.data(), n, gp,
                                           gammaScale, other, r.Er, integrand.data());
    term = t.broadFactor * omega * sum;
    return std::nullopt;
  }
  TailResonance tail;
  tail.l = r.l;
  tail.Er = r.Er;
  tail.particleWidth = r.Gp;
  tail.gammaWidth = r.Gg;
  tail.otherWidth = other;
  tail.Ef = r.Ef;
  tail.multipolarity = r.multipole;
  tail.omega = omega;
  tail.penetrationAtEr = penetrationAtEr;
  const ResonanceTermValues v =
      ResonanceTermsAt(tail, r.radius, g, q, [&] { return t.penetrationAtE0[k]; });
  switch (v.fault) {
    case ResonanceTermFault::None: break;
    case ResonanceTermFault::ZeroTotalWidth:
      return RateModelFailure{resonanceName(k) + "the total width is 0"};
    case ResonanceTermFault::NoChannelRadius:
      return RateModelFailure{resonanceName(k) + kTailRadius};
    case ResonanceTermFault::NoPenetrationAtE0:
      return RateModelFailure{resonanceName(k) + "no penetration factor at E0"};
    case ResonanceTermFault::NoTail:
      return RateModelFailure{resonanceName(k) + "Breit-Wigner tail without value"};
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
  std::vector<double> penetrationAtEr(count * n), gammaScale(count * n, 0.0);
  for (std::size_t s = 0; s < count; ++s) {
    for (std::size_t k = 0; k < n; ++k) {
      const UncertainResonance &r = inputs[s].resonances[k];
      double &P = penetrationAtEr[s * n + k];
      P = penetrationAtEr_[k];
      if (r.treatment == ResonanceTreatment::Broad)
        gammaScale[s * n + k] = r.Gg / std::pow(r.Er - r.Ef, 2.0 * r.multipole + 1.0);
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
                                     gammaScale[s * n + k], out.resonance[k]))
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
