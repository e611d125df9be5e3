#include "potential/radial.h"

#include <algorithm>
#include <cmath>

namespace tarvena {

namespace {

// Tolerance of the eigenvalue correction and of the bracket of the node-count search (fm^-2).
constexpr double kEnergyTolerance = 1E-05;
// Corrections tried from one starting energy before that start is given up.
constexpr int kMaxCorrections = 200;
// Inward solutions grow like exp(kappa r); beyond this size the stored tail is scaled down so
// that long meshes do not overflow (only the shape matters, the pieces are renormalised at m).
constexpr double kGrowthLimit = 1E+200;

bool allFinite(std::span<const double> a, int first, int last) {
  for (int i = first; i <= last; ++i)
    if (!std::isfinite(a[i])) return false;
  return true;
}

// Outward Numerov solution at energy E from u(1) = 1E-10 (u(0) = 0) up to index last, with the
// Numerov variable w_i = f_i u_i, f_i = 1 - h^2/12 (V(i) - E). When `rescale` is set, the
// solution is scaled down by 1E-20 whenever |w| reaches 1E+10 (only its sign pattern and the
// ratio of its last two values are used then).
void integrateOutward(std::span<const double> V, std::span<double> u, double h, double E, int last,
                      bool rescale) {
  const double c = h * h / 12.0;
  u[0] = 0.0;
  u[1] = 1E-10;
  double wPrevious = 0.0;
  double w = (1.0 - c * (V[1] - E)) * u[1];
  for (int i = 1; i < last; ++i) {
    const double wNext = 12.0 * u[i] - 10.0 * w - wPrevious;
    u[i + 1] = wNext / (1.0 - c * (V[i + 1] - E));
    wPrevious = w;
    w = wNext;
    if (rescale && std::fabs(w) >= 1E+10) {
      w *= 1E-20;
      wPrevious *= 1E-20;
      u[i + 1] *= 1E-20;
      u[i] *= 1E-20;
    }
  }
}

} // namespace

double CountNodes(std::span<const double> u, int first, int last) {
  double nodes = 0.0;
  for (int i = first + 1; i <= last; ++i) {
    const double product = u[i - 1] * u[i];
    if (product < 0.0)
      nodes += 1.0;
    else if (product == 0.0)
      nodes += 0.5;
  }
  return nodes;
}

namespace {

// One correction pass of the eigenvalue at energy E: the inward solution from the last mesh
// point down to the outer classical turning point m, the outward solution from the origin up to
// m, both scaled to 1 at m. Returns the correction dE from the kink of the joined solution at m
// (the mismatch of the discrete second derivative divided by the norm), with S = sum u^2.
struct Correction {
  bool ok = false;
  int m = 0;
  double dE = 0.0;
  double S = 0.0;
};

Correction correctEnergy(int N, double h, double E, std::span<const double> V,
                         std::span<double> u) {
  Correction r;
  const double c = h * h / 12.0;
  auto f = [&](int i) { return 1.0 - c * (V[i] - E); };

  // Inward: a decaying start over the last step.
  u[N] = 1E-10;
  u[N - 1] = u[N] * std::exp(h * std::sqrt(std::max(0.0, (V[N - 1] + V[N]) / 2.0 - E)));
  double wNext = f(N) * u[N];
  double w = f(N - 1) * u[N - 1];
  int m = 1;
  for (int i = N - 1; i >= 2; --i) {
    const double wPrevious = 12.0 * u[i] - 10.0 * w - wNext;
    u[i - 1] = wPrevious / f(i - 1);
    wNext = w;
    w = wPrevious;
    if (std::fabs(u[i - 1]) > kGrowthLimit) {
      for (int j = i - 1; j <= N; ++j) u[j] /= kGrowthLimit;
      w /= kGrowthLimit;
      wNext /= kGrowthLimit;
    }
    if (V[i - 1] < E) {
      m = i - 1;
      break;
    }
  }
  const double inwardAtM = u[m];
  if (inwardAtM == 0.0 || !std::isfinite(inwardAtM)) return r;
  for (int i = m; i <= N; ++i) u[i] /= inwardAtM;

  // Outward up to m; the inward piece beyond m is kept.
  integrateOutward(V, u, h, E, m, false);
  const double outwardAtM = u[m];
  if (outwardAtM == 0.0 || !std::isfinite(outwardAtM)) return r;
  for (int i = 1; i <= m; ++i) u[i] /= outwardAtM;

  double S = 0.0;
  for (int i = 1; i <= N; ++i) S += u[i] * u[i];
  if (!std::isfinite(S) || S == 0.0) return r;
  r.ok = true;
  r.m = m;
  r.S = S;
  r.dE = ((2.0 - u[m + 1] - u[m - 1]) / (h * h) + V[m] - E) / S;
  return r;
}

// First index >= 5 where V lies below `level`; N+1 when there is none.
int firstBelow(std::span<const double> V, int N, double level) {
  for (int i = 5; i <= N; ++i)
    if (V[i] < level) return i;
  return N + 1;
}

} // namespace

BoundStatus BoundState(int N, double h, double &E, std::span<double> V, std::span<double> u,
                       int &nr) {
  if (N < 6 || !(h > 0.0) || V.size() < static_cast<std::size_t>(N) + 1 ||
      u.size() < static_cast<std::size_t>(N) + 1 || !allFinite(V, 1, N) || nr < 0) {
    nr = -1;
    return BoundStatus::BadArguments;
  }
  if (!(E < 0.0)) E = 0.0;

  // The last point just above zero, so that a decaying solution exists at every E < 0.
  double shift = 0.0;
  if (V[N] <= 1E-11) {
    shift = V[N] - 1E-11;
    for (int i = 1; i <= N; ++i) V[i] -= shift;
  }

  // At zero energy the solution has as many nodes as there are bound states below it.
  integrateOutward(V, u, h, 0.0, N, true);
  const double zeroEnergyNodes = CountNodes(u, firstBelow(V, N, 0.0), N);
  if (zeroEnergyNodes < nr) {
    nr = -1;
    return BoundStatus::NoState;
  }
  if (zeroEnergyNodes == nr && u[N - 1] / u[N] < std::exp(h * std::sqrt(V[N]))) {
    // As many nodes as asked for, but the zero-energy solution does not yet bend over at the
    // last point: the state with nr nodes is not bound.
    nr = -1;
    return BoundStatus::NoState;
  }

  // Search by the node count: sample starting energies ever more densely in the bracket
  // [Elo, Ehi], correct each to an eigenvalue, and narrow the bracket with the node counts found.
  const double Vmin = *std::min_element(V.begin() + 1, V.begin() + N + 1);
  double Elo = Vmin, Ehi = 0.0;
  double Blo = Elo, Bhi = Ehi;
  int num = 1, den = 2;
  double nodes = -1.0;
  double S = 0.0;
  int samples = 0;
  for (;;) {
    if (std::fabs(Blo - Elo) > kEnergyTolerance || std::fabs(Ehi - Bhi) > kEnergyTolerance) {
      Elo = Blo;
      Ehi = Bhi;
      num = 1;
      den = 2;
    }
    do {
      if (++samples > kBoundStateMaxSamples) {
        nr = -1;
        return BoundStatus::IterationLimit;
      }
      E = Elo + (Ehi - Elo) * num / den;
      nodes = -1.0;
      Correction step;
      bool settled = false;
      for (int pass = 0; pass < kMaxCorrections; ++pass) {
        step = correctEnergy(N, h, E, V, u);
        if (!step.ok) break;
        E += step.dE;
        if (std::fabs(step.dE) <= kEnergyTolerance || E > 0.0) {
          settled = true;
          break;
        }
      }
      if (settled && E <= 0.0) {
        nodes = CountNodes(u, firstBelow(V, N, E), step.m);
        S = step.S;
        if (nodes < nr && E > Blo) Blo = E;
        if (nodes > nr && E < Bhi) Bhi = E;
      }
      num += 2;
    } while (num <= den && nodes != nr);
    den *= 2;
    if (nodes == nr && std::fabs(Blo - Elo) < kEnergyTolerance &&
        std::fabs(Ehi - Bhi) < kEnergyTolerance)
      break;
  }

  const double norm = std::sqrt(h * S);
  for (int i = 1; i <= N; ++i) u[i] /= norm;
  E += shift;
  return BoundStatus::Found;
}

ScatteringStatus ScatteringState(int N, double h, std::span<const double> V, std::span<double> u,
                                 double tol, double &delta, int L, double eta, double k,
                                 double &rmatch) {
  delta = 0.0;
  rmatch = 0.0;
  if (N < 4 || !(h > 0.0) || !(k > 0.0) || L < 0 || V.size() < static_cast<std::size_t>(N) + 1 ||
      u.size() < static_cast<std::size_t>(N) + 1)
    return ScatteringStatus::BadArguments;

  // Where the nuclear potential ends: walking in from the last point, the first point whose
  // potential differs from point-Coulomb plus centrifugal by more than tol.
  ScatteringStatus status = ScatteringStatus::Ok;
  const double centrifugal = static_cast<double>(L) * (L + 1);
  double rStart = (N - 2) * h;
  bool found = false;
  for (int i = 2; i < N; ++i) {
    const int index = N - i + 1;
    const double r = index * h;
    const double coulomb = 2.0 * eta * k / r + centrifugal / (r * r);
    if (std::fabs(V[index] - coulomb) > tol) {
      rStart = r;
      found = true;
      break;
    }
  }
  if (!found) status = ScatteringStatus::NotCoulomb;

  // Regular solution from the origin, u ~ r^(L+1).
  const double c = h * h / 12.0;
  const double k2 = k * k;
  u[0] = 0.0;
  u[1] = std::pow(h, L + 1);
  double wPrevious = 0.0;
  double w = (1.0 + (k2 - V[1]) * c) * u[1];
  for (int i = 2; i <= N; ++i) {
    const double wNext = 12.0 * u[i - 1] - 10.0 * w - wPrevious;
    u[i] = wNext / (1.0 + (k2 - V[i]) * c);
    wPrevious = w;
    w = wNext;
  }
  if (!allFinite(u, 1, N)) return ScatteringStatus::NotFinite;

  // Match u = a F + b G on successive pairs of points until the amplitude settles.
  int n = static_cast<int>((rStart + 1E-05) / h);
  double r = rStart;
  CoulombValues previous = CoulombAt(k * r, eta, L);
  if (!previous.ok()) return ScatteringStatus::CoulombFailed;
  double A = 0.0, B = 0.0, amplitude = 0.0, amplitudePrevious = 0.0;
  CoulombValues current = previous;
  while (n < N) {
    ++n;
    r += h;
    current = CoulombAt(k * r, eta, L);
    if (!current.ok()) return ScatteringStatus::CoulombFailed;
    A = u[n] * previous.G - u[n - 1] * current.G;
    B = u[n - 1] * current.F - u[n] * previous.F;
    const double D = current.G * previous.F - current.F * previous.G;
    amplitude = std::fabs(D) / std::sqrt(A * A + B * B);
    if (!std::isfinite(amplitude) || amplitude == 0.0) return ScatteringStatus::NotFinite;
    const bool settled = std::fabs(1.0 - amplitudePrevious / amplitude) < tol * h;
    amplitudePrevious = amplitude;
    previous = current;
    if (settled) break;
  }
  rmatch = r;

  delta = A != 0.0 ? std::atan(B / A) : (B >= 0.0 ? M_PI / 2 : -M_PI / 2);
  if (u[n] * (std::cos(delta) * current.F + std::sin(delta) * current.G) < 0.0)
    amplitude = -amplitude;
  for (int i = 1; i <= N; ++i) u[i] *= amplitude;
  if (!allFinite(u, 1, N)) return ScatteringStatus::NotFinite;
  return status;
}

} // namespace tarvena
