// Radial Schroedinger equation u'' = (V(r) - E) u on the mesh r_i = i h, i = 1 ... N, by Numerov's
// method. V is the effective potential in fm^-2 (nuclear and Coulomb divided by hbar^2/2mu, plus
// the centrifugal term L(L+1)/r^2), E an energy in fm^-2.
//
// Arrays are caller-owned and indexed from 1 like the mesh: a span must hold at least N+1
// elements and element 0 is used as u(0) = 0 (the regular boundary condition at the origin).
// No state survives a call.
#pragma once

#include "numerics/phystm.h"

#include <span>

namespace tarvena {

enum class BoundStatus {
  Found,
  NoState,        // no bound state with the requested node count below zero energy
  IterationLimit, // the node-count search did not settle within its limit of energy samples
  BadArguments    // N < 6, h <= 0, spans shorter than N+1, a non-finite potential
};

// Largest number of starting energies the bound-state search tries before it gives up.
inline constexpr int kBoundStateMaxSamples = 2000;

// Bound state with nr radial nodes. E is the starting value on input (values >= 0 count as 0)
// and the eigenvalue on return. V(1 ... N) is shifted in place so that its last point lies just
// above zero (the shift is added back to E). u(1 ... N) receives the wave function, normalised
// to h*sum(u^2) = 1 and positive beyond the outer turning point. On failure nr = -1.
BoundStatus BoundState(int N, double h, double &E, std::span<double> V, std::span<double> u,
                       int &nr);

enum class ScatteringStatus {
  Ok,
  NotCoulomb,    // the potential is point-Coulomb plus centrifugal everywhere: matched at (N-2)h
  CoulombFailed, // the Coulomb functions could not be evaluated at the matching radius
  NotFinite,     // the integration left the double range (a very deep barrier, say)
  BadArguments   // N < 4, h <= 0, k <= 0, L < 0, spans shorter than N+1
};

// Regular scattering solution of angular momentum L at wave number k (fm^-1) and Sommerfeld
// parameter eta, matched to the Coulomb functions outside the nuclear range: u behaves there as
// cos(delta) F_L(eta, kr) + sin(delta) G_L(eta, kr). `tol` (fm^-2) decides where the potential
// counts as Coulomb and when the matching amplitude has settled. delta (radians, in (-pi/2, pi/2])
// and the final matching radius rmatch (fm) are returned. NotCoulomb still returns a solution.
ScatteringStatus ScatteringState(int N, double h, std::span<const double> V, std::span<double> u,
                                 double tol, double &delta, int L, double eta, double k,
                                 double &rmatch);

// Number of sign changes of u between indices first and last (a pair with an exact zero counts
// one half). Zero when first >= last.
double CountNodes(std::span<const double> u, int first, int last);

} // namespace tarvena
