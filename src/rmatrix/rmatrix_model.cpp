// The R-matrix capture model: channel factors, bound-state tail, external integrals, pole
// conversion between observed and formal parameters, S-factor and mean chi-square.
#include "rmatrix/rmatrix_model.h"

#include "numerics/laguerre.h"
#include "numerics/phystm.h"

#include <cmath>
#include <cstdlib>

namespace tarvena::rmatrix {

namespace {

// pi and 2 pi with the digits the model's formulas were built with.
constexpr double kPi = 3.1415926535;
constexpr double kTwoPi = 6.283185307;
constexpr double kHbarC = 197.327;        // MeV fm, photon wave number
constexpr double kBarn = 100.0;           // fm^2 per barn
constexpr double kDerivativeStep = 0.001; // MeV, derivative of the shift factor
// Squares of (2L+1)!! for L = 0, 1, 2.
constexpr std::array<double, 3> kDoubleFactorialSquared = {1.0, 9.0, 225.0};
// The pole-conversion iterations stop when every coupling sum and shift factor changes by less
// than this (relative); a pole still moving after kMaxLinkPasses is reported.
constexpr double kLinkTolerance = 1e-10;
constexpr int kMaxLinkPasses = 200;

constexpr double kNodeScale = 4.0;

bool finite(double x) {
  return std::isfinite(x);
}

double sign(double x) {
  return x < 0 ? -1.0 : 1.0;
}

} // namespace

std::string widthTooLargeMessage(int pole) {
  return "Pole " + std::to_string(pole) + ": width too large";
}
std::string noConvergenceMessage(int pole) {
  return "Pole " + std::to_string(pole) + ": no convergence";
}

std::string LinkOutcome::message() const {
  switch (status) {
    case ModelStatus::WidthTooLarge: return widthTooLargeMessage(pole);
    case ModelStatus::NoConvergence: return noConvergenceMessage(pole);
    case ModelStatus::Incompatible: return kIncompatibleMessage;
    default: return {};
  }
}

double Model::spinFactorK() const {
  return kPi * (t_.Ji2 + 1) * q_.Kh / (kBarn * q_.gI);
}

ModelStatus Model::setup(const ReactionQuantities &reaction, const Transition &transition,
                         bool externalPart) {
  q_ = reaction;
  t_ = transition;
  external_ = externalPart;
  table_.clear();
  coulCache_.clear();
  coulCalls = 0;
  integralCoulombCalls = 0;
  bound_ = BoundState{};
  if (!(q_.Kh > 0) || !finite(q_.Kh) || !finite(q_.Ceta) || !(q_.gI > 0)) return ModelStatus::Fault;
  if (!(t_.a > 0) || !finite(t_.a) || t_.Li < 0 || t_.Lf < 0 || t_.Ji2 < 0 || t_.Jf2 < 0)
    return ModelStatus::Fault;

  // Channel spin: the largest s of |2I1 - 2I2| ... 2I1 + 2I2 (doubled) coupling to both the
  // entrance state (Li, Ji) and the final state (Lf, Jf).
  const int m1 = static_cast<int>(std::floor(q_.A1 + 0.1));
  const int m2 = static_cast<int>(std::floor(q_.A2 + 0.1));
  const int i1 = static_cast<int>(std::lround((2 - (m1 % 2 + 2) % 2) * q_.I1));
  const int i2 = static_cast<int>(std::lround((2 - (m2 % 2 + 2) % 2) * q_.I2));
  bound_.s = -1;
  for (int s = std::abs(i1 - i2); s <= i1 + i2; s += 2) {
    const bool final = std::abs(2 * t_.Lf - t_.Jf2) <= s && s <= 2 * t_.Lf + t_.Jf2;
    const bool entrance = std::abs(2 * t_.Li - t_.Ji2) <= s && s <= 2 * t_.Li + t_.Ji2;
    if (final && entrance) bound_.s = s;
  }
  if (bound_.s < 0) return ModelStatus::Incompatible;
  if (external_ && !boundState()) return ModelStatus::Fault;
  return ModelStatus::Ok;
}

// kappa, eta_f, the Whittaker tail and its normalisation outside a, and the multipole factor.
bool Model::boundState() {
  const double Ef = t_.Ef;
  if (!(Ef < 0) || t_.L < 1 || t_.L > 2) return false;
  BoundState &b = bound_;
  b.kappa = std::sqrt(-Ef / q_.Kh);
  b.etaf = q_.Ceta / std::sqrt(-Ef);
  const double mu = t_.Lf + 0.5;
  double dW = 0;
  if (WhittakerW(-b.etaf, mu, 2 * b.kappa * t_.a, b.Wa, dW) != NumStatus::Ok || b.Wa == 0)
    return false;
  double sum = 0;
  for (int k = 0; k < kQuadratureNodes; ++k) {
    const double x = LaguerreX[k] / kNodeScale + 2 * b.kappa * t_.a;
    double W = 0;
    if (WhittakerW(-b.etaf, mu, x, W, dW) != NumStatus::Ok) return false;
    sum += LaguerreW[k] * W * W;
    b.x[k] = x;
    b.weightW[k] = LaguerreW[k] * W * std::pow(x, t_.L);
  }
  b.J = sum / (2 * b.kappa * kNodeScale);
  b.T = std::sqrt(2.0 / t_.a) / b.Wa;

  const int L = t_.L;
  const std::optional<double> cg = ClebschGordan(2 * t_.Li, 2 * L, 2 * t_.Lf, 0, 0, 0);
  const std::optional<double> sixj = SixJ(t_.Jf2, 2 * t_.Lf, b.s, 2 * t_.Li, t_.Ji2, 2 * L);
  if (!cg || !sixj) return false; // angular momenta beyond the factorials of the double range
  const double A = q_.A1 + q_.A2;
  const double eL = q_.Z1 * std::pow(-q_.A2 / A, L) + q_.Z2 * std::pow(q_.A1 / A, L);
  const double root = std::sqrt((L + 1) * 11.52 * (2 * L + 1) * (t_.Jf2 + 1) * (2 * t_.Li + 1) /
                                (L * kDoubleFactorialSquared[L]));
  b.M = *cg * *sixj * root * eL / std::pow(2 * b.kappa, L + 1);
  return finite(b.J) && finite(b.T) && finite(b.M);
}

bool Model::coul(double E, ChannelFactors &out) const {
  ++coulCalls;
  out = ChannelFactors{};
  const double absE = std::fabs(E);
  if (!(absE > 0) || !finite(E)) return false;
  const double eta = q_.Ceta / std::sqrt(absE);
  const double rho = std::sqrt(absE / q_.Kh) * t_.a;
  if (E > 0) {
    const CoulombValues v = CoulombAt(rho, eta, t_.Li);
    if (!v.ok()) return false;
    const double d = v.F * v.F + v.G * v.G;
    out.P = rho / d;
    out.S = rho * (v.F * v.Fp + v.G * v.Gp) / d;
    const double t = v.F / v.G;
    out.phi = -std::atan(t);
    const double h = std::hypot(1.0, t);
    out.cosPhi = 1 / h;
    out.sinPhi = -t / h;
  } else {
    double W = 0, dW = 0;
    if (WhittakerW(-eta, t_.Li + 0.5, 2 * rho, W, dW) != NumStatus::Ok || W == 0) return false;
    out.S = 2 * rho * dW / W;
  }
  return finite(out.S) && finite(out.P) && finite(out.phi);
}

bool Model::cachedCoul(double E, ChannelFactors &out) const {
  const auto it = coulCache_.find(E);
  if (it != coulCache_.end()) {
    out = it->second;
    return true;
  }
  if (!coul(E, out)) return false;
  // The fit moves the poles a little at each step; a bounded cache keeps the latest energies.
  if (coulCache_.size() > 4096) coulCache_.clear();
  coulCache_.emplace(E, out);
  return true;
}

// X and Y: the overlap of the bound-state tail with F and G outside a, times the photon factor.
bool Model::externalIntegrals(EnergyRow &row) {
  const double E = row.E;
  const BoundState &b = bound_;
  const double k = std::sqrt(E / q_.Kh);
  const double v = std::sqrt(4 * q_.Kh * E);
  const double photon = std::pow((E - t_.Ef) / kHbarC, t_.L + 0.5);
  const double eta = q_.Ceta / std::sqrt(E);
  double X = 0, Y = 0;
  for (int j = 0; j < kQuadratureNodes; ++j) {
    const double rho = k * b.x[j] / (2 * b.kappa);
    ++integralCoulombCalls;
    const CoulombValues c = CoulombAt(rho, eta, t_.Li);
    if (!c.ok()) return false;
    X += c.F * b.weightW[j];
    Y += c.G * b.weightW[j];
  }
  const double factor = photon * b.M / (kNodeScale * std::sqrt(v));
  row.X = X * factor;
  row.Y = Y * factor;
  return finite(row.X) && finite(row.Y);
}

ModelStatus Model::buildTable(const std::vector<double> &energies, int *failedAt) {
  table_.clear();
  table_.reserve(energies.size());
  for (double E : energies) {
    EnergyRow row;
    row.E = E;
    const bool tabulated =
        coul(E, row.c) &&
        // The external part needs an open channel: a scattering state to overlap with.
        (!external_ || (E > 0 && externalIntegrals(row)));
    if (!tabulated) {
      if (failedAt) *failedAt = static_cast<int>(table_.size());
      return ModelStatus::Fault;
    }
    table_.push_back(row);
  }
  return ModelStatus::Ok;
}

LinkOutcome Model::link(const PoleSet &from, PoleSet &to, bool toObserved) const {
  LinkOutcome outcome;
  const int n = from.size();
  to.resize(n);
  if (n == 0) return outcome;
  auto fault = [&outcome](int pole = 0) {
    outcome.status = ModelStatus::Fault;
    outcome.pole = pole;
    return outcome;
  };
  const double order = 2 * t_.L + 1;
  std::vector<double> sigma(n), Sh(n), Sdot(n), w(n), g2(n), El(n), Er(n);
  auto factorsAt = [&](int i, double E) {
    ChannelFactors c0, c1;
    if (!cachedCoul(E, c0) || !cachedCoul(E + kDerivativeStep, c1)) return false;
    Sh[i] = c0.S;
    Sdot[i] = (c1.S - c0.S) / kDerivativeStep;
    return true;
  };
  // Coupling sum of pole i: the other poles seen from its resonance energy.
  auto couplingSums = [&](std::vector<double> &sums) {
    for (int i = 0; i < n; ++i) {
      double s = 0;
      for (int j = 0; j < n; ++j)
        if (j != i) s += g2[j] / (El[j] - Er[i]);
      sums[i] = s;
    }
  };
  auto relativeChange = [](double previous, double now) {
    return now == 0 ? std::fabs(previous) : std::fabs(1 - previous / now);
  };
  std::vector<double> sums(n, 0.0), previousSums(n, 0.0);

  if (!toObserved) {
    for (int i = 0; i < n; ++i) {
      // The sign of the photon amplitude comes from the form being read.
      sigma[i] = sign(from.G[i]);
      Er[i] = from.E[i];
      if (!factorsAt(i, Er[i])) return fault(i + 1);
      ChannelFactors c;
      if (!cachedCoul(Er[i], c)) return fault(i + 1);
      // A negative entry is minus the total width: Gamma = 2 P gamma^2.
      w[i] = from.W[i] < 0 ? -from.W[i] / (2 * c.P) : from.W[i];
      if (!finite(w[i])) return fault(i + 1);
    }
    bool converged = false;
    for (int pass = 0; pass < kMaxLinkPasses && !converged; ++pass) {
      for (int i = 0; i < n; ++i) {
        const double D = 1 - Sh[i] * sums[i];
        g2[i] = D * D * w[i] / (1 - Sdot[i] * w[i]);
        if (g2[i] < 0 || !finite(g2[i])) {
          outcome.status = ModelStatus::WidthTooLarge;
          outcome.pole = i + 1;
          return outcome;
        }
        El[i] = Er[i] + Sh[i] * g2[i] / D;
      }
      previousSums = sums;
      couplingSums(sums);
      converged = true;
      for (int i = 0; i < n; ++i)
        if (sums[i] != 0 && relativeChange(previousSums[i], sums[i]) >= kLinkTolerance)
          converged = false;
    }
    if (!converged) {
      for (int i = 0; i < n; ++i)
        if (sums[i] != 0 && relativeChange(previousSums[i], sums[i]) >= kLinkTolerance) {
          outcome.status = ModelStatus::NoConvergence;
          outcome.pole = i + 1;
          return outcome;
        }
    }
    // Gamma strengths through the multi-level amplitude matrix.
    Matrix M(n);
    std::vector<double> F(n), v(n);
    for (int i = 0; i < n; ++i) F[i] = std::pow(Er[i] - t_.Ef, order);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j)
        M(i + 1, j + 1) = std::sqrt(g2[j] * F[i] / F[j]) / (El[j] - Er[i]);
      v[i] = sigma[i] * std::sqrt(std::fabs(from.G[i]) / w[i]) / Sh[i];
    }
    double det = 0;
    if (MatrixInvert(M, n, det) != NumStatus::Ok) return fault();
    for (int i = 0; i < n; ++i) {
      double u = 0;
      for (int j = 0; j < n; ++j) u += M(i + 1, j + 1) * v[j];
      to.E[i] = El[i];
      to.W[i] = g2[i];
      to.G[i] = sign(u) * u * u / F[i];
      if (!finite(to.E[i]) || !finite(to.W[i]) || !finite(to.G[i])) return fault(i + 1);
    }
    return outcome;
  }

  // Formal -> observed: solve E_r = E_lambda - S(E_r) gamma^2 / D for every pole. Substituting
  // E_r back into the right-hand side converges only while S-dot gamma^2 / D < 1; a broad pole
  // (a formal width of a few MeV at a = 5 fm) makes that map swing between two values for ever.
  // A Newton step on f(E_r) = E_r - E_lambda + S(E_r) gamma^2 / D, whose slope 1 + S-dot gamma^2
  // / D is at hand, has the same root and reaches it for broad poles too.
  std::vector<double> previousS(n);
  for (int i = 0; i < n; ++i) {
    sigma[i] = sign(from.G[i]);
    El[i] = from.E[i];
    g2[i] = from.W[i];
    Er[i] = El[i];
    if (g2[i] < 0) {
      outcome.status = ModelStatus::WidthTooLarge;
      outcome.pole = i + 1;
      return outcome;
    }
    if (!factorsAt(i, Er[i])) return fault(i + 1);
  }
  bool converged = false;
  int stuck = 0;
  for (int pass = 0; pass < kMaxLinkPasses && !converged; ++pass) {
    for (int i = 0; i < n; ++i) {
      const double D = 1 - Sh[i] * sums[i];
      const double f = Er[i] - El[i] + Sh[i] * g2[i] / D;
      const double slope = 1 + Sdot[i] * g2[i] / D;
      Er[i] -= slope > 0 ? f / slope : f;
      if (!finite(Er[i])) return fault(i + 1);
    }
    previousSums = sums;
    previousS = Sh;
    couplingSums(sums);
    for (int i = 0; i < n; ++i)
      if (!factorsAt(i, Er[i])) return fault(i + 1);
    converged = true;
    for (int i = 0; i < n; ++i) {
      const bool sumMoved =
          sums[i] != 0 && relativeChange(previousSums[i], sums[i]) >= kLinkTolerance;
      const bool shiftMoved = relativeChange(previousS[i], Sh[i]) >= kLinkTolerance;
      if (sumMoved || shiftMoved) {
        converged = false;
        stuck = i + 1;
        break;
      }
    }
  }
  if (!converged) {
    outcome.status = ModelStatus::NoConvergence;
    outcome.pole = stuck;
    return outcome;
  }
  // Observed reduced widths, then the gamma widths that the observed -> formal step maps back
  // to the given strengths: v = M u with u_i = sgn(g_i) sqrt(|g_i| F_i).
  std::vector<double> F(n);
  for (int i = 0; i < n; ++i) {
    const double D = 1 - Sh[i] * sums[i];
    w[i] = g2[i] / (D * D + Sdot[i] * g2[i]);
    F[i] = std::pow(Er[i] - t_.Ef, order);
  }
  for (int i = 0; i < n; ++i) {
    double vi = 0;
    for (int j = 0; j < n; ++j) {
      const double uj = sign(from.G[j]) * std::sqrt(std::fabs(from.G[j]) * F[j]);
      vi += std::sqrt(g2[j] * F[i] / F[j]) / (El[j] - Er[i]) * uj;
    }
    // v_i = sigma_i sqrt(|Gamma_gamma,i| / w_i) / S_i, with S_i usually negative below the barrier.
    const double amplitude = vi * Sh[i];
    to.E[i] = Er[i];
    to.W[i] = w[i];
    to.G[i] = sign(amplitude) * amplitude * amplitude * w[i];
    if (!finite(to.E[i]) || !finite(to.W[i]) || !finite(to.G[i])) return fault(i + 1);
  }
  return outcome;
}

bool Model::sfactor(int i, const PoleSet &formal, double C, bool wantS, SPoint &out) const {
  out = SPoint{};
  if (i < 0 || i >= static_cast<int>(table_.size())) return false;
  const EnergyRow &row = table_[i];
  const double E = row.E;
  const double S = row.c.S, P = row.c.P;
  const double order = 2 * t_.L + 1;
  double R = 0, A = 0;
  for (int p = 0; p < formal.size(); ++p) {
    const double d = formal.E[p] - E;
    // At the formal pole energy R is infinite: no number to give.
    if (d == 0 || formal.W[p] < 0) return false;
    R += formal.W[p] / d;
    const double q = std::fabs(formal.G[p]) * std::pow(E - t_.Ef, order);
    A += std::sqrt(formal.W[p]) * sign(formal.G[p]) * std::sqrt(q) / d;
  }
  const double denominator = 1 - S * R;
  // The resonant phase is the argument of 1 / (1 - (S - iP) R), whose modulus is the internal
  // amplitude's denominator below: it passes continuously through 90 degrees at the resonance
  // energy (where 1 - S R vanishes, delta = phi + 90 degrees) instead of jumping by 180 degrees
  // there, which would flip the sign of the external amplitude against the internal one. Its
  // jump of 180 degrees at a formal pole energy goes with the sign change of A there, so the
  // S-factor stays continuous.
  //
  // The external amplitude needs cos delta and sin delta, formed by angle addition from
  // (1 - S R, P R) / |...| and (cos phi, sin phi), never from the angle itself: far below the
  // barrier P R and phi are of the order of exp(-2 pi eta) (1E-35 at 5 keV for p + 12C), and
  // where 1 - S R < 0 the angle is pi plus that phase, which a double cannot hold. sin delta
  // multiplies Y, the overlap with the irregular function G ~ exp(pi eta), and carries the
  // whole external amplitude.
  const double modulus = std::hypot(denominator, P * R);
  if (!(modulus > 0)) return false;
  const double cosResonant = denominator / modulus, sinResonant = P * R / modulus;
  const double cosDelta = row.c.cosPhi * cosResonant - row.c.sinPhi * sinResonant;
  const double sinDelta = row.c.sinPhi * cosResonant + row.c.cosPhi * sinResonant;
  // The phase shift shown is taken modulo 180 degrees within +-90 of phi, as the principal
  // value of atan(P R / (1 - S R)); at the resonance energy it is phi + 90 degrees.
  const double shown = denominator == 0 ? row.c.phi + (P * R < 0 ? -kPi / 2 : kPi / 2)
                                        : row.c.phi + std::atan(P * R / denominator);
  out.deltaDeg = shown * 180.0 / kPi;
  if (wantS) {
    // Both amplitudes are of the order of exp(-pi eta) and K of exp(2 pi eta): each amplitude
    // is scaled by exp(pi eta) before squaring, so that K never overflows before the product.
    const double eta = q_.Ceta / std::sqrt(std::fabs(E));
    const double scale = std::exp(kTwoPi * eta / 2);
    const double Uint = scale * A * std::sqrt(2 * P) / modulus;
    double Uext = 0;
    if (C != 0 && external_) {
      const double theta = C * bound_.T;
      Uext = scale * (row.X * cosDelta + row.Y * sinDelta) * theta /
             std::sqrt(1 + bound_.J * theta * theta);
    }
    // K = pi (2Ji+1) Kh E exp(2 pi eta) / (100 E gI): the energy cancels.
    const double K = spinFactorK();
    out.Sint = K * Uint * Uint;
    out.Sext = K * Uext * Uext;
    out.S = K * (Uint + Uext) * (Uint + Uext);
  }
  return finite(out.S) && finite(out.Sint) && finite(out.Sext) && finite(out.deltaDeg);
}

FacasResult facas(const Model &model, const PoleSet &formal, double C,
                  const std::vector<double> &Sexp, const std::vector<double> &dS,
                  const std::vector<bool> &removed, bool logMode, bool wantS) {
  FacasResult r;
  const int N = static_cast<int>(model.table().size());
  r.points.resize(N);
  if (N == 0) return r;
  const bool withData = !Sexp.empty();
  double chi2 = 0;
  for (int i = 0; i < N; ++i) {
    if (!model.sfactor(i, formal, C, wantS, r.points[i])) {
      r.status = ModelStatus::Fault;
      return r;
    }
    if (!withData || removed[i]) continue;
    ++r.counted;
    if (dS[i] > 0) {
      const double Sth = r.points[i].S;
      double t = 0;
      if (logMode) {
        if (!(Sth > 0) || !(Sexp[i] > 0)) {
          r.status = ModelStatus::Fault;
          return r;
        }
        t = (std::log(Sth) - std::log(Sexp[i])) * Sexp[i] / dS[i];
      } else {
        t = (Sth - Sexp[i]) / dS[i];
      }
      chi2 += t * t;
    }
  }
  if (withData) {
    if (r.counted == 0) {
      r.status = ModelStatus::Fault;
      return r;
    }
    r.chi2 = chi2 / r.counted;
  }
  return r;
}

} // namespace tarvena::rmatrix
