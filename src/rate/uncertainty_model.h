// The model a Monte Carlo run samples: the rate model of a rate calculation's typed input
// (RateModelOf, the same physics the rate engine computes) with the uncertainties of its inputs
// laid over it. The rate window and the command line both build the model here from the input
// they compute the rate with, so that the central rate of a sampling run is the rate itself.
//
// Numbers in, numbers out: the uncertainties are typed (the texts of the resonance table's
// uncertainty columns and of a document's section are read by their adapters).
#pragma once

#include "common/failure.h"
#include "rate/rate_engine.h"
#include "rate/uncertainty.h"

#include <map>
#include <string>
#include <vector>

namespace tarvena {

// The uncertainties of one resonance: of Er (MeV, or relative to |Er|), of Gp (or of the strength
// -Gp) and of Gg (MeV, or relative), and whether Gp is an upper limit.
struct ResonanceSpreads {
  Spread dE, dGp, dGg;
  bool gpUpperLimit = false;
};

// The uncertainties of one S-factor fit: the relative standard deviation of the normalisation of
// its data and the covariance of its m coefficients (m x m, row by row); an empty covariance
// leaves the fit's own.
struct FitSpreads {
  double normalisation = 0;
  std::vector<double> covariance;
};

struct InputUncertainties {
  std::map<int, ResonanceSpreads> resonances; // by number in the resonance list, from 1
  std::map<int, FitSpreads> fits;             // by fit number, from 1
};

struct UncertaintyModel {
  RateModel model;
  // The number in the resonance list (from 1) of each of model.resonances.
  std::vector<int> resonanceNumbers;
  // Which inputs carry no uncertainty (they are not varied).
  std::vector<std::string> notices;
};

// The model of `input` with `uncertainties` laid over it: for the resonant method the selected
// resonances with their spreads, for the non-resonant method the chosen polynomial fit with its
// covariance and normalisation. A failure when the method has nothing to sample (the simple
// approximation, the linear interpolation of the data, no resonance selected), when a kept
// covariance does not match the fit, when an upper limit is set on a strength or when a resonance's
// l cannot be computed.
Outcome<UncertaintyModel> UncertaintyModelOf(const RateInput &input,
                                             const InputUncertainties &uncertainties);

} // namespace tarvena
