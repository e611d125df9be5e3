// The physics of the thermonuclear rate N_A<sigma v> (cm^3 mol^-1 s^-1) of a two-body reaction
// at one temperature T9, in plain numbers: the Gamow peak, the simple (Gamow-peak) approximation,
// the non-resonant integral over the Gamow window, penetration factors, narrow resonances and
// Breit-Wigner tails. Energies in MeV (centre of mass), widths in MeV, S-factors in MeV b, radii
// in fm. The prefactors come from ReactionConstants (reaction/reaction.h).
//
// Each routine returns its number, or std::nullopt where the physics has no finite value (the
// comment of each routine says when); callers turn that into their own failure report.
// References: W.A. Fowler, G.R. Caughlan, B.A. Zimmerman, Annu. Rev. Astron. Astrophys. 5 (1967)
// 525 and 13 (1975) 69; C.E. Rolfs, W.S. Rodney, Cauldrons in the Cosmos (Chicago, 1988), ch. 4;
// C. Iliadis, Nuclear Physics of Stars (Wiley, 2007), ch. 3.
#pragma once

#include "reaction/reaction.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tarvena {

// The Gamow peak at one temperature.
struct GamowPeak {
  double T9 = 0;
  double kT = 0;        // MeV
  double E0 = 0;        // Gamow-peak energy CE0 T9^(2/3), MeV
  double width = 0;     // Delta = 4 sqrt(E0 kT / 3), the 1/e width of the Gamow peak, MeV
  double tau = 0;       // 3 E0 / kT, the exponent of the peak
  double fitFactor = 0; // T9^(2/3) exp(tau): rate times this is smooth in T9 (analytic fits)
};

// Without a Coulomb barrier (Z1 Z2 = 0) there is no Gamow peak: E0 is kT, where the
// Maxwell-Boltzmann flux E exp(-E/kT) peaks, Delta = 3 kT about its 1/e full width (2.99 kT),
// and tau = 0. std::nullopt when exp(tau) overflows (a very low temperature or very high barrier).
std::optional<GamowPeak> GamowPeakAt(double T9, const ReactionQuantities &q);
// The same peak where only the fit factor T9^(2/3) exp(tau) overflows (tau > 709: 12C + 12C at
// T9 = 0.001): fitFactor is then +infinity, and the rate itself, which carries exp(-tau), is
// still computed (below the double range it is 0). std::nullopt when T9 is not a positive finite
// number or the width of the window has no value.
std::optional<GamowPeak> GamowPeakAnyFitFactor(double T9, const ReactionQuantities &q);

// Simple approximation: N_A<sigma v> = Csim Delta S_eff exp(-tau) (kT)^(-3/2) with the effective
// S-factor of the expansion of S(E) = S(0) + S'(0) E + S''(0) E^2 / 2 about the Gamow peak
// (Fowler, Caughlan & Zimmerman 1967, 1975):
//   S_eff = S(0) [1 + 5/(12 tau)] + S'(0) [E0 + 35 kT/36] + S''(0) E0/2 [E0 + 89 kT/36].
// Without a Coulomb barrier S(E) = sigma(E) E, and the Maxwell-Boltzmann integral of the same
// quadratic is exact: N_A<sigma v> = Cnr (mu T9^3)^(-1/2) [S(0) kT + S'(0) (kT)^2 + S''(0) (kT)^3].
double SimpleApproximationRate(const GamowPeak &g, double S0, double S1, double S2,
                               const ReactionQuantities &q);

// Non-resonant rate: N_A<sigma v> = Cnr (mu T9^3)^(-1/2) Int S(E) exp(-2 pi eta(E) - E/kT) dE,
// integrated over E0 +- widths * Delta (from 0 when the window reaches below 0) by a sum of
// right-endpoint rectangles of width (Emax - Emin) / points, for j = 1 ... points.
//
// Without a Coulomb barrier (Z1 Z2 = 0, a neutron) S(E) = sigma(E) E and the window is the
// Maxwell-Boltzmann one, 0 ... max(E0 + widths * Delta, 30 kT) (exp(-30) = 1E-13); the sum then
// runs over u = sqrt(E) with dE = 2u du, in which the integrand of a 1/v cross section
// (S proportional to sqrt(E)) is smooth at E = 0 instead of having an infinite slope there.
//
// `sfactor(E)` returns std::optional<double>, std::nullopt where it has no value. `outside`, when
// given, receives the share of the sum that comes from energies outside [low, high] (the energies
// of the data an interpolation runs over). std::nullopt for points = 0, an energy 0 in the Gamow
// factor, or an S-factor without value. (A template, so that the S-factor of the innermost loop
// is called directly.)
struct EnergyRange {
  double low = 0, high = 0;
};
template <class SFactor>
std::optional<double> NonResonantIntegral(const GamowPeak &g, const SFactor &sfactor, double widths,
                                          double points, const ReactionQuantities &q,
                                          const EnergyRange *range = nullptr,
                                          double *outside = nullptr) {
  const double K = q.constants.invBoltzmann;
  if (points == 0) return std::nullopt;
  const bool barrier = q.C2pieta != 0;
  double Emin = g.E0 - widths * g.width;
  if (Emin < 0 || !barrier) Emin = 0;
  double Emax = g.E0 + widths * g.width;
  if (!barrier) Emax = std::max(Emax, 30.0 * g.kT);
  // The sum runs over x = E (with a barrier) or x = sqrt(E) (without one), dE = (dE/dx) dx.
  const double xmin = barrier ? Emin : 0.0, xmax = barrier ? Emax : std::sqrt(Emax);
  const double dx = (xmax - xmin) / points;
  double sum = 0.0, sumOutside = 0.0;
  double x = xmin;
  for (int j = 1; j <= points; ++j) {
    x += dx;
    const double E = barrier ? x : x * x;
    if (!(E > 0)) return std::nullopt;
    const std::optional<double> S = sfactor(E);
    if (!S) return std::nullopt;
    const double measure = barrier ? 1.0 : 2.0 * x;
    const double term = *S * measure * std::exp(-q.C2pieta / std::sqrt(E) - E * K / g.T9);
    sum += term;
    if (range && (E < range->low || E > range->high)) sumOutside += term;
  }
  if (outside) *outside = sum != 0 ? sumOutside / sum : 0.0;
  return q.Cnr * dx * sum / std::sqrt(q.mu * g.T9 * g.T9 * g.T9);
}

// Maxwellian-averaged cross section (mb) of a rate N_A<sigma v> (cm^3 mol^-1 s^-1) at T9:
// MACS = <sigma v> / v_T with the thermal velocity v_T = sqrt(2 kT / (mu m_u)), the quantity that
// s-process tables give at kT = 5 ... 100 keV. For a 1/v cross section it is sigma(E = kT).
double MaxwellianAveragedCrossSection(double rate, double T9, const ReactionQuantities &q);

// True for two identical nuclei (same mass number and charge, 12C + 12C): a resonance's
// statistical factor then carries (1 + delta_12) = 2.
bool IdenticalParticles(const ReactionQuantities &q);

// The statistics of one resonance: omega = (2J+1)(1 + delta_12)/((2I1+1)(2I2+1)) with J by the
// compound nucleus' doubling convention (2J+1 = sJ J + 1), and the width of the channels other
// than the entrance and the gamma channel, Gtot - Gp - Gg above threshold, Gtot - Gg below it
// (Gp is then a reduced quantity, not part of the total), Gtot at Er = 0, never below 0. For
// identical nuclei N_A<sigma v> carries the factor 2 (the 1/(1 + delta_12) belongs to the rate
// per volume r = N1 N2 <sigma v> / (1 + delta_12), not to N_A<sigma v>). The rate window, the
// Monte Carlo model and the narrow-resonance candidates of a REACLIB fit all take it from here.
struct ResonanceStatistics {
  double omega = 0;
  double otherWidth = 0;
};
ResonanceStatistics ResonanceStatisticsOf(double J, double Er, double Gp, double Gg, double Gtot,
                                          const ReactionQuantities &q);

// Penetration factor P_l = rho / (F_l^2 + G_l^2) at channel radius a and energy E > 0, with
// rho = k a and the Coulomb functions of eta(E). std::nullopt when the Coulomb functions fail or
// F^2 + G^2 is not a positive finite number.
std::optional<double> PenetrationFactor(int l, double a, double E, const ReactionQuantities &q);

// Narrow resonance: N_A<sigma v> = Cnar (mu T9)^(-3/2) omega gamma exp(-Er/kT), with the
// strength omega gamma in MeV.
double NarrowResonanceRate(double strength, double Er, double T9, const ReactionQuantities &q);

// The temperature scale printed beside a narrow resonance's analytic form:
// T0 = 19.92 sqrt(Er^3/mu) / (Z1 Z2). 19.92 = 0.1360^(-3/2), so T0 is the temperature at which
// 0.1360 (Z1^2 Z2^2 mu)^(1/3) T9^(2/3) reaches Er; the Gamow peak itself, 0.1220 (...)^(1/3)
// T9^(2/3), reaches Er at 23.5 sqrt(Er^3/mu)/(Z1 Z2). std::nullopt when Z1 Z2 = 0.
std::optional<double> NarrowResonanceTemperature(double Er, const ReactionQuantities &q);

// A resonance seen through its Breit-Wigner tail at the Gamow peak.
struct TailResonance {
  int l = 0;                  // orbital angular momentum of the entrance channel
  double Er = 0;              // resonance energy (below 0: a subthreshold state)
  double particleWidth = 0;   // Gamma_p at Er
  double gammaWidth = 0;      // Gamma_gamma at Er
  double otherWidth = 0;      // the rest of the total width, taken constant
  double Ef = 0;              // final-state energy of the gamma transition
  double multipolarity = 0;   // lambda: Gamma_gamma scales as (E - Ef)^(2 lambda + 1)
  double omega = 0;           // (2J+1) / ((2I1+1)(2I2+1))
  double penetrationAtEr = 0; // P_l(Er), or 0.5 below threshold
};

// The tail's rate in the Gamow-peak approximation: the Breit-Wigner S-factor at E0,
//   S(E0) = exp(2 pi eta0) pi Kh omega Gp(E0) Gg(E0) / ((E0 - Er)^2 + Gamma(E0)^2 / 4)  (MeV fm^2)
// with Gp(E0) = Gp P(E0)/P(Er), times the Gamow-peak integral
//   sqrt(32 E0 / (3 m_u mu)) N_A c exp(-tau) / kT.
// The factor 1E-39 turns fm^2 (1E-26 cm^2) times a velocity in fm/s (1E-13 cm/s) into cm^3/s.
// Without a Coulomb barrier the Gamow-peak integral has no meaning; the Maxwell-Boltzmann
// integral with S held at its value at E0 = kT is taken instead: Cnr (mu T9^3)^(-1/2) S(kT) kT
// (for an s-wave neutron width, S ~ sqrt(E), it is 13 % above the exact integral).
// `penetrationAtE0` is P_l(E0). std::nullopt when Er = Ef or the Breit-Wigner denominator is 0.
std::optional<double> TailRate(const TailResonance &r, const GamowPeak &g, double penetrationAtE0,
                               const ReactionQuantities &q);

// One resonance at one temperature as the resonant method takes it: the strength
// omega Gp Gg / Gamma (or -Gp, a strength entered directly, which has no tail); the Breit-Wigner
// tail at the Gamow peak below threshold or while the Gamow peak lies below the resonance's
// low-energy side, E0 < Er - 0.75 (Gp + width of the Gamow window); and the narrow term above
// threshold. `penetrationAtE0()` gives P_l(E0) of the channel of radius `radius` and is called
// only when the tail is taken. The rate window and the Monte Carlo model share this, so that a
// sample at the central values is the window's rate.
enum class ResonanceTermFault { None, ZeroTotalWidth, NoChannelRadius, NoPenetrationAtE0, NoTail };
struct ResonanceTermValues {
  double strength = 0, tail = 0, narrow = 0;
  bool tailTaken = false;
  ResonanceTermFault fault = ResonanceTermFault::None;
};
// P_l(E0) for a tail at the Gamow peak, or nothing with the fault set in `v`: no channel radius,
// or no penetration factor at E0.
template <class PenetrationAtE0>
std::optional<double> PenetrationForTail(double radius, PenetrationAtE0 &&penetrationAtE0,
                                         ResonanceTermValues &v) {
  if (!(radius > 0)) {
    v.fault = ResonanceTermFault::NoChannelRadius;
    return std::nullopt;
  }
  const std::optional<double> P0 = penetrationAtE0();
  if (!P0) v.fault = ResonanceTermFault::NoPenetrationAtE0;
  return P0;
}

template <class PenetrationAtE0>
ResonanceTermValues ResonanceTermsAt(const TailResonance &r, double radius, const GamowPeak &g,
                                     const ReactionQuantities &q,
                                     PenetrationAtE0 &&penetrationAtE0) {
  ResonanceTermValues v;
  if (r.particleWidth < 0) {
    v.strength = -r.particleWidth;
  } else {
    const double widthSum = r.particleWidth + r.gammaWidth + r.otherWidth;
    if (widthSum == 0) {
      v.fault = ResonanceTermFault::ZeroTotalWidth;
      return v;
    }
    v.strength = r.omega * r.particleWidth * r.gammaWidth / widthSum;
    if (r.Er < 0 || g.E0 < r.Er - 0.75 * (r.particleWidth + g.width)) {
      v.tailTaken = true;
      const std::optional<double> P0 = PenetrationForTail(radius, penetrationAtE0, v);
      if (!P0) return v;
      const auto rate = TailRate(r, g, *P0, q);
      if (!rate) {
        v.fault = ResonanceTermFault::NoTail;
        return v;
      }
      v.tail = *rate;
    }
  }
  if (r.Er > 0) v.narrow = NarrowResonanceRate(v.strength, r.Er, g.T9, q);
  return v;
}

} // namespace tarvena
