// A resonance integrated numerically: the single-level Breit-Wigner cross section with
// energy-dependent partial widths, folded with the Maxwell-Boltzmann distribution,
//   N_A<sigma v> = Cnr (mu T9^3)^(-1/2) Int sigma(E) E exp(-E/kT) dE,
//   sigma(E) E = pi Kh omega Gp(E) Gg(E) / ((E - Er)^2 + Gamma(E)^2 / 4),
//   Gp(E) = Gp P_l(E) / P_l(Er)   (above threshold; 2 P_l(E) Gp below it, Gp the reduced quantity),
//   Gg(E) = Gg ((E - Ef) / (Er - Ef))^(2 lambda + 1),   Gamma(E) = Gp(E) + Gg(E) + Gx,
// the shift of the level neglected. The rate window and the Monte Carlo model both take a
// resonance's rate from here, so that a broad level, a subthreshold state and the tail of a
// narrow one are the same numbers in both.
//
// The integral runs from well below the Gamow peak (E0/25, where exp(-2 pi eta) has removed the
// integrand) to well above the resonance and the Gamow window, by adaptive Gauss-Legendre
// quadrature on pieces cut at the Gamow peak, at multiples of the width around Er and of kT above
// it; within 30 widths of Er the variable is theta = atan((E - Er) / (Gamma/2)), in which the
// Lorentzian is flat. The relative accuracy asked of the quadrature is 1E-6 (1E-4 is the goal of
// the whole rate). Penetration factors come from a table of ln P_l in ln E per channel, which
// keeps the Coulomb functions out of the quadrature's inner loop.
#pragma once

#include "rate/rate_physics.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvena {

// P_l(E) of one channel (l, radius) tabulated at steps of 0.02 in ln E and interpolated by
// four-point Lagrange polynomials in ln P (error below 1E-7 relative). Energies where the
// Coulomb functions overflow (far below the barrier) hold P = 0. Energies outside the table are
// computed directly.
class PenetrationTable {
 public:
  PenetrationTable() = default;
  PenetrationTable(int l, double radius, double low, double high, const ReactionQuantities &q);
  int l() const { return l_; }
  double radius() const { return radius_; }
  bool covers(double low, double high) const;
  double at(double E) const;

 private:
  int l_ = 0;
  double radius_ = 0;
  double u0_ = 0, step_ = 0.02;
  std::vector<double> lnP_;
  const ReactionQuantities *q_ = nullptr;
  ReactionQuantities quantities_;
};

// The energy spans of the channels (l, a) whose resonances are integrated: each channel's span
// widened to cover every range given to it, then one penetration table per channel.
class ChannelSpans {
 public:
  // Widens the span of channel (l, radius) to [low, high]; an empty range changes nothing.
  void widen(int l, double radius, double low, double high);
  std::vector<PenetrationTable> tables(const ReactionQuantities &q) const;

 private:
  struct Span {
    int l;
    double a, low, high;
  };
  std::vector<Span> spans_;
};

// The energies the integral of a resonance runs over at one temperature.
struct BroadRange {
  double low = 0, high = 0;
};
BroadRange BroadIntegrationRange(double Er, double width, const GamowPeak &g,
                                 const ReactionQuantities &q);

// The integrated rate of resonance `r` (TailResonance: penetrationAtEr is P_l(Er) above threshold,
// 0.5 below it, so that Gp(E) = 2 P_l(E) Gp there). std::nullopt when Er = Ef or the integrand is
// not a finite number.
std::optional<double> BroadResonanceRate(const TailResonance &r, const GamowPeak &g,
                                         const PenetrationTable &penetration,
                                         const ReactionQuantities &q);

// The per-resonance choice of treatment. Automatic integrates a resonance given by its widths at
// every temperature when it is broad (Gamma/Er > 1E-3) or below threshold; a narrow one where its
// Breit-Wigner tail at the Gamow peak exceeds 1E-5 of its narrow term (there the narrow term
// alone would miss the tail; elsewhere the integral and the narrow term agree to that level, so
// the rate stays continuous in T9). Narrow: the narrow term only (a state below threshold, which
// has none, is integrated). Broad: integrated at every temperature. GamowPeakTail: the narrow term
// plus the tail evaluated at the Gamow peak while E0 < Er - 0.75 (Gp + Delta), as older
// evaluations computed it. A strength entered as -Gp is always a narrow term.
enum class ResonanceShape { Automatic, Narrow, Broad, GamowPeakTail };

// "automatic", "narrow", "broad", "Gamow-peak tail": the words of the resonance grid and documents.
const char *ResonanceShapeName(ResonanceShape shape);
// The shape of a typed word (case and blanks ignored; "" is automatic); std::nullopt for another.
std::optional<ResonanceShape> ResonanceShapeOf(const std::string &text);

inline constexpr double kBroadWidthRatio = 1E-3;
inline constexpr double kTailMatters = 1E-5;

// Whether the Breit-Wigner tail of a narrow resonance (Gp >= 0, Er > 0) matters at this
// temperature: its Gamow-peak estimate (TailRate, with P_l(E0) = `penetrationAtE0`) exceeds
// kTailMatters times the narrow term `narrow`.
bool TailMattersAt(const TailResonance &r, const GamowPeak &g, double narrow,
                   double penetrationAtE0, const ReactionQuantities &q);

// One resonance at one temperature as the resonant method takes it, for every shape: the strength
// omega Gp Gg / Gamma (or -Gp), the narrow term above threshold, and the tail: what the integral
// adds to the narrow term where the resonance is integrated (the integral itself below
// threshold; tailTaken is then set), or the Gamow-peak tail of the GamowPeakTail shape. tail +
// narrow is the resonance's rate. `penetration` is the channel's table (not read by the
// GamowPeakTail shape); `penetrationAtE0()` gives P_l(E0), called only where a tail at the Gamow
// peak is computed or estimated.
template <class PenetrationAtE0>
ResonanceTermValues ResonanceTermsOf(ResonanceShape shape, const TailResonance &r, double radius,
                                     const GamowPeak &g, const ReactionQuantities &q,
                                     const PenetrationTable *penetration,
                                     PenetrationAtE0 &&penetrationAtE0) {
  if (shape == ResonanceShape::GamowPeakTail || r.particleWidth < 0)
    return ResonanceTermsAt(r, radius, g, q, penetrationAtE0);
  ResonanceTermValues v;
  const double widthSum = r.particleWidth + r.gammaWidth + r.otherWidth;
  if (widthSum == 0) {
    v.fault = ResonanceTermFault::ZeroTotalWidth;
    return v;
  }
  v.strength = r.omega * r.particleWidth * r.gammaWidth / widthSum;
  if (r.Er > 0) v.narrow = NarrowResonanceRate(v.strength, r.Er, g.T9, q);
  bool integrate = r.Er <= 0 || shape == ResonanceShape::Broad;
  if (!integrate && shape == ResonanceShape::Automatic) {
    if (widthSum > kBroadWidthRatio * r.Er) {
      integrate = true;
    } else {
      const std::optional<double> P0 = PenetrationForTail(radius, penetrationAtE0, v);
      if (!P0) return v;
      integrate = TailMattersAt(r, g, v.narrow, *P0, q);
    }
  }
  if (!integrate) return v;
  v.tailTaken = true;
  if (!(radius > 0) || !penetration) {
    v.fault = ResonanceTermFault::NoChannelRadius;
    return v;
  }
  const std::optional<double> rate = BroadResonanceRate(r, g, *penetration, q);
  if (!rate) {
    v.fault = ResonanceTermFault::NoTail;
    return v;
  }
  v.tail = *rate - v.narrow;
  return v;
}

} // namespace tarvena
