#include "reaction.h"

#include "common/format.h"

#include <cmath>

namespace tarvena {

PhysicalConstants &physicalConstants() {
  static PhysicalConstants constants;
  return constants;
}

const std::array<double, 60> &T9Grid() {
  static const std::array<double, 60> grid = {
      0.001, 0.002, 0.003, 0.004, 0.005, 0.006, 0.007, 0.008, 0.009, 0.010, 0.011, 0.012,
      0.013, 0.014, 0.015, 0.016, 0.018, 0.020, 0.025, 0.030, 0.040, 0.050, 0.060, 0.070,
      0.080, 0.090, 0.10,  0.11,  0.12,  0.13,  0.14,  0.15,  0.16,  0.18,  0.20,  0.25,
      0.30,  0.35,  0.40,  0.45,  0.50,  0.60,  0.70,  0.80,  0.90,  1,     1.25,  1.5,
      1.75,  2,     2.5,   3,     3.5,   4,     5,     6,     7,     8,     9,     10};
  return grid;
}

ReactionQuantities ReactionConstants(double A1, double A2, double Z1, double Z2, double I1,
                                     double I2, const PhysicalConstants &c) {
  ReactionQuantities q;
  q.A1 = A1;
  q.A2 = A2;
  q.Z1 = Z1;
  q.Z2 = Z2;
  q.I1 = I1;
  q.I2 = I2;
  q.constants = c;
  const double nucleonMass = c.nucleonMass; // MeV; q.mu is the reduced mass in mass units
  const double K = c.invBoltzmann;
  const double twoPi = 2.0 * kRatePi;
  q.mu = A1 * A2 / (A1 + A2);
  q.Kh = c.hbarC * c.hbarC / 2.0 / nucleonMass / q.mu;
  // eta = Z1 Z2 alpha sqrt(mu c^2 / 2E).
  q.Ceta = Z1 * Z2 * std::sqrt(nucleonMass * q.mu / 2.0) / c.invFineStructure;
  q.C2pieta = twoPi * q.Ceta;
  // E0 = (pi alpha Z1 Z2 kT sqrt(mu c^2 / 2))^(2/3).
  q.CE0 = std::pow(std::sqrt(nucleonMass / 2.0) * kRatePi / c.invFineStructure / K, 2.0 / 3.0) *
          std::pow(std::pow(Z1 * Z2, 2) * q.mu, 1.0 / 3.0);
  // N_A <sigma v> = N_A sqrt(8 / (pi mu)) (kT)^(-3/2) Int S(E) exp(-2 pi eta - E/kT) dE, with
  // S in MeV b and c in fm/s: 1E-37 = 1E-24 cm^2 per barn times 1E-13 cm per fm.
  q.Cnr =
      std::sqrt((8.0 / kRatePi) / nucleonMass * K * K * K) * c.lightVelocity * c.avogadro * 1E-37;
  // Narrow resonance: N_A (2 pi / (mu kT))^(3/2) hbar^2 omega gamma exp(-Er/kT), with hbar c in
  // MeV fm and c in fm/s: 1E-39 = 1E-26 cm^2 per fm^2 times 1E-13 cm per fm.
  const double s = std::sqrt(twoPi * K / nucleonMass);
  q.Cnar = s * s * s * c.hbarC * c.hbarC * c.avogadro * c.lightVelocity * 1E-39;
  // Simple approximation: N_A sqrt(2 / mu) Delta S_eff exp(-tau) / (kT)^(3/2), 1E-37 as for Cnr.
  q.Csim = std::sqrt(2.0 / (q.mu * nucleonMass)) * c.avogadro * c.lightVelocity * 1E-37;
  const int massNumber1 = static_cast<int>(std::floor(A1 + 0.1));
  const int massNumber2 = static_cast<int>(std::floor(A2 + 0.1));
  // Spins of odd-A nuclei are entered doubled (factor 1), of even-A nuclei as they are (factor 2).
  const double s1 = 2 - (massNumber1 % 2 + 2) % 2;
  const double s2 = 2 - (massNumber2 % 2 + 2) % 2;
  q.gI = (s1 * I1 + 1) * (s2 * I2 + 1);
  q.sJ = 2 - ((massNumber1 + massNumber2) % 2 + 2) % 2;
  return q;
}

NucleiCheck CheckNuclei(const std::array<std::string, 6> &texts) {
  NucleiCheck check;
  std::array<double, 6> v{};
  for (std::size_t i = 0; i < 6; ++i) {
    v[i] = Val(texts[i]);
    if (v[i] < 0) check.bad = true;
  }
  if (v[0] == 0 || v[2] == 0) check.bad = true;
  if (check.bad) check.messages.emplace_back(kMassesMessage);
  const double I1 = v[4], I2 = v[5];
  if (I1 != std::floor(I1) || I2 != std::floor(I2)) {
    check.messages.emplace_back(kSpinsMessage);
    check.bad = true;
  }
  return check;
}

} // namespace tarvena
