// Whittaker function W_{kappa,mu}(z) for closed channels, from its Laplace-type integral
//   W = z^(mu+1/2) e^(-z/2) / Gamma(a) * Int_0^inf e^(-z t) t^(a-1) (1+t)^(c-a-1) dt,
// a = mu - kappa + 1/2, c = 2 mu + 1 (the integral representation of the confluent
// hypergeometric function U(a, c, z): Abramowitz & Stegun, Handbook of Mathematical Functions
// (1964), 13.2.5 and 13.1.33), by 24-point Gauss-Laguerre quadrature (A&S 25.4.45) with the
// nodes stretched so that the last one sits where the integrand has died away; dW/dz from the
// relation z W' = (kappa - z/2) W - (mu + kappa - 1/2)(mu - kappa + 1/2) W_{kappa-1}, which
// follows from U'(a, c, z) = -a U(a + 1, c + 1, z) (A&S 13.4.21). The Gamma function by its
// Chebyshev expansion on [1, 2], Gamma(1 + t) = sum' c_k T_k(2t - 1), summed by Clenshaw's
// recurrence (C.W. Clenshaw, Math. Tables Aids Comput. 9 (1955) 118; the 20 coefficients below
// agree with mpmath to 1E-14 over the interval, tests/data/numerics/gamma_reference.txt), with
// Gamma(x + 1) = x Gamma(x) to the rest of the positive axis and Gamma(x) ~ 1/(x (1 + gamma_E x))
// below 1E-6 (A&S 6.1.34).
#include "numerics/laguerre.h"
#include "numerics/phystm.h"

#include <array>
#include <cmath>
#include <limits>

namespace tarvena {

namespace {

// Chebyshev coefficients of Gamma(1+t), 0 <= t <= 1, in T_k(2t - 1); C[1] is the doubled constant.
constexpr std::array<double, 21> GammaChebyshev = {0.0,
                                                   1.883571195591,
                                                   0.004415381324841,
                                                   0.056850436815994,
                                                   -0.0042198353964186,
                                                   0.0013268081812125,
                                                   -0.00018930245297989,
                                                   3.6069253274412E-05,
                                                   -6.0567619044609E-06,
                                                   1.0558295463023E-06,
                                                   -1.8119673655426E-07,
                                                   3.117724964715E-08,
                                                   -5.35421963902E-09,
                                                   9.1932755199E-10,
                                                   -1.5779412803E-10,
                                                   2.707980623E-11,
                                                   -4.64681865E-12,
                                                   7.9733502E-13,
                                                   -1.3680782E-13,
                                                   2.347319E-14,
                                                   -4.02743E-15};

constexpr double EulerGamma = 0.57721566490153;

// Gamma(1+t) for 0 <= t <= 1 by Clenshaw's recurrence.
double gammaOnePlus(double t) {
  const double twoY = 4.0 * t - 2.0;
  double bNext2 = 0.0; // b_{k+2}
  double bNext1 = 0.0; // b_{k+1}
  double b3 = 0.0;
  for (int k = 20; k >= 1; --k) {
    const double bk = GammaChebyshev[static_cast<std::size_t>(k)] + twoY * bNext1 - bNext2;
    if (k == 3) b3 = bk;
    bNext2 = bNext1;
    bNext1 = bk;
  }
  return (bNext1 - b3) / 2.0;
}

// Integrand factor g(t) = t^(a-1) (1+t)^(c-a-1), through logarithms so that large exponents
// of a wide node range do not overflow in an intermediate power.
double laplaceIntegrand(double t, double a, double c) {
  return std::exp((a - 1.0) * std::log(t) + (c - a - 1.0) * std::log1p(t));
}

// Stretch factor s >= 1: the node at which the integrand has fallen below 1E-10 of its first
// value is moved out to the last node.
double rangeScale(double a, double c, double z) {
  const double q0 = std::exp(-LaguerreX[0]) * laplaceIntegrand(LaguerreX[0] / z, a, c);
  int last = kLaguerreNodes - 1;
  for (int i = 1; i < kLaguerreNodes; ++i) {
    const double x = LaguerreX[static_cast<std::size_t>(i)];
    const double qi = std::exp(-x) * laplaceIntegrand(x / z, a, c);
    if (qi / q0 < 1e-10) {
      last = i;
      break;
    }
  }
  return LaguerreX[kLaguerreNodes - 1] / LaguerreX[static_cast<std::size_t>(last)];
}

} // namespace

std::optional<double> GammaFn(double x) {
  if (!(x > 0.0) || !std::isfinite(x)) return std::nullopt;
  if (x <= 1e-6) return 1.0 / (x * (1.0 + EulerGamma * x));
  if (x == 2.0) return 1.0;
  const double u = x - 1.0;
  if (u <= 1.0 && u >= 0.0) return gammaOnePlus(u);
  if (u < 0.0) {
    // Gamma(1+u) = Gamma(1+t) / [t (t-1) ... (t-n+1)] with t = u + n in [0, 1].
    const int n = static_cast<int>(std::fabs(u)) + 1;
    const double t = u + n;
    double divisor = 1.0;
    for (int i = 0; i < n; ++i) divisor *= t - i;
    return gammaOnePlus(t) / divisor;
  }
  if (u > 171.0) return std::nullopt; // Gamma(172) is beyond the double range
  const int n = static_cast<int>(u);
  const double t = u - n;
  double product = gammaOnePlus(t);
  for (int i = 1; i <= n; ++i) product *= i + t;
  if (!std::isfinite(product)) return std::nullopt;
  return product;
}

NumStatus WhittakerW(double kappa, double mu, double z, double &W, double &dW) {
  W = 0.0;
  dW = 0.0;
  if (!(z > 0.0) || !std::isfinite(z) || !std::isfinite(kappa) || !std::isfinite(mu))
    return NumStatus::BadArguments;
  const double a = mu - kappa + 0.5;
  const double c = 2.0 * mu + 1.0;
  if (!(a > 0.0)) return NumStatus::BadArguments; // the integral diverges at t = 0
  const std::optional<double> gammaA = GammaFn(a);
  const std::optional<double> gammaA1 = GammaFn(a + 1.0);
  if (!gammaA || !gammaA1) return NumStatus::Overflow;

  const double s = rangeScale(a, c, z);
  double sum1 = 0.0; // quadrature of W_{kappa,mu}
  double sum2 = 0.0; // quadrature of W_{kappa-1,mu}: integrand times t/(1+t)
  for (int i = 0; i < kLaguerreNodes; ++i) {
    const double x = LaguerreX[static_cast<std::size_t>(i)];
    const double t = x / (z * s);
    const double term =
        LaguerreW[static_cast<std::size_t>(i)] * std::exp(-x / s) * laplaceIntegrand(t, a, c);
    sum1 += term;
    sum2 += term * t / (1.0 + t);
  }
  const double prefactor = std::pow(z, mu - 0.5) * std::exp(-z / 2.0) / s;
  const double w = prefactor * sum1 / *gammaA;
  const double wBelow = prefactor * sum2 / *gammaA1; // W_{kappa-1,mu}(z)
  const double dw = ((kappa - z / 2.0) * w - (mu + kappa - 0.5) * (mu - kappa + 0.5) * wBelow) / z;
  if (!std::isfinite(w) || !std::isfinite(dw)) return NumStatus::Overflow;
  W = w;
  dW = dw;
  return NumStatus::Ok;
}

} // namespace tarvena
