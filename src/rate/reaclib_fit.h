// A computed rate as a sum of seven-parameter sets that carry physics, for nucleosynthesis
// networks (the form and the file: rate/reaclib_file.h).
//
// The fit works in ln(rate) over the given temperatures. Its sets:
//   non-resonant, charged particles: a1 = 0, a2 = -B with B = 4.2487 (Z1^2 Z2^2 mu)^(1/3) the
//     Gamow exponent (exp(-B/T9^(1/3)), mu in u), a6 = -2/3; a0, a3, a4, a5 free. For a constant
//     S-factor this is the Gamow-peak rate; a3, a4, a5 carry its energy dependence.
//   non-resonant, a neutron in the entrance channel (Z1 Z2 = 0): no Coulomb barrier (a1 = a2 = 0)
//     and a6 = 0 (s-wave: sigma v constant, the 1/v law) or a6 = 1 (p-wave: sigma v ~ E), the
//     one that fits better; a0, a3, a4, a5 free.
//   narrow resonance at E_r > 0 with strength omega gamma: a1 = -k E_r, a6 = -3/2,
//     a0 = ln(1.5394E11 mu^(-3/2) omega gamma[MeV]) as the start, the only free coefficient;
//     k = 1/k_B in T9 per MeV is the one the rate was computed with (the physical 11.6045 unless
//     another is given), so that a rate of narrow resonances alone is its narrow sets exactly.
//   broad resonance or tail: the non-resonant form, or a resonance of its own energy
//     (a1 free, a6 = -3/2, then a2 ... a5 free for its shape), started from a fit of what the
//     sets before it leave of the rate.
// Sets are added one at a time (forward selection): at each step every set not yet used (the
// non-resonant set, the narrow set of each given resonance whose narrow rate reaches 1 % of the
// rate somewhere in the range, broad sets started from what the sets so far leave of the rate) is
// fitted together with the sets so far and the closest is carried on, even when it is no better
// than the sets before it (a rate may need two more sets where one does not help). The search
// stops once every point it follows is within 1 %. The fit returned is the best configuration
// found, one with more sets counting as better only when it is clearly closer to the rate.
// Every fit of several sets starts from a backfit: each set in turn fitted alone to what the
// others leave of the rate, weighted by its share, so that it takes the temperatures where it
// matters.
// Strategies, until one is within 1 %: with resonances, their narrow sets first (the largest
// shares, as the resonances give them, leaving one place), then the search; the search from no
// set; both again with a1 free within 30 % of -k E_r (a set may then stand for a resonance and
// its neighbours); and, when the best is still above 5 % or outside its bounds, all of it with up
// to kMostReaclibSets sets. The non-resonant set is returned first. With one set the problem is
// linear in the free coefficients (linear least squares); with several it is not (GSL's
// trust-region Levenberg-Marquardt on all free coefficients together).
//
// Beyond the fitted range: networks evaluate an entry a little outside the range it was made
// for (T9 up to 20, and down to 0.001). The rate computed there from the same inputs (`beyond`)
// bounds the entry: it must stay within a factor 2 of it. Each such temperature adds a penalty to
// the fit, zero while the entry is within a factor 1.5 of the rate and growing with the square of
// ln(entry/rate) beyond that, weighted far above the fitted temperatures; a configuration that
// keeps the bound is preferred to any that does not. `unconstrained` leaves the bound out; the
// factor reached is reported either way.
//
// A set whose rate is below 1E-6 of the fit at every fitted temperature is not returned.
//
// A computed rate that is not smooth (a resonance tail that a resonant calculation switches off
// between two temperatures) is not bent to: every fit is iterated with robust weights (Tukey's
// biweight on the ln(rate) residuals, scale 1.4826 times their median absolute value but at least
// 0.5 %, cut at 4.685 scales), so a temperature whose rate departs from the smooth trend of the
// others gets weight 0. Such temperatures are listed in `leftOut`, and their deviation counts in
// the reported maximum and rms like any other.
//
// Use:
//   ReaclibFitInput in{T9, rate, {1, 1, 12, 6}, {{0.4222, 0.67E-6}}};
//   ReaclibFitResult fit = FitReaclib(in);        // fit.failure when it cannot be done
//   auto sets = ToReaclibSets(fit, {"p", "c12"}, {"n13"}, "trva", 1.9435);
//   std::string file = WriteReaclib(sets).text;
#pragma once

#include "rate/reaclib_file.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tarvena::reaclib {

struct FitReaction {
  double A1 = 0, Z1 = 0, A2 = 0, Z2 = 0; // masses in u, charges
};

struct FitResonance {
  double energy = 0;   // E_r, MeV (centre of mass); only E_r > 0 makes a narrow set
  double strength = 0; // omega gamma, MeV
};

// The most sets of one reaction that rate libraries use in practice.
constexpr int kMostReaclibSets = 6;

// A rate at one temperature.
struct RatePoint {
  double T9 = 0;
  double rate = 0; // cm^3 mol^-1 s^-1
};

struct ReaclibFitInput {
  std::vector<double> T9;   // temperatures, 10^9 K
  std::vector<double> rate; // N_A<sigma v> at each, cm^3 mol^-1 s^-1
  FitReaction reaction;
  std::vector<FitResonance> resonances;
  int maxSets = 5; // up to kMostReaclibSets when 5 sets leave more than 5 %
  double inverseBoltzmann = 11.6045; // T9 per MeV of the rate's exp(-E_r/kT)
  // The rate computed from the same inputs outside the fitted range (points inside it are
  // ignored): the entry is held within a factor 2 of it there, unless `unconstrained`.
  std::vector<RatePoint> beyond = {};
  bool unconstrained = false;
};

enum class FittedSetKind { NonResonant, NarrowResonance, BroadResonance };

struct FittedSet {
  FittedSetKind kind = FittedSetKind::NonResonant;
  std::array<double, 7> a{};
  double resonanceEnergy = 0; // E_r of a narrow set
};

// A temperature where the fit deviates from the computed rate by more than 5 %.
struct FitDeviation {
  double T9 = 0;
  double deviation = 0; // fit/rate - 1
  bool leftOut = false; // the computed rate is not smooth there (weight 0 in the fit)
};

struct ReaclibFitResult {
  std::vector<FittedSet> sets;
  std::vector<double> T9, rate, fit; // the temperatures fitted (positive finite rates) and values
  std::vector<double> deviation;     // fit/rate - 1 at each
  double maxDeviation = 0;           // max |fit/rate - 1| over all fitted temperatures
  double maxDeviationT9 = 0;
  double rmsDeviation = 0;            // root mean square of fit/rate - 1
  std::vector<double> leftOut;        // T9 given weight 0: the computed rate is not smooth there
  std::vector<FitDeviation> above5;   // every temperature with |fit/rate - 1| > 5 %
  std::vector<std::string> notices;   // sentences for the user, e.g. the 5 % warnings
  std::optional<std::string> failure; // why no fit was made
  bool beyondChecked = false;         // rates beyond the fitted range were given
  double beyondFactor = 1;            // the largest factor between fit and rate there
  double beyondFactorT9 = 0;
};

ReaclibFitResult FitReaclib(const ReaclibFitInput &input);

// The rate of the fitted sets at T9.
double FittedRate(const std::vector<FittedSet> &sets, double T9);

// The fitted sets as sets of a file: flag n for the non-resonant set, r for resonance sets.
std::vector<ReaclibSet> ToReaclibSets(const ReaclibFitResult &fit,
                                      const std::vector<std::string> &reactants,
                                      const std::vector<std::string> &products,
                                      const std::string &label = "trva", double Q = 0.0);

} // namespace tarvena::reaclib
