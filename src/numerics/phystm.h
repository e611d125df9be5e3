// phystm: the numerical routines shared by the rate, R-matrix and potential-model engines.
//
// Coulomb wave functions for open channels (Steed's continued fractions, inward Taylor series
// below the turning point), the Whittaker function for closed channels, the Gamma function,
// in-place Gauss-Jordan inversion, linear least squares by Householder QR, and the angular-momentum
// coupling coefficients (Clebsch-Gordan, 6-j) by Racah's formulas.
//
// Every routine is a pure function over caller-owned arrays: no state survives a call, so two
// callers (or two threads) never disturb each other. Failures are reported through the return
// value; the outputs still hold the documented values (zeros) in those cases.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace tarvena {

enum class NumStatus {
  Ok,
  BadArguments, // rho <= 0, z <= 0, Lmin > Lmax, Lmin < 0, arrays too short, size mismatch ...
  NotConverged, // a Coulomb continued fraction (CF1 or CF2) did not converge
  Overflow,     // the inward integration below the turning point exceeded 1E+300
  Singular      // zero pivot in a matrix inversion
};

// ---------------------------------------------------------------------------------------------
// Coulomb wave functions F_L(eta, rho), G_L(eta, rho) and their rho-derivatives.
//
// Coulomb arrays: the value for angular momentum L at index L+1 (index 1 holds L = 0); each span
// must have at least Lmax+2 elements. Only indices Lmin+1 ... Lmax+1 are written.
// On BadArguments nothing is written. On NotConverged or Overflow the four outputs for
// L = Lmin ... Lmax are set to zero.
NumStatus CoulombFG(double rho, double eta, int Lmin, int Lmax, std::span<double> FC,
                    std::span<double> FCP, std::span<double> GC, std::span<double> GCP);

// Convenience for a single angular momentum L: the four values and the status of the call.
struct CoulombValues {
  double F = 0.0;
  double Fp = 0.0; // dF/drho
  double G = 0.0;
  double Gp = 0.0; // dG/drho
  NumStatus status = NumStatus::BadArguments;
  bool ok() const { return status == NumStatus::Ok; }
};
CoulombValues CoulombAt(double rho, double eta, int L);

// Whittaker function W_{kappa,mu}(z) and dW/dz for z > 0 (closed channels: kappa = -eta,
// mu = L + 1/2, z = 2|k|r). Requires mu - kappa + 1/2 > 0 (the integral representation used
// here); otherwise BadArguments with W = dW = 0. Overflow (W = dW = 0) when Gamma(a + 1),
// a = mu - kappa + 1/2, or the result leaves the double range.
NumStatus WhittakerW(double kappa, double mu, double z, double &W, double &dW);

// Gamma function of a real argument x > 0; std::nullopt for x <= 0, x not finite, or Gamma(x)
// beyond the double range (x above about 171.6).
std::optional<double> GammaFn(double x);

// ---------------------------------------------------------------------------------------------
// Square matrix indexed (row, column) from 1 to n.
class Matrix {
 public:
  explicit Matrix(int n);
  int size() const;
  double &operator()(int i, int j);
  double operator()(int i, int j) const;

 private:
  int n_;
  std::vector<double> a_;
};

// Inverts the leading n x n block of A in place (Gauss-Jordan, partial pivoting) and sets det to
// the determinant of the input. n must satisfy 1 <= n <= A.size(), else BadArguments with A
// untouched and det = 0.
// After Singular: det = 0, and A is restored to the input matrix exactly as it was passed in
// (the partial elimination is discarded), so the caller may inspect or repair it.
NumStatus MatrixInvert(Matrix &A, int n, double &det);

// Linear least squares: the parameters c minimising chi^2 = sum_p ((y_p - sum_j X_pj c_j) / s_p)^2
// for a design matrix X (design[p][j]: basis function j at point p) and uncertainties s_p.
//
// Solved by Householder QR of the weighted design matrix with its columns scaled to unit length
// (Golub & Van Loan, Matrix Computations, 4th ed., sections 5.2-5.3), never through the normal
// equations, whose condition number is the square of the design matrix's: a polynomial of order
// 9 through 10 points on a line comes back as the line to rounding.
struct LeastSquaresResult {
  NumStatus status = NumStatus::BadArguments;
  std::vector<double> coefficients; // c_1 ... c_m as c[0 .. m-1]
  // (X^T W X)^-1, W = diag(1/s_p^2), row-major m x m: the covariance of the coefficients for the
  // given uncertainties (not rescaled by chi^2/nu).
  std::vector<double> covariance;
  double chiSquare = 0.0;
  int degreesOfFreedom = 0; // points - parameters
  bool ok() const { return status == NumStatus::Ok; }
  double covarianceAt(int i, int j) const; // i, j = 0 ... m-1
  double uncertainty(int j) const;         // sqrt(covariance(j, j))
};

// `sigma` empty: unit uncertainties. BadArguments for no points, no parameters, rows of unequal
// length, sizes that do not match, a zero or non-finite uncertainty, or a non-finite datum;
// Singular when the columns of X are linearly dependent to rounding (fewer points than
// parameters included). On failure every coefficient, covariance element and chi^2 is zero
// (m coefficients and m x m covariance elements when m is known, none otherwise).
LeastSquaresResult LinearLeastSquares(const std::vector<std::vector<double>> &design,
                                      std::span<const double> y,
                                      std::span<const double> sigma = {});

// Weighted least-squares polynomial y ~ c(1) + c(2) x + ... + c(m) x^(m-1), solved by
// LinearLeastSquares. Vectors indexed from 1 (element 0 unused): x, y, sigma need npoints+1
// elements, c needs m+1. BadArguments for npoints < 1, m < 1, spans too short or a zero
// uncertainty; Singular when fewer distinct abscissae than m or the powers are dependent to
// rounding. On any failure c(1..m) is set to zero (when c is long enough). `fit`, when given,
// receives the whole result (coefficients from index 0, covariance, chi^2).
NumStatus PolynomialFit(int npoints, int m, std::span<const double> x, std::span<const double> y,
                        std::span<const double> sigma, std::span<double> c,
                        LeastSquaresResult *fit = nullptr);

// ---------------------------------------------------------------------------------------------
// Angular momenta and projections doubled. Racah's closed formulas (A.R. Edmonds, Angular
// Momentum in Quantum Mechanics, Princeton 1957, eqs. 3.6.11 and 6.3.7) with factorials up to
// 170!, the largest in the double range: std::nullopt when a formula needs a larger one
// (doubled sums beyond about 340) or the value leaves the double range.
// <j1 m1 j2 m2 | J M>; exactly 0 when a selection rule is broken.
std::optional<double> ClebschGordan(int j1x2, int j2x2, int Jx2, int m1x2, int m2x2, int Mx2);
// {a b c; d e f}; exactly 0 when a triad breaks the triangle rule or has an odd doubled sum.
std::optional<double> SixJ(int a, int b, int c, int d, int e, int f);
// Delta(abc) = sqrt( ((a+b-c)/2)! ((a-b+c)/2)! ((-a+b+c)/2)! / ((a+b+c)/2 + 1)! ); 0 when the
// triad breaks the triangle rule or has an odd doubled sum.
std::optional<double> TriangleCoef(int a, int b, int c);

} // namespace tarvena
