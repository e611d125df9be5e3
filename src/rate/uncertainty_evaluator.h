// The rate of one set of inputs of a rate model at a list of temperatures, prepared once for a
// sampling run: everything that does not depend on the drawn inputs (Gamow peaks, penetration
// factors at the Gamow peaks and the penetration tables of resonances integrated numerically, the
// Gamow factors of the non-resonant window) is tabulated per temperature, so that one sample costs the
// exponentials and Breit-Wigner forms of its own inputs only. Internal to the uncertainty engine.
#pragma once

#include "rate/rate_physics.h"
#include "rate/uncertainty.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvena {

class UncertaintyEvaluator {
 public:
  // Checks the model and prepares the drawing of inputs (the Cholesky factor of the covariance,
  // the reduced-width limits). The model must outlive the evaluator.
  std::optional<RateModelFailure> prepareSampling(const RateModel &model);
  void draw(SampleStream &stream, SampledInputs &inputs) const;

  // Tabulates the temperatures. The penetration tables of resonances that may be integrated span
  // the prepared model's central energies, widths and energy uncertainties. `direct`: the
  // non-resonant integral is the rate window's sum (NonResonantIntegral) rather than the
  // tabulated one.
  std::optional<RateModelFailure> prepareTemperatures(const std::vector<double> &T9, bool direct);

  // The rates of one set of inputs; `terms` has one entry per temperature.
  std::optional<RateModelFailure> evaluate(const SampledInputs &inputs,
                                           std::vector<RateTerms> &terms) const;

  // The rates of `count` sets of inputs, terms[s] for inputs[s]; on a failure `failed` is the
  // index of the set that failed.
  std::optional<RateModelFailure> evaluateGroup(const SampledInputs *inputs, std::size_t count,
                                                std::vector<RateTerms> *terms,
                                                std::size_t &failed) const;

  // The inputs of the prepared model as they stand.
  SampledInputs centralInputs() const;

 private:
  bool choleskyFactor(const std::vector<double> &C, std::size_t m);

  struct Temperature {
    GamowPeak g;
    std::vector<std::optional<double>> penetrationAtE0; // per resonance
    // Non-resonant window: energies, Gamow factors exp(-2 pi eta - E/kT), and Cnr dE/sqrt(mu T^3).
    std::vector<double> energy, gamow;
    std::vector<double> moments; // sum_j E_j^k gamow_j (polynomial S)
    double nonResonantFactor = 0;
  };

  std::optional<RateModelFailure> resonanceTerm(std::size_t k, const UncertainResonance &r,
                                                const Temperature &t, double penetrationAtEr,
                                                double &term) const;
  std::optional<RateModelFailure> nonResonantTerm(const SampledInputs &inputs, const Temperature &t,
                                                  double &term) const;

  const RateModel *model_ = nullptr;
  std::vector<double> omega_, otherWidth_, penetrationAtEr_, reducedLimit_;
  std::vector<double> cholesky_;
  // The penetration tables of the channels of resonances that may be integrated, over the
  // energies their integrals span for the drawn energies and widths, and each resonance's table.
  std::vector<PenetrationTable> tables_;
  std::vector<const PenetrationTable *> tableOf_;
  std::vector<Temperature> temperatures_;
  bool direct_ = false;
};

} // namespace tarvena
