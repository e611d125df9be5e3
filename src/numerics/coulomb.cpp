// Coulomb wave functions F_L, G_L and their rho-derivatives for open channels by Steed's method:
// CF1 gives F'/F at the top angular momentum, downward recurrence brings it to Lmin, CF2 gives
// (G' + iF')/(G + iF), and the Wronskian F'G - FG' = 1 fixes the normalisation. Below the
// turning point, where CF2 converges badly and G grows steeply inward, G and G' are found at the
// turning point and carried inward to rho by Taylor series of the Coulomb equation
// r^2 u'' = (L(L+1) + 2 eta r - r^2) u.
// Steed's method: A.R. Barnett, D.H. Feng, J.W. Steed, L.J.B. Goldfarb, Comput. Phys. Commun. 8
// (1974) 377; A.R. Barnett, Comput. Phys. Commun. 27 (1982) 147 (the continued fractions CF1 and
// CF2 and their stopping rules); I.J. Thompson, A.R. Barnett, J. Comput. Phys. 64 (1986) 490
// (Lentz's evaluation of the fractions). Recurrences in L: Abramowitz & Stegun, Handbook of
// Mathematical Functions (1964), 14.2.1-14.2.3.
#include "numerics/phystm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tarvena {

namespace {

// Stopping rules of the continued fractions: the last term relative to the sum, well below the
// 1E-7 goal. CF2 needs a number of terms that grows like 1/sqrt(rho) at small rho; at rho below
// about 1E-6 (turning points that small occur only for L = 0 and |eta| < 1E-6) it reaches its
// order limit before 1E-10, and is then accepted if its last term is below 1E-7.
constexpr double kCf1Accuracy = 1e-10;
constexpr double kCf2Accuracy = 1e-10;
constexpr double kCf2LastResortAccuracy = 1e-7;
constexpr double kCf1MaxOrder = 20000.0; // CF1 gives up beyond this order
constexpr double kCf2MaxOrder = 46000.0; // CF2 gives up beyond this order
constexpr double kOverflowLimit = 1e300; // |G'| bound of the inward integration
// Inward Taylor steps: at most this fraction of the radius the step starts from (the series
// about r0 converges within r0, the distance to the singular point r = 0, and the terms fall off
// at least like the fraction), and at most kStepGrowth e-folds of the WKB growth sqrt(q) h, which
// keeps the number of terms near the peak of the series small.
constexpr double kStepFraction = 0.5;
constexpr double kStepGrowth = 8.0;
constexpr double kSeriesAccuracy = 1e-16; // last two terms relative to the sum
constexpr int kMaxTerms = 400;            // a series that needs more is reported as not converged

std::size_t index(int L) {
  return static_cast<std::size_t>(L) + 1;
}

struct CoulombArrays {
  std::span<double> FC, FCP, GC, GCP;
};

// CF1: f'/f of the regular solution at angular momentum lTop, evaluated at r. Returns the sign
// carrier f (+-1) in `f` and f * (F'/F) in `fp`. The first denominator of the fraction,
// (L+1)(L+2) + eta r, vanishes at some points of attractive fields (eta = -1, r = 20, L = 3). The
// fraction is then started at the next L up and brought down by the exact recurrence. Nudging r
// instead would shift every returned value by the nudge times its slope.
bool regularLogDerivative(double r, double eta, int lTop, double &f, double &fp) {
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
void recurRegularDown(double r, double eta, int lMin, int lTop, const CoulombArrays &out, double &f,
                      double &fp) {
  if (lTop <= lMin) return;
  out.FC[index(lTop)] = f;
  out.FCP[index(lTop)] = fp;
  for (int L = lTop; L >= lMin + 1; --L) {
    const double pl = L;
    const double ladderR = eta / pl + pl / r;
    const double ladderS = std::sqrt(eta * eta + pl * pl) / pl;
    out.GC[index(L)] = ladderR;
    out.GCP[index(L)] = ladderS;
    const double fBelow = (ladderR * out.FC[index(L)] + out.FCP[index(L)]) / ladderS;
    out.FC[index(L - 1)] = fBelow;
    out.FCP[index(L - 1)] = ladderR * fBelow - ladderS * out.FC[index(L)];
  }
  f = out.FC[index(lMin)];
  fp = out.FCP[index(lMin)];
}

// CF2: p + iq = (G' + iF')/(G + iF) at angular momentum L, evaluated at r.
bool outgoingLogDerivative(double r, double eta, int L, double &p, double &q) {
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
// rho. Inside the turning point q(r) = L(L+1)/r^2 + 2 eta/r - 1 is positive and decreasing, and G
// grows like exp(integral of sqrt(q)) inward, by up to hundreds of e-folds for large eta.
// Low-order integrators need steps of a small fraction of r there to hold 1E-7 (their error
// terms grow with powers of 2 sqrt(q) h, the rate at which the other solution F dies away).
// Instead each step sums the Taylor series of u about r0 to full precision. With r = r0 + t and
// u = sum a_n t^n, the equation gives
//   r0^2 (n+1)(n+2) a_{n+2} = (L(L+1) + 2 eta r0 - r0^2 - n(n-1)) a_n + 2 (eta - r0) a_{n-1}
//                             - a_{n-2} - 2 r0 n(n+1) a_{n+1}.
// The terms b_n = a_n t^n are summed at t = -h, so sigma = t/r0 enters instead of t. Going inward
// G is the growing solution: the series terms of a growing exponential have one sign, so there
// is no cancellation, and whatever of F the rounding mixes in shrinks relative to G step by step.
enum class InwardResult { Ok, Overflow, NotConverged };

// 1/((n+1)(n+2)), the divisor of the recurrence.
const std::array<double, kMaxTerms> kInverseTermDivisor = [] {
  std::array<double, kMaxTerms> t{};
  for (int n = 0; n < kMaxTerms; ++n)
    t[static_cast<std::size_t>(n)] = 1.0 / ((n + 1.0) * (n + 2.0));
  return t;
}();

// Entry: G, G' at rStart. Exit: G, G' at rho.
InwardResult carryIrregularInward(double rStart, double rho, double eta, int L, double &g,
                                  double &gp) {
  const double ll = L * (L + 1.0);
  auto q = [ll, eta](double r) { return (ll / r + 2.0 * eta) / r - 1.0; };
  double r0 = rStart;
  while (r0 > rho) {
    double h = kStepFraction * r0;
    // q decreases outward below the turning point, so its value at r0 - h bounds the step's growth.
    const double growth = std::sqrt(std::max(q(r0 - h), 0.0)) * h;
    if (growth > kStepGrowth) h *= kStepGrowth / growth;
    const bool last = r0 - h <= rho;
    if (last) h = r0 - rho;
    const double sigma = -h / r0;
    const double s2 = sigma * sigma;
    const double cN = s2 * (ll + (2.0 * eta - r0) * r0);         // of b_n, less s2 n(n-1)
    const double cN1 = s2 * sigma * r0 * (2.0 * eta - 2.0 * r0); // of b_{n-1}
    const double cN2 = -s2 * s2 * r0 * r0;                       // of b_{n-2}
    const double cP = -2.0 * sigma;                              // of n(n+1) b_{n+1}
    double b2 = 0.0, b1 = 0.0, b0 = g, bp = -h * gp;             // b_{n-2}, b_{n-1}, b_n, b_{n+1}
    double u = b0 + bp;                                          // sum of b_n: u(r0 - h)
    double du = bp;                                              // sum of n b_n: -h u'(r0 - h)
    for (int n = 0;; ++n) {
      if (n >= kMaxTerms) return InwardResult::NotConverged;
      const double dn = n;
      const double bNew =
          ((cN - s2 * dn * (dn - 1.0)) * b0 + cN1 * b1 + cN2 * b2 + cP * dn * (dn + 1.0) * bp) *
          kInverseTermDivisor[static_cast<std::size_t>(n)];
      b2 = b1;
      b1 = b0;
      b0 = bp;
      bp = bNew;
      u += bp;
      du += (dn + 2.0) * bp;
      if (n > 2 && std::fabs(bp) + std::fabs(b0) <= kSeriesAccuracy * std::fabs(u)) break;
    }
    g = u;
    gp = -du / h;
    r0 = last ? rho : r0 - h;
    if (!(std::fabs(g) <= kOverflowLimit && std::fabs(gp) <= kOverflowLimit))
      return InwardResult::Overflow;
  }
  return InwardResult::Ok;
}

// Upward recurrence of G, G' from Lmin to Lmax with the ladder coefficients left by
// recurRegularDown, and normalisation of the stored F, F' by w.
void storeNormalised(int lMin, int lMax, double w, double f, double fp, double g, double gp,
                     const CoulombArrays &out) {
  out.GC[index(lMin)] = g;
  out.GCP[index(lMin)] = gp;
  for (int L = lMin + 1; L <= lMax; ++L) {
    const double ladderR = out.GC[index(L)];
    const double ladderS = out.GCP[index(L)];
    const double gL = (out.GC[index(L - 1)] * ladderR - out.GCP[index(L - 1)]) / ladderS;
    out.GC[index(L)] = gL;
    out.GCP[index(L)] = out.GC[index(L - 1)] * ladderS - gL * ladderR;
    out.FC[index(L)] *= w;
    out.FCP[index(L)] *= w;
  }
  out.FC[index(lMin)] = w * f;
  out.FCP[index(lMin)] = w * fp;
}

NumStatus fail(NumStatus status, int lMin, int lMax, const CoulombArrays &out) {
  for (int L = lMin; L <= lMax; ++L) {
    out.FC[index(L)] = 0.0;
    out.FCP[index(L)] = 0.0;
    out.GC[index(L)] = 0.0;
    out.GCP[index(L)] = 0.0;
  }
  return status;
}

bool argumentsValid(double rho, double eta, int lMin, int lMax, const CoulombArrays &out) {
  if (!(rho > 0.0) || !std::isfinite(rho) || !std::isfinite(eta)) return false;
  if (lMin < 0 || lMin > lMax || lMax > 100000) return false;
  const std::size_t need = index(lMax) + 1;
  return out.FC.size() >= need && out.FCP.size() >= need && out.GC.size() >= need &&
         out.GCP.size() >= need;
}

} // namespace

NumStatus CoulombFG(double rho, double eta, int Lmin, int Lmax, std::span<double> FC,
                    std::span<double> FCP, std::span<double> GC, std::span<double> GCP) {
  const CoulombArrays out{FC, FCP, GC, GCP};
  if (!argumentsValid(rho, eta, Lmin, Lmax, out)) return NumStatus::BadArguments;

  const double turningPoint = eta + std::sqrt(eta * eta + Lmin * (Lmin + 1.0));
  // Below the turning point (including the centrifugal one sqrt(L(L+1)) of a neutral channel) CF2
  // converges slowly or not at all, so G is found at the turning point and carried inward.
  const bool inside = rho < turningPoint;

  double r = rho;
  double f = 0.0;
  double fp = 0.0;
  if (!regularLogDerivative(r, eta, Lmax, f, fp))
    return fail(NumStatus::NotConverged, Lmin, Lmax, out);
  recurRegularDown(r, eta, Lmin, Lmax, out, f, fp);

  // Unnormalised F, F' at rho; inside the turning point the matching is done at the turning point.
  const double fAtRho = f;
  const double fpAtRho = fp;
  if (inside) {
    r = turningPoint;
    if (!regularLogDerivative(r, eta, Lmin, f, fp))
      return fail(NumStatus::NotConverged, Lmin, Lmax, out);
  }

  double p = 0.0;
  double q = 0.0;
  if (!outgoingLogDerivative(r, eta, Lmin, p, q))
    return fail(NumStatus::NotConverged, Lmin, Lmax, out);
  double g = (fp - p * f) / q;
  double gp = p * g - q * f;
  double w = 1.0 / std::sqrt(fp * g - f * gp);
  if (!std::isfinite(w)) return fail(NumStatus::NotConverged, Lmin, Lmax, out);
  g *= w;
  gp *= w;

  if (inside) {
    // G, G' at the turning point, carried inward. G has no zero below the turning point.
    switch (carryIrregularInward(r, rho, eta, Lmin, g, gp)) {
      case InwardResult::Ok: break;
      case InwardResult::Overflow: return fail(NumStatus::Overflow, Lmin, Lmax, out);
      case InwardResult::NotConverged: return fail(NumStatus::NotConverged, Lmin, Lmax, out);
    }
    const double y = gp / g;
    // The Wronskian F'G - FG' = 1 at rho fixes F: W = 1/(G (f' - f G'/G)). Below the turning point
    // f'/f > 0 > G'/G, so there is no cancellation.
    f = fAtRho;
    fp = fpAtRho;
    w = 1.0 / (g * (fp - f * y));
    if (!std::isfinite(w)) return fail(NumStatus::Overflow, Lmin, Lmax, out);
  }
  storeNormalised(Lmin, Lmax, w, f, fp, g, gp, out);
  return NumStatus::Ok;
}

CoulombValues CoulombAt(double rho, double eta, int L) {
  CoulombValues v;
  // With Lmin = Lmax = L only element L+1 is touched; a small local buffer serves the usual
  // angular momenta without allocating.
  constexpr int kLocal = 32;
  if (L < 0 || L > kLocal - 2) {
    if (L >= 0 && L <= 100000) {
      std::vector<double> fc(index(L) + 1), fcp(index(L) + 1), gc(index(L) + 1), gcp(index(L) + 1);
      v.status = CoulombFG(rho, eta, L, L, fc, fcp, gc, gcp);
      v.F = fc[index(L)];
      v.Fp = fcp[index(L)];
      v.G = gc[index(L)];
      v.Gp = gcp[index(L)];
    }
    return v;
  }
  std::array<double, kLocal> fc{}, fcp{}, gc{}, gcp{};
  const std::size_t n = index(L) + 1;
  v.status = CoulombFG(rho, eta, L, L, std::span(fc).first(n), std::span(fcp).first(n),
                       std::span(gc).first(n), std::span(gcp).first(n));
  v.F = fc[index(L)];
  v.Fp = fcp[index(L)];
  v.G = gc[index(L)];
  v.Gp = gcp[index(L)];
  return v;
}

} // namespace tarvena
