/*
 * Implements the rate physics declared in the header: the Gamow peak, the simple approximation,
 * penetration factors, narrow resonances, the Maxwellian-averaged cross section, resonance
 * statistics and Breit-Wigner tails. A GamowPeak built by GamowPeakAt or GamowPeakAnyFitFactor
 * carries T9, kT, E0, width and tau into SimpleApproximationRate and TailRate. Callers therefore
 * build the peak first and pass the same ReactionQuantities to both. Branches on C2pieta == 0
 * separate an entrance channel without a Coulomb barrier from one with a barrier.
 */
#include "rate/rate_physics.h"

#include "numerics/phystm.h"

#include <array>
#include <cmath>

namespace tarvena {

std::optional<GamowPeak> GamowPeakAt(double T9, const ReactionQuantities &q) {
  const auto g = GamowPeakAnyFitFactor(T9, q);
  // Turns the infinite fit factor that GamowPeakAnyFitFactor allows into no value.
  if (!g || !std::isfinite(g->fitFactor)) return std::nullopt;
  return g;
}

std::optional<GamowPeak> GamowPeakAnyFitFactor(double T9, const ReactionQuantities &q) {
  // The negated comparison also rejects NaN.
  if (!(T9 > 0) || !std::isfinite(T9)) return std::nullopt;
  const double K = q.constants.invBoltzmann;
  GamowPeak g;
  g.T9 = T9;
  g.kT = T9 / K;
  const double cubeRoot = std::cbrt(T9);
  if (q.C2pieta == 0) { // no Coulomb barrier: the Maxwell-Boltzmann window
    g.E0 = g.kT;
    g.width = 3.0 * g.kT;
    g.tau = 0.0;
  } else {
    g.E0 = q.CE0 * cubeRoot * cubeRoot;
    g.width = 4.0 * std::sqrt(g.E0 * g.kT / 3.0);
    // Since kT = T9 / K, this is 3 E0 / kT.
    g.tau = 3.0 * g.E0 * K / T9;
  }
  g.fitFactor = cubeRoot * cubeRoot * std::exp(g.tau);
  // fitFactor may be +infinity here; only width and tau must be finite, and the fit-factor test is
  // left to GamowPeakAt.
  if (!std::isfinite(g.width) || !std::isfinite(g.tau)) return std::nullopt;
  return g;
}

double SimpleApproximationRate(const GamowPeak &g, double S0, double S1, double S2,
                               const ReactionQuantities &q) {
  const double E0 = g.E0, kT = g.kT;
  // Without a barrier tau is 0, so the 5/(12 tau) term below would divide by zero; this branch
  // uses the exact Maxwell-Boltzmann form instead.
  if (q.C2pieta == 0)
    return q.Cnr * (S0 * kT + S1 * kT * kT + S2 * kT * kT * kT) /
           std::sqrt(q.mu * g.T9 * g.T9 * g.T9);
  const double effectiveS = S0 * (1.0 + 5.0 / (12.0 * g.tau)) + S1 * (E0 + 35.0 * kT / 36.0) +
                            (S2 * E0 / 2.0) * (E0 + 89.0 * kT / 36.0);
  return q.Csim * g.width * effectiveS * std::exp(-g.tau) * std::pow(kT, -1.5);
}

std::optional<double> PenetrationFactor(int l, double a, double E, const ReactionQuantities &q) {
  // rho grows as sqrt(E) and eta falls as 1/sqrt(E), so E must be above 0 for both to be finite.
  const double rho = a * std::sqrt(E / q.Kh);
  const double eta = q.Ceta / std::sqrt(E);
  const CoulombValues f = CoulombAt(rho, eta, l);
  const double denominator = f.F * f.F + f.G * f.G;
  if (!f.ok() || !(denominator > 0) || !std::isfinite(denominator)) return std::nullopt;
  return rho / denominator;
}

double NarrowResonanceRate(double strength, double Er, double T9, const ReactionQuantities &q) {
  const double K = q.constants.invBoltzmann;
  // Er * K / T9 is Er / kT, the Boltzmann factor of the resonance energy.
  return strength * q.Cnar / std::pow(q.mu * T9, 1.5) * std::exp(-Er * K / T9);
}

std::optional<double> NarrowResonanceTemperature(double Er, const ReactionQuantities &q) {
  const double chargeProduct = q.Z1 * q.Z2;
  // A zero charge product would divide by zero below.
  if (chargeProduct == 0) return std::nullopt;
  return 19.92 * std::sqrt(Er * Er * Er / q.mu) / chargeProduct;
}

double MaxwellianAveragedCrossSection(double rate, double T9, const ReactionQuantities &q) {
  const PhysicalConstants &k = q.constants;
  const double kT = T9 / k.invBoltzmann;                                      // MeV
  const double thermalVelocity = std::sqrt(2.0 * kT / (q.mu * k.nucleonMass)) * // v/c
                                 k.lightVelocity * 1E-13;                       // cm/s
  return rate / k.avogadro / thermalVelocity / 1E-27; // cm^2 -> mb
}

bool IdenticalParticles(const ReactionQuantities &q) {
  // Adding 0.1 before floor compares masses by mass number, so A1 = 12.0 and A2 = 11.95 both floor
  // to 12.
  return std::floor(q.A1 + 0.1) == std::floor(q.A2 + 0.1) && q.Z1 == q.Z2;
}

ResonanceStatistics ResonanceStatisticsOf(double J, double Er, double Gp, double Gg, double Gtot,
                                          const ReactionQuantities &q) {
  ResonanceStatistics s;
  // Example: sJ J + 1 = 3 and gI = 4 give omega = 0.75, and 1.5 for identical nuclei.
  s.omega = (q.sJ * J + 1.0) / q.gI * (IdenticalParticles(q) ? 2.0 : 1.0);
  // Example: Er = 0.5, Gtot = 1E-3, Gp = 4E-4, Gg = 1E-4 leave 5E-4; a Gtot below Gp + Gg is
  // clamped to 0.
  const double other = Er > 0 ? Gtot - Gp - Gg : (Er < 0 ? Gtot - Gg : Gtot);
  s.otherWidth = other < 0 ? 0.0 : other;
  return s;
}

namespace {
// The Breit-Wigner S-factor pi Kh omega Gp Gg / ((E - Er)^2 + Gamma^2/4), MeV fm^2, without a
// Coulomb barrier (S = sigma E).
double sfactorWithoutBarrier(const TailResonance &r, double particleWidth, double gammaWidth,
                             double denominator, const ReactionQuantities &q) {
  return kRatePi * q.Kh * r.omega * particleWidth * gammaWidth / denominator;
}
} // namespace

std::optional<double> TailRate(const TailResonance &r, const GamowPeak &g, double penetrationAtE0,
                               const ReactionQuantities &q) {
  const PhysicalConstants &c = q.constants;
  const double K = c.invBoltzmann;
  const double E0 = g.E0;
  const double eta0 = q.Ceta / std::sqrt(E0);
  // Gp is scaled from Er to E0 by the ratio of penetration factors P(E0)/P(Er).
  const double particleWidth = r.particleWidth * penetrationAtE0 / r.penetrationAtEr;
  // Er == Ef would divide by zero in the gamma-width scaling.
  if (r.Er == r.Ef) return std::nullopt;
  const double gammaWidth =
      r.gammaWidth * std::pow((E0 - r.Ef) / (r.Er - r.Ef), 2.0 * r.multipolarity + 1.0);
  const double totalWidth = r.otherWidth + particleWidth + gammaWidth;
  const double denominator = (E0 - r.Er) * (E0 - r.Er) + totalWidth * totalWidth / 4.0;
  // Zero only when E0 == Er and the total width is 0.
  if (denominator == 0) return std::nullopt;
  // 1 b = 100 fm^2, hence the division by 100.
  if (q.C2pieta == 0) // MeV fm^2 to MeV b
    return q.Cnr * (sfactorWithoutBarrier(r, particleWidth, gammaWidth, denominator, q) / 100.0) *
           g.kT / std::sqrt(q.mu * g.T9 * g.T9 * g.T9);
  const double sfactor = std::exp(2.0 * kRatePi * eta0) * kRatePi * q.Kh * r.omega * particleWidth *
                         gammaWidth / denominator; // MeV fm^2
  // -3 E0 K / T9 is -tau, the Gamow-peak exponent.
  return 1E-39 * std::exp(-3.0 * E0 * K / g.T9) *
         std::sqrt(32.0 * E0 / (3.0 * c.nucleonMass * q.mu)) * c.avogadro * c.lightVelocity *
         sfactor * K / g.T9;
}

} // namespace tarvena
