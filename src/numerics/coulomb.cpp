// Coulomb wave functions F_L, G_L and their rho-derivatives for open channels by Steed's method:
// CF1 gives F'/F at the top angular momentum, downward recurrence brings it to Lmin, CF2 gives
// (G' + iF')/(G + iF), and the Wronskian F'G - FG' = 1 fixes the normalisation. Below the
// turning point, where CF2 converges badly and G grows steeply inward, G and G' are found at the
// turning point and carried inward to rho by fourth-order Runge-Kutta on the Coulomb equation
// u'' = (L(L+1)/r^2 + 2 eta/r - 1) u.
#include <array>
#include <climits>
#include <cmath>
#include <vector>

#include "numerics/phystm.h"

namespace tarvena {

namespace {

constexpr double kAccuracy = 1e-7;        // relative accuracy goal of the continued fractions
constexpr double kCf1MaxOrder = 20000.0;  // CF1 gives up beyond this order
constexpr double kCf2MaxOrder = 46000.0;  // CF2 gives up beyond this order
constexpr double kOverflowLimit = 1e300;  // |G'| bound of the inward integration
constexpr double kNeutralEta = 1e-6;      // below this |eta| the functions are Riccati-Bessel
constexpr int kDefaultPace = 100;         // inward Runge-Kutta steps near the turning point
constexpr double kSmallStep = 0.01;       // step in rho far inside the turning point

std::size_t Index(int L) { return static_cast<std::size_t>(L) + 1; }

struct CoulombArrays {
  std::span<double> FC, FCP, GC, GCP;
};

// CF1: f'/f of the regular solution at angular momentum lTop, evaluated at r. Returns the sign
// carrier f (+-1) in `f` and f * (F'/F) in `fp`. r is nudged when the fraction's first
// denominator vanishes, and stays nudged for the rest of the call.
bool RegularLogDerivative(double &r, double eta, int lTop, double &f, double &fp) {
  double pl = lTop + 1.0;
  double etar = eta * r;
  while (pl * pl + pl + etar == 0.0) {
    r *= 1.0000001;
    etar = eta * r;
  }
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
  } while (std::fabs(del / fp) >= kAccuracy);
  fp *= f;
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
    if (pl > kCf2MaxOrder) return false;
  } while (std::fabs(dp) + std::fabs(dq) >= (std::fabs(p) + std::fabs(q)) * kAccuracy);
  p /= r;
  q /= r;
  return std::isfinite(p) && std::isfinite(q) && q != 0.0;
}

// Carries G, G' at angular momentum L inward from rStart (the turning point) to rho by
// fourth-order Runge-Kutta-Nystrom steps on u'' = (L(L+1)/r^2 + 2 eta/r - 1) u. Fine steps of 0.01
// far inside the turning point, 100 steps otherwise.
bool IntegrateIrregularInward(double rStart, double rho, double eta, int L, double &g,
                              double &gp) {
  const double fineSteps = (rStart - rho) / kSmallStep;
  if (rho < 0.2 * rStart && !(fineSteps < INT_MAX - 1.0)) return false;  // turning point out of reach
  const int pace = rho < 0.2 * rStart ? static_cast<int>(fineSteps) : kDefaultPace;
  const double h = (rho - rStart) / (pace + 1);
  const double h2 = h / 2.0;
  const double etah = eta * h;
  const double h2ll = h2 * L * (L + 1.0);
  double r = rStart;
  double s = (etah + h2ll / r) / r - h2;
  for (int step = 0; step <= pace; ++step) {
    const double rMid = r + h2;
    const double sMid = (etah + h2ll / rMid) / rMid - h2;
    const double k1 = h2 * gp;
    const double m1 = s * g;
    const double k2 = h2 * (gp + m1);
    const double m2 = sMid * (g + k1);
    const double k3 = h * (gp + m2);
    const double m3 = 2.0 * sMid * (g + k2);
    const double k4 = h2 * (gp + m3);
    const double rNext = r + h;
    s = (etah + h2ll / rNext) / rNext - h2;
    const double m4 = s * (g + k3);
    g += (k1 + 2.0 * k2 + k3 + k4) / 3.0;
    gp += (m1 + 2.0 * m2 + m3 + m4) / 3.0;
    r = rNext;
    if (!(std::fabs(gp) <= kOverflowLimit)) return false;
  }
  return std::isfinite(g);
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
  const bool inside = std::fabs(eta) >= kNeutralEta && rho < turningPoint;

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
    if (!IntegrateIrregularInward(r, rho, eta, Lmin, g, gp)) return Fail(NumStatus::Overflow, Lmin, Lmax, out);
    f = fAtRho;
    fp = fpAtRho;
    w = 1.0 / (fp * g - f * gp);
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
