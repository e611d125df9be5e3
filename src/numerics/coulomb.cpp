// Coulomb wave functions F_L, G_L and their rho-derivatives for open channels by Steed's method:
// CF1 gives F'/F at the top angular momentum, downward recurrence brings it to Lmin, CF2 gives
// (G' + iF')/(G + iF), and the Wronskian F'G - FG' = 1 fixes the normalisation. Below the
// turning point, where CF2 converges badly and G grows steeply inward, G and G' are found at the
// turning point and carried inward to rho. The carried quantities are G'/G and ln G, integrated
// with an adaptive Dormand-Prince 5(4) pair; the Coulomb equation is
// u'' = (L(L+1)/r^2 + 2 eta/r - 1) u.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "numerics/phystm.h"

namespace tarvena {

namespace {

// Stopping rules of the continued fractions: the last term relative to the sum, well below the
// 1E-7 goal. CF2 needs a number of terms that grows like 1/sqrt(rho) at small rho; at rho below
// about 1E-6 (turning points that small occur only for L = 0 and |eta| < 1E-6) it reaches its
// order limit before 1E-10, and is then accepted if its last term is below 1E-7.
constexpr double kCf1Accuracy = 1e-10;
constexpr double kCf2Accuracy = 1e-10;
constexpr double kCf2LastResortAccuracy = 1e-7;
constexpr double kCf1MaxOrder = 20000.0;  // CF1 gives up beyond this order
constexpr double kCf2MaxOrder = 46000.0;  // CF2 gives up beyond this order
constexpr double kOverflowLimit = 1e300;  // |G'| bound of the inward integration
constexpr double kInwardTolerance = 1e-8;  // local error bound per inward step (y relative, ln G)
constexpr int kMaxInwardSteps = 100000;     // the inward integration gives up beyond this

std::size_t Index(int L) { return static_cast<std::size_t>(L) + 1; }

struct CoulombArrays {
  std::span<double> FC, FCP, GC, GCP;
};

// CF1: f'/f of the regular solution at angular momentum lTop, evaluated at r. Returns the sign
// carrier f (+-1) in `f` and f * (F'/F) in `fp`. The first denominator of the fraction,
// (L+1)(L+2) + eta r, vanishes at some points of attractive fields (eta = -1, r = 20, L = 3). The
// fraction is then started at the next L up and brought down by the exact recurrence. Nudging r
// instead would shift every returned value by the nudge times its slope.
bool RegularLogDerivative(double r, double eta, int lTop, double &f, double &fp) {
  int lStart = lTop;
  while ((lStart + 1.0) * (lStart + 2.0) + eta * r == 0.0) ++lStart;
  double pl = lStart + 1.0;
  const double etar = eta * r;
  const double rho2 = r * r;
  const double plMax = pl + 0.5;
  const double eta2 = eta * eta;
  const double dk = 2.0 * etar;
  double del = 0.0;
  double d = 0.0;
  f = 1.0;
  fp = eta / pl + pl / r;
  double k1 = (pl * pl - pl + etar) * (2.0 * pl - 1.0);
  do {
    const double h = (pl * pl + eta2) * (1.0 - pl * pl) * rho2;
    k1 += dk + 6.0 * pl * pl;
    d = 1.0 / (d * h + k1);
    del *= d * k1 - 1.0;
    if (pl < plMax) del = -r * (pl * pl + eta2) * (pl + 1.0) * d / pl;
    pl += 1.0;
    fp += del;
    if (d < 0.0) f = -f;
    if (pl > kCf1MaxOrder) return false;
  } while (std::fabs(del / fp) >= kCf1Accuracy);
  fp *= f;
  for (int L = lStart; L > lTop; --L) {
    const double ladderR = eta / L + L / r;
    const double ladderS = std::sqrt(eta * eta + double(L) * L) / L;
    const double fBelow = (ladderR * f + fp) / ladderS;
    fp = ladderR * fBelow - ladderS * f;
    f = fBelow;
  }
  return std::isfinite(fp);
}

// Downward recurrence of the unnormalised F, F' from lTop to lMin at r. The ladder coefficients
// R_L = eta/L + L/r and S_L = sqrt(eta^2 + L^2)/L are left in GC(L+1), GCP(L+1) for the upward
// recurrence of G.
void RecurRegularDown(double r, double eta, int lMin, int lTop, const CoulombArrays &out,
                      double &f, double &fp) {
  if (lTop <= lMin) return;
  out.FC[Index(lTop)] = f;
  out.FCP[Index(lTop)] = fp;
  for (int L = lTop; L >= lMin + 1; --L) {
    const double pl = L;
    const double ladderR = eta / pl + pl / r;
    const double ladderS = std::sqrt(eta * eta + pl * pl) / pl;
    out.GC[Index(L)] = ladderR;
    out.GCP[Index(L)] = ladderS;
    const double fBelow = (ladderR * out.FC[Index(L)] + out.FCP[Index(L)]) / ladderS;
    out.FC[Index(L - 1)] = fBelow;
    out.FCP[Index(L - 1)] = ladderR * fBelow - ladderS * out.FC[Index(L)];
  }
  f = out.FC[Index(lMin)];
  fp = out.FCP[Index(lMin)];
}

// CF2: p + iq = (G' + iF')/(G + iF) at angular momentum L, evaluated at r.
bool OutgoingLogDerivative(double r, double eta, int L, double &p, double &q) {
  p = 0.0;
  q = r - eta;
  double pl = 0.0;
  double ar = -(eta * eta + L * (L + 1.0));
  double ai = eta;
  const double br = 2.0 * q;
  double bi = 2.0;
  const double wi = 2.0 * eta;
  double dr = br / (br * br + bi * bi);
  double di = -bi / (br * br + bi * bi);
  double dp = -(ar * di + ai * dr);
  double dq = ar * dr - ai * di;
  do {
    p += dp;
    q += dq;
    pl += 2.0;
    ar += pl;
    ai += wi;
    bi += 2.0;
    const double d = ar * dr - ai * di + br;
    di = ai * dr + ar * di + bi;
    const double t = 1.0 / (d * d + di * di);
    dr = t * d;
    di = -t * di;
    const double h = br * dr - bi * di - 1.0;
    const double k = bi * dr + br * di;
    const double tNext = dp * h - dq * k;
    dq = dp * k + dq * h;
    dp = tNext;
    if (pl > kCf2MaxOrder) {
      if (std::fabs(dp) + std::fabs(dq) >= (std::fabs(p) + std::fabs(q)) * kCf2LastResortAccuracy)
        return false;
      break;
    }
  } while (std::fabs(dp) + std::fabs(dq) >= (std::fabs(p) + std::fabs(q)) * kCf2Accuracy);
  p /= r;
  q /= r;
  return std::isfinite(p) && std::isfinite(q) && q != 0.0;
}

// Carries the irregular solution at angular momentum L inward from the turning point rStart to
// rho. Inside the turning point q(r) = L(L+1)/r^2 + 2 eta/r - 1 is positive and G grows like
// exp(integral of sqrt(q)) inward, by up to hundreds of e-folds for large eta. Stepping G itself
// would need steps much shorter than the local decay length 1/sqrt(q) to hold 1E-7 over that
// growth. Instead the logarithmic derivative y = G'/G is integrated. It obeys the Riccati
// equation y' = q - y^2, and it varies smoothly, on the scale of r (about -sqrt(q) deep inside).
// ln G is integrated alongside as S' = y. The Riccati equation is stable inward: a disturbance
// of y decays like exp(-2 integral of sqrt(q)), so an error in y does not build up.
//
// The integrator is the Dormand-Prince 5(4) embedded pair with local extrapolation and an
// adaptive step. The step is limited by the local error of y (relative to max(|y|, 1/r)) and of
// S (absolute, since an error in ln G is the relative error of G). Explicit steps also stay
// within the stability bound |2 y h| < 3.3, and the error estimate enforces that. So there are
// few steps near the turning point, where q is small, and more where G grows fast. Entry: y =
// G'/G at rStart. Exit: y at rho and logGrowth = ln(G(rho)/G(rStart)). logGrowthCap bounds
// logGrowth; beyond it G would leave the double range.
enum class InwardResult { Ok, Overflow, NotConverged };

InwardResult IntegrateIrregularInward(double rStart, double rho, double eta, int L,
                                      double logGrowthCap, double &y, double &logGrowth) {
  // Dormand-Prince 5(4): nodes, stage coefficients, fifth-order weights (b2 = b7 = 0) and the
  // differences e = b(5) - b(4) that estimate the local error.
  constexpr double c2 = 1.0 / 5, c3 = 3.0 / 10, c4 = 4.0 / 5, c5 = 8.0 / 9;
  constexpr double a21 = 1.0 / 5;
  constexpr double a31 = 3.0 / 40, a32 = 9.0 / 40;
  constexpr double a41 = 44.0 / 45, a42 = -56.0 / 15, a43 = 32.0 / 9;
  constexpr double a51 = 19372.0 / 6561, a52 = -25360.0 / 2187, a53 = 64448.0 / 6561,
                   a54 = -212.0 / 729;
  constexpr double a61 = 9017.0 / 3168, a62 = -355.0 / 33, a63 = 46732.0 / 5247, a64 = 49.0 / 176,
                   a65 = -5103.0 / 18656;
  constexpr double b1 = 35.0 / 384, b3 = 500.0 / 1113, b4 = 125.0 / 192, b5 = -2187.0 / 6784,
                   b6 = 11.0 / 84;
  constexpr double e1 = 71.0 / 57600, e3 = -71.0 / 16695, e4 = 71.0 / 1920,
                   e5 = -17253.0 / 339200, e6 = 22.0 / 525, e7 = -1.0 / 40;

  const double ll = L * (L + 1.0);
  const double twoEta = 2.0 * eta;
  auto riccati = [ll, twoEta](double r, double u) { return (ll / r + twoEta) / r - 1.0 - u * u; };

  // First step: the Airy length |q'(T)|^(-1/3) of the turning-point region, the natural scale on
  // which y changes there.
  const double slope = std::fabs(2.0 * (ll / rStart + eta)) / (rStart * rStart);
  double h = -std::min(rStart - rho, slope > 0.0 ? 0.5 / std::cbrt(slope) : rStart - rho);
  double r = rStart;
  double s = 0.0;
  double k1 = riccati(r, y);
  for (int step = 0; r > rho; ++step) {
    if (step > kMaxInwardSteps) return InwardResult::NotConverged;
    const bool last = r + h <= rho;
    if (last) h = rho - r;
    const double y1 = y;
    const double y2 = y + h * a21 * k1;
    const double k2 = riccati(r + c2 * h, y2);
    const double y3 = y + h * (a31 * k1 + a32 * k2);
    const double k3 = riccati(r + c3 * h, y3);
    const double y4 = y + h * (a41 * k1 + a42 * k2 + a43 * k3);
    const double k4 = riccati(r + c4 * h, y4);
    const double y5 = y + h * (a51 * k1 + a52 * k2 + a53 * k3 + a54 * k4);
    const double k5 = riccati(r + c5 * h, y5);
    const double y6 = y + h * (a61 * k1 + a62 * k2 + a63 * k3 + a64 * k4 + a65 * k5);
    const double rNext = last ? rho : r + h;
    const double k6 = riccati(rNext, y6);
    const double y7 = y + h * (b1 * k1 + b3 * k3 + b4 * k4 + b5 * k5 + b6 * k6);
    const double k7 = riccati(rNext, y7);
    // S' = y does not depend on S, so its stage slopes are the stage values of y.
    const double ds = h * (b1 * y1 + b3 * y3 + b4 * y4 + b5 * y5 + b6 * y6);
    const double errY = h * (e1 * k1 + e3 * k3 + e4 * k4 + e5 * k5 + e6 * k6 + e7 * k7);
    const double errS = h * (e1 * y1 + e3 * y3 + e4 * y4 + e5 * y5 + e6 * y6 + e7 * y7);
    const double err = std::max(std::fabs(errY) / (kInwardTolerance * std::max(std::fabs(y7), 1.0 / r)),
                                std::fabs(errS) / kInwardTolerance);
    if (err <= 1.0) {
      r = rNext;
      y = y7;
      s += ds;
      k1 = k7;
      if (s > logGrowthCap) return InwardResult::Overflow;
    } else if (!std::isfinite(err)) {
      h *= 0.2;
      continue;
    }
    // Step for an error of 0.8 of the tolerance; the fourth root (rather than the fifth) costs two
    // square roots instead of a power and only makes the controller slightly more cautious.
    h *= std::clamp(0.9 / std::sqrt(std::sqrt(err)), 0.2, 5.0);
  }
  logGrowth = s;
  return std::isfinite(y) ? InwardResult::Ok : InwardResult::NotConverged;
}

// Upward recurrence of G, G' from Lmin to Lmax with the ladder coefficients left by
// RecurRegularDown, and normalisation of the stored F, F' by w.
void StoreNormalised(int lMin, int lMax, double w, double f, double fp, double g, double gp,
                     const CoulombArrays &out) {
  out.GC[Index(lMin)] = g;
  out.GCP[Index(lMin)] = gp;
  for (int L = lMin + 1; L <= lMax; ++L) {
    const double ladderR = out.GC[Index(L)];
    const double ladderS = out.GCP[Index(L)];
    const double gL = (out.GC[Index(L - 1)] * ladderR - out.GCP[Index(L - 1)]) / ladderS;
    out.GC[Index(L)] = gL;
    out.GCP[Index(L)] = out.GC[Index(L - 1)] * ladderS - gL * ladderR;
    out.FC[Index(L)] *= w;
    out.FCP[Index(L)] *= w;
  }
  out.FC[Index(lMin)] = w * f;
  out.FCP[Index(lMin)] = w * fp;
}

NumStatus Fail(NumStatus status, int lMin, int lMax, const CoulombArrays &out) {
  for (int L = lMin; L <= lMax; ++L) {
    out.FC[Index(L)] = 0.0;
    out.FCP[Index(L)] = 0.0;
    out.GC[Index(L)] = 0.0;
    out.GCP[Index(L)] = 0.0;
  }
  return status;
}

bool ArgumentsValid(double rho, double eta, int lMin, int lMax, const CoulombArrays &out) {
  if (!(rho > 0.0) || !std::isfinite(rho) || !std::isfinite(eta)) return false;
  if (lMin < 0 || lMin > lMax || lMax > 100000) return false;
  const std::size_t need = Index(lMax) + 1;
  return out.FC.size() >= need && out.FCP.size() >= need && out.GC.size() >= need &&
         out.GCP.size() >= need;
}

}  // namespace

NumStatus CoulombFG(double rho, double eta, int Lmin, int Lmax, std::span<double> FC,
                    std::span<double> FCP, std::span<double> GC, std::span<double> GCP) {
  const CoulombArrays out{FC, FCP, GC, GCP};
  if (!ArgumentsValid(rho, eta, Lmin, Lmax, out)) return NumStatus::BadArguments;

  const double turningPoint = eta + std::sqrt(eta * eta + Lmin * (Lmin + 1.0));
  // Below the turning point (including the centrifugal one sqrt(L(L+1)) of a neutral channel) CF2
  // converges slowly or not at all, so G is found at the turning point and carried inward.
  const bool inside = rho < turningPoint;

  double r = rho;
  double f = 0.0;
  double fp = 0.0;
  if (!RegularLogDerivative(r, eta, Lmax, f, fp)) return Fail(NumStatus::NotConverged, Lmin, Lmax, out);
  RecurRegularDown(r, eta, Lmin, Lmax, out, f, fp);

  // Unnormalised F, F' at rho; inside the turning point the matching is done at the turning point.
  const double fAtRho = f;
  const double fpAtRho = fp;
  if (inside) {
    r = turningPoint;
    if (!RegularLogDerivative(r, eta, Lmin, f, fp)) return Fail(NumStatus::NotConverged, Lmin, Lmax, out);
  }

  double p = 0.0;
  double q = 0.0;
  if (!OutgoingLogDerivative(r, eta, Lmin, p, q)) return Fail(NumStatus::NotConverged, Lmin, Lmax, out);
  double g = (fp - p * f) / q;
  double gp = p * g - q * f;
  double w = 1.0 / std::sqrt(fp * g - f * gp);
  if (!std::isfinite(w)) return Fail(NumStatus::NotConverged, Lmin, Lmax, out);
  g *= w;
  gp *= w;

  if (inside) {
    // G'/G at the turning point, carried inward with ln G. G has no zero below the turning point.
    double y = gp / g;
    double logGrowth = 0.0;
    const double cap = std::log(kOverflowLimit) - std::log(std::fabs(g)) - std::log1p(std::fabs(y));
    switch (IntegrateIrregularInward(r, rho, eta, Lmin, cap, y, logGrowth)) {
      case InwardResult::Ok: break;
      case InwardResult::Overflow: return Fail(NumStatus::Overflow, Lmin, Lmax, out);
      case InwardResult::NotConverged: return Fail(NumStatus::NotConverged, Lmin, Lmax, out);
    }
    g *= std::exp(logGrowth);
    gp = y * g;
    if (!(std::fabs(gp) <= kOverflowLimit)) return Fail(NumStatus::Overflow, Lmin, Lmax, out);
    // The Wronskian F'G - FG' = 1 at rho fixes F: W = 1/(G (f' - f G'/G)). Below the turning point
    // f'/f > 0 > G'/G, so there is no cancellation.
    f = fAtRho;
    fp = fpAtRho;
    w = 1.0 / (g * (fp - f * y));
    if (!std::isfinite(w)) return Fail(NumStatus::Overflow, Lmin, Lmax, out);
  }
  StoreNormalised(Lmin, Lmax, w, f, fp, g, gp, out);
  return NumStatus::Ok;
}

CoulombValues CoulombAt(double rho, double eta, int L) {
  CoulombValues v;
  // With Lmin = Lmax = L only element L+1 is touched; a small local buffer serves the usual
  // angular momenta without allocating.
  constexpr int kLocal = 32;
  if (L < 0 || L > kLocal - 2) {
    if (L >= 0 && L <= 100000) {
      std::vector<double> fc(Index(L) + 1), fcp(Index(L) + 1), gc(Index(L) + 1), gcp(Index(L) + 1);
      v.status = CoulombFG(rho, eta, L, L, fc, fcp, gc, gcp);
      v.F = fc[Index(L)];
      v.Fp = fcp[Index(L)];
      v.G = gc[Index(L)];
      v.Gp = gcp[Index(L)];
    }
    return v;
  }
  std::array<double, kLocal> fc{}, fcp{}, gc{}, gcp{};
  const std::size_t n = Index(L) + 1;
  v.status = CoulombFG(rho, eta, L, L, std::span(fc).first(n), std::span(fcp).first(n),
                       std::span(gc).first(n), std::span(gcp).first(n));
  v.F = fc[Index(L)];
  v.Fp = fcp[Index(L)];
  v.G = gc[Index(L)];
  v.Gp = gcp[Index(L)];
  return v;
}

}  // namespace tarvena
