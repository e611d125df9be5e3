// Levenberg-Marquardt fit of the observed pole parameters and C to the selected S-factor data.
#include "rmatrix/rmatrix_fit.h"

#include "numerics/phystm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gsl/gsl_blas.h>
#include <gsl/gsl_eigen.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_linalg.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <limits>
#include <memory>

namespace tarvena::rmatrix {

namespace {

// Convergence is judged in the units of the errors, so that parameters of 1E-7 MeV and of 1
// are treated alike: the fit has converged when the full Gauss-Newton step from the current
// point would lower the chi-square (the sum, not the mean) by less than kDecrementTolerance,
// i.e. when every parameter is within about 1E-4 of its standard error of the minimum. A step
// test relative to the parameters themselves stops a fit whose trust region has shrunk (after
// poor steps in the narrow valley of correlated parameters) as if it had converged.
constexpr double kDecrementTolerance = 1e-8;
// When no trial step lowers the chi-square any more, the point is taken as the minimum only if
// the decrement says it is within 1 % of an error of it.
constexpr double kNoProgressDecrement = 1e-4;
// A trial vector whose poles cannot be converted gets residuals this large: the trust region
// rejects it like a much worse chi-square and shrinks.
constexpr double kOutsideResidual = 1e8;
// Central-difference step, relative to the parameter. The truncation error goes as the square
// of the step over the scale of the line shape (a resonance energy stepped by 1E-5 of itself
// moves by 1E-4 of a 30 keV width), the rounding error as the accuracy of the Coulomb functions
// over the step: both are near 1E-8 here. Forward differences (error of the order of the step
// itself) left the Gauss-Newton direction wrong in the valley where the gamma width and C are
// correlated, and fits stopped there far from the minimum.
constexpr double kRelativeDerivativeStep = 1e-5;
constexpr double kAbsoluteDerivativeStep = 1e-5; // for a parameter at zero
// The forward-difference curvature matrix and gradient of chi2tot (the plain method's sums).
constexpr double kForwardDerivativeStep = 1e-6;
constexpr double kForwardAbsoluteStep = 0.001;
// A fitted parameter closer to a bound than this fraction of its start's distance from it (or
// of the interval) is at the bound; a width entry or gamma width below this fraction of its
// start has run to zero.
constexpr double kAtBoundFraction = 1e-6;
constexpr double kZeroWidthFraction = 1e-6;

PoleSet observedPoles(const std::vector<double> &x) {
  PoleSet p;
  const int npole = static_cast<int>(x.size()) / 3;
  p.resize(npole);
  for (int k = 0; k < npole; ++k) {
    p.E[k] = x[3 * k];
    p.W[k] = x[3 * k + 1];
    p.G[k] = x[3 * k + 2];
  }
  return p;
}

// The map between a varied parameter x and the free variable u of the least-squares solver,
// keeping x inside its bounds without a kink:
//   both bounds  x = lo + (hi - lo) (1 + sin u) / 2
//   lower bound  x = lo - s + sqrt(u^2 + s^2)
//   upper bound  x = hi + s - sqrt(u^2 + s^2)
//   none         x = u
// s is the start's distance from its bound (the scale of the parameter), so that u and x
// change alike near the start.
struct Bounded {
  bool hasLo = false, hasHi = false;
  double lo = 0, hi = 0, s = 1;
  double toX(double u) const {
    if (hasLo && hasHi) return lo + (hi - lo) * (1 + std::sin(u)) / 2;
    if (hasLo) return lo - s + std::sqrt(u * u + s * s);
    if (hasHi) return hi + s - std::sqrt(u * u + s * s);
    return u;
  }
  double dxdu(double u) const {
    if (hasLo && hasHi) return (hi - lo) * std::cos(u) / 2;
    if (hasLo) return u / std::sqrt(u * u + s * s);
    if (hasHi) return -u / std::sqrt(u * u + s * s);
    return 1;
  }
  // u of x with the scale s already set (toU sets it from the start).
  double uOf(double x) const {
    if (hasLo && hasHi) return std::asin(std::clamp(2 * (x - lo) / (hi - lo) - 1, -1.0, 1.0));
    if (!hasLo && !hasHi) return x;
    const double d = std::max(0.0, hasLo ? x - lo : hi - x);
    return std::sqrt(std::max(0.0, (d + s) * (d + s) - s * s));
  }
  double toU(double x) {
    if (hasLo && hasHi) return std::asin(std::clamp(2 * (x - lo) / (hi - lo) - 1, -1.0, 1.0));
    const double d = hasLo ? x - lo : hasHi ? hi - x : 0;
    if (!hasLo && !hasHi) return x;
    s = d > 0 ? d : (x != 0 ? std::fabs(x) : 1.0);
    return std::sqrt(std::max(0.0, (d + s) * (d + s) - s * s));
  }
};

} // namespace

std::string parameterName(int index, int n) {
  if (index == n - 1) return "C";
  static const std::array<std::string, 3> kinds = {"E", "G", "Gg"};
  std::string name = kinds[index % 3];
  name += std::to_string(index / 3 + 1);
  return name;
}

std::optional<Failure> boundsFailure(const std::vector<double> &x, const std::vector<int> &vary,
                                     const std::vector<ParameterBound> &bounds) {
  const int n = static_cast<int>(x.size());
  for (int j = 0; j < n; ++j) {
    if (vary[j] != 1 || j >= static_cast<int>(bounds.size())) continue;
    const ParameterBound &b = bounds[j];
    const std::string name = "Parameter " + std::to_string(j + 1);
    if ((b.lo && !std::isfinite(*b.lo)) || (b.hi && !std::isfinite(*b.hi)))
      return Failure{FailureCode::InvalidInput, name, "a bound is not a finite number"};
    if (b.lo && b.hi && !(*b.lo < *b.hi))
      return Failure{FailureCode::InvalidInput, name,
                     "the lower bound is not below the upper bound"};
    if ((b.lo && x[j] < *b.lo) || (b.hi && x[j] > *b.hi))
      return Failure{FailureCode::InvalidInput, name, "the start lies outside its bounds"};
  }
  return std::nullopt;
}

std::string ifailMessage(int ifail) {
  return "Ifail=" + std::to_string(ifail) + ". Try other starting values";
}

std::string stopMessage(const MinimeResult &fit) {
  const int n = static_cast<int>(fit.x.size());
  auto names = [n](const std::vector<int> &indices) {
    std::string text;
    for (std::size_t k = 0; k < indices.size(); ++k)
      text += (k ? ", " : "") + std::string("parameter ") + std::to_string(indices[k] + 1) + " (" +
              parameterName(indices[k], n) + ")";
    return text;
  };
  switch (fit.ifail) {
    case 1:
      return "Not converged: the fit stopped before the minimum (no step lowers the chi-square)";
    case 2:
      return "Not converged: the fit stopped before the minimum (more than " +
             std::to_string(kMaxIterations) + " iterations)";
    case 3: return "Not converged: the fit stopped at a bound of " + names(fit.atBound);
    case 4: return "Not converged: the fit stopped with " + names(fit.atZero) + " run to zero";
    default: return "";
  }
}

bool functAll(const Model &model, const FitData &data, const std::vector<double> &x,
              std::vector<double> &y, LinkOutcome &link, FitCounters *counters) {
  PoleSet formal;
  link = model.link(observedPoles(x), formal, false);
  if (counters) {
    ++counters->linkCalls;
    counters->modelEvaluations += data.size();
  }
  if (link.status != ModelStatus::Ok) return false;
  const double C = x.back();
  y.assign(data.size(), 0.0);
  for (int k = 0; k < data.size(); ++k) {
    SPoint s;
    if (!model.sfactor(data.rows[k], formal, C, true, s)) return false;
    y[k] = s.S;
  }
  return true;
}

Chi2Outcome chi2tot(const Model &model, const FitData &data, const std::vector<double> &x,
                    const std::vector<int> &vary, bool withDerivatives, FitCounters *counters) {
  Chi2Outcome out;
  const int n = static_cast<int>(x.size());
  const int N = data.size();
  out.alpha.assign(n, std::vector<double>(n, 0.0));
  out.beta.assign(n, 0.0);
  for (int i = 0; i < n; ++i)
    if (vary[i] != 1) out.alpha[i][i] = 1; // a fixed parameter keeps an identity row
  if (N == 0) {
    out.status = ModelStatus::Fault;
    return out;
  }
  auto failed = [&out](const LinkOutcome &link) {
    out.link = link;
    out.status = link.status != ModelStatus::Ok ? link.status : ModelStatus::Fault;
    return out;
  };
  std::vector<double> y;
  LinkOutcome link;
  if (!functAll(model, data, x, y, link, counters)) return failed(link);

  // Model values with each varied parameter stepped forward, one vector per parameter.
  std::vector<std::vector<double>> stepped(n);
  std::vector<double> h(n, 0.0);
  if (withDerivatives) {
    for (int j = 0; j < n; ++j) {
      if (vary[j] != 1) continue;
      h[j] = x[j] != 0 ? kForwardDerivativeStep * x[j] : kForwardAbsoluteStep;
      std::vector<double> xj = x;
      xj[j] = x[j] + h[j];
      if (!functAll(model, data, xj, stepped[j], link, counters)) return failed(link);
    }
  }
  std::vector<double> d(n, 0.0);
  double chi2 = 0;
  for (int k = 0; k < N; ++k) {
    if (!(data.dS[k] != 0)) return failed({});
    const double w = 1 / (data.dS[k] * data.dS[k]);
    const double r = data.Sexp[k] - y[k];
    chi2 += r * r * w;
    if (!withDerivatives) continue;
    for (int j = 0; j < n; ++j)
      if (vary[j] == 1) d[j] = (stepped[j][k] - y[k]) / h[j];
    for (int j = 0; j < n; ++j) {
      if (vary[j] != 1) continue;
      out.beta[j] += r * d[j] * w;
      for (int l = 0; l < n; ++l)
        if (vary[l] == 1) out.alpha[j][l] += d[j] * d[l] * w;
    }
  }
  out.chi2 = chi2 / N;
  if (!std::isfinite(out.chi2)) return failed({});
  return out;
}

namespace {

// What the solver's callbacks see: the model and data, the varied parameters and their maps.
struct Problem {
  const Model *model = nullptr;
  const FitData *data = nullptr;
  std::vector<double> x; // the full vector; varied entries are overwritten from u
  std::vector<int> varied;
  std::vector<Bounded> maps;
  FitCounters *counters = nullptr;
  LinkOutcome lastLink;
  bool fault = false;

  std::vector<double> fullVector(const gsl_vector *u) const {
    std::vector<double> full = x;
    for (std::size_t k = 0; k < varied.size(); ++k)
      full[varied[k]] = maps[k].toX(gsl_vector_get(u, k));
    return full;
  }
  // Weighted residuals (S - Sexp) / dS of the full vector; false when the model has no value.
  bool residuals(const std::vector<double> &full, std::vector<double> &r) {
    std::vector<double> y;
    LinkOutcome link;
    if (!functAll(*model, *data, full, y, link, counters)) {
      lastLink = link;
      return false;
    }
    r.resize(y.size());
    for (std::size_t k = 0; k < y.size(); ++k) r[k] = (y[k] - data->Sexp[k]) / data->dS[k];
    return true;
  }
};

int residualFunction(const gsl_vector *u, void *params, gsl_vector *f) {
  auto &p = *static_cast<Problem *>(params);
  std::vector<double> r;
  const bool ok = p.residuals(p.fullVector(u), r);
  for (std::size_t k = 0; k < f->size; ++k)
    gsl_vector_set(f, k, ok && std::isfinite(r[k]) ? r[k] : kOutsideResidual);
  return GSL_SUCCESS;
}

// Central differences in x with the relative step of kRelativeDerivativeStep (one-sided where
// one of the two points has no value), carried to u by dx/du.
int jacobianFunction(const gsl_vector *u, void *params, gsl_matrix *J) {
  auto &p = *static_cast<Problem *>(params);
  const std::vector<double> full = p.fullVector(u);
  std::vector<double> r0, up, down;
  bool haveCentre = false;
  for (std::size_t k = 0; k < p.varied.size(); ++k) {
    const int j = p.varied[k];
    const double h =
        full[j] != 0 ? kRelativeDerivativeStep * std::fabs(full[j]) : kAbsoluteDerivativeStep;
    std::vector<double> stepped = full;
    stepped[j] = full[j] + h;
    const bool hasUp = p.residuals(stepped, up);
    stepped[j] = full[j] - h;
    const bool hasDown = p.residuals(stepped, down);
    if ((!hasUp || !hasDown) && !haveCentre) {
      if (!p.residuals(full, r0)) {
        gsl_matrix_set_zero(J);
        return GSL_EDOM;
      }
      haveCentre = true;
    }
    const std::vector<double> *hi = hasUp ? &up : &r0;
    const std::vector<double> *lo = hasDown ? &down : &r0;
    const double span = (hasUp ? h : 0.0) + (hasDown ? h : 0.0);
    if (!(span > 0)) {
      gsl_matrix_set_zero(J);
      return GSL_EDOM;
    }
    const double chain = p.maps[k].dxdu(gsl_vector_get(u, k));
    for (std::size_t i = 0; i < hi->size(); ++i)
      gsl_matrix_set(J, i, k, ((*hi)[i] - (*lo)[i]) / span * chain);
  }
  return GSL_SUCCESS;
}

// The chi-square (sum) the full Gauss-Newton step from the current point would remove:
// f^T J (J^T J)^-1 J^T f, the squared length of the residuals' projection on the columns of J.
// Computed from the singular values of J with its columns scaled to unit length, so that it does
// not depend on the units of the parameters; directions the data do not determine are left out.
double gaussNewtonDecrement(const gsl_matrix *J, const gsl_vector *f) {
  const std::size_t N = J->size1, p = J->size2;
  if (N < p) return 0;
  gsl_matrix *A = gsl_matrix_alloc(N, p);
  gsl_matrix_memcpy(A, J);
  for (std::size_t k = 0; k < p; ++k) {
    gsl_vector_view c = gsl_matrix_column(A, k);
    const double norm = gsl_blas_dnrm2(&c.vector);
    if (norm > 0) gsl_vector_scale(&c.vector, 1 / norm);
  }
  gsl_matrix *V = gsl_matrix_alloc(p, p);
  gsl_vector *S = gsl_vector_alloc(p);
  gsl_vector *work = gsl_vector_alloc(p);
  double decrement = 0;
  if (gsl_linalg_SV_decomp(A, V, S, work) == GSL_SUCCESS) {
    const double largest = gsl_vector_get(S, 0);
    for (std::size_t k = 0; k < p; ++k) {
      if (!(gsl_vector_get(S, k) > 1e-12 * largest)) continue;
      gsl_vector_const_view c = gsl_matrix_const_column(A, k);
      double projection = 0;
      gsl_blas_ddot(&c.vector, f, &projection);
      decrement += projection * projection;
    }
  } else {
    decrement = std::numeric_limits<double>::infinity();
  }
  gsl_vector_free(work);
  gsl_vector_free(S);
  gsl_matrix_free(V);
  gsl_matrix_free(A);
  return decrement;
}

struct WorkspaceDeleter {
  void operator()(gsl_multifit_nlinear_workspace *w) const { gsl_multifit_nlinear_free(w); }
};

gsl_multifit_nlinear_parameters solverParameters() {
  gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
  // Levenberg-Marquardt with geodesic acceleration (the second directional derivative along
  // the step by finite differences): the steps follow the curved valley of the correlated
  // width, gamma width and C instead of running out of it. Plain Levenberg-Marquardt, and the
  // dogleg and subspace methods, let some starts 30 % off run the width to zero.
  params.trs = gsl_multifit_nlinear_trs_lmaccel;
  params.scale = gsl_multifit_nlinear_scale_more;
  return params;
}

gsl_multifit_nlinear_fdf problemFunctions(Problem &problem, int N, int p) {
  gsl_multifit_nlinear_fdf fdf{};
  fdf.f = residualFunction;
  fdf.df = jacobianFunction;
  fdf.fvv = nullptr;
  fdf.n = static_cast<std::size_t>(N);
  fdf.p = static_cast<std::size_t>(p);
  fdf.params = &problem;
  return fdf;
}

// The covariance (J^T J)^-1 of the varied parameters at x, J the Jacobian of the weighted
// residuals in x itself (not in u, whose map flattens at a bound). Empty when it has no finite
// value.
std::vector<std::vector<double>> covarianceAt(Problem &problem, const std::vector<double> &x,
                                              int N) {
  const int p = static_cast<int>(problem.varied.size());
  gsl_matrix *J = gsl_matrix_alloc(N, p);
  gsl_matrix *covariance = gsl_matrix_alloc(p, p);
  std::vector<Bounded> plain(p);
  problem.maps.swap(plain);
  gsl_vector *xv = gsl_vector_alloc(p);
  for (int k = 0; k < p; ++k) gsl_vector_set(xv, k, x[problem.varied[k]]);
  const int jstatus = jacobianFunction(xv, &problem, J);
  problem.maps.swap(plain);
  std::vector<std::vector<double>> out;
  if (jstatus == GSL_SUCCESS && gsl_multifit_nlinear_covar(J, 0.0, covariance) == GSL_SUCCESS) {
    bool finite = true;
    out.assign(p, std::vector<double>(p, 0.0));
    for (int k = 0; k < p; ++k)
      for (int l = 0; l < p; ++l) {
        out[k][l] = gsl_matrix_get(covariance, k, l);
        finite = finite && std::isfinite(out[k][l]);
      }
    for (int k = 0; k < p; ++k) finite = finite && out[k][k] > 0;
    if (!finite) out.clear();
  }
  gsl_vector_free(xv);
  gsl_matrix_free(J);
  gsl_matrix_free(covariance);
  return out;
}

// A local descent from x (inside the bounds) to the nearest minimum, without log: whether it
// converged, where, and its mean chi-square.
struct Descent {
  bool converged = false;
  std::vector<double> x;
  double chi2 = 0;
};

Descent descend(Problem &problem, const std::vector<double> &x, int N, int maxIterations) {
  Descent out;
  const int p = static_cast<int>(problem.varied.size());
  const gsl_multifit_nlinear_parameters params = solverParameters();
  gsl_multifit_nlinear_fdf fdf = problemFunctions(problem, N, p);
  std::unique_ptr<gsl_multifit_nlinear_workspace, WorkspaceDeleter> w(
      gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, static_cast<std::size_t>(N),
                                 static_cast<std::size_t>(p)));
  gsl_vector *u0 = gsl_vector_alloc(p);
  for (int k = 0; k < p; ++k) gsl_vector_set(u0, k, problem.maps[k].uOf(x[problem.varied[k]]));
  int status = gsl_multifit_nlinear_init(u0, &fdf, w.get());
  gsl_vector_free(u0);
  for (int it = 0; status == GSL_SUCCESS && it <= maxIterations; ++it) {
    const double decrement = gaussNewtonDecrement(gsl_multifit_nlinear_jac(w.get()),
                                                  gsl_multifit_nlinear_residual(w.get()));
    if (decrement < kDecrementTolerance) {
      out.converged = true;
      break;
    }
    if (it == maxIterations) break;
    status = gsl_multifit_nlinear_iterate(w.get());
    if (status == GSL_ENOPROG) {
      out.converged =
          gaussNewtonDecrement(gsl_multifit_nlinear_jac(w.get()),
                               gsl_multifit_nlinear_residual(w.get())) < kNoProgressDecrement;
      break;
    }
  }
  out.x = problem.fullVector(gsl_multifit_nlinear_position(w.get()));
  const gsl_vector *f = gsl_multifit_nlinear_residual(w.get());
  double sum = 0;
  for (std::size_t i = 0; i < f->size; ++i) sum += gsl_vector_get(f, i) * gsl_vector_get(f, i);
  out.chi2 = sum / N;
  out.converged = out.converged && std::isfinite(out.chi2);
  return out;
}

// The chi-square of these data has more than one minimum near the best one: as the parameters
// move, the interference minimum of the S-factor (where the 5 % errors are smallest) crosses
// data points, and each crossing raises a ridge between neighbouring minima a few standard
// errors apart. A local descent stops in whichever it meets first. From a minimum, descents are
// started at displacements of kSearchSteps standard deviations along each principal axis of the
// covariance, both ways; the lowest minimum found replaces the current one, and the search
// repeats from there until no displacement leads lower. The displacements are fixed, so that
// the same fit gives the same numbers.
constexpr std::array<double, 5> kSearchSteps = {1.0, 2.0, 3.5, 6.0, 10.0};
constexpr int kSearchRounds = 6;
constexpr int kSearchIterations = 60;

bool lowerMinimumNearby(Problem &problem, const std::vector<double> &best, double bestChi2, int N,
                        Descent &found) {
  const int p = static_cast<int>(problem.varied.size());
  const std::vector<std::vector<double>> cov = covarianceAt(problem, best, N);
  if (cov.empty()) return false;
  // Principal axes of the correlation matrix, carried back to the parameters' units.
  // A poor local minimum has steep walls: its errors are scaled by sqrt(chi2 / nu) to reach
  // as far as the scatter of the data says.
  const int nu = N - p;
  const double scale = nu > 0 ? std::sqrt(std::max(1.0, bestChi2 * N / nu)) : 1.0;
  std::vector<double> sigma(p);
  for (int k = 0; k < p; ++k) sigma[k] = std::sqrt(cov[k][k]);
  gsl_matrix *R = gsl_matrix_alloc(p, p);
  for (int k = 0; k < p; ++k)
    for (int l = 0; l < p; ++l) gsl_matrix_set(R, k, l, cov[k][l] / (sigma[k] * sigma[l]));
  gsl_vector *lambda = gsl_vector_alloc(p);
  gsl_matrix *V = gsl_matrix_alloc(p, p);
  gsl_eigen_symmv_workspace *ew = gsl_eigen_symmv_alloc(p);
  const int estatus = gsl_eigen_symmv(R, lambda, V, ew);
  if (estatus == GSL_SUCCESS) gsl_eigen_symmv_sort(lambda, V, GSL_EIGEN_SORT_VAL_DESC);
  gsl_eigen_symmv_free(ew);
  gsl_matrix_free(R);
  bool lower = false;
  found.chi2 = bestChi2;
  const double margin = 1e-9 * bestChi2 + 1e-12;
  const int n = static_cast<int>(best.size());
  for (int a = 0; a < p && estatus == GSL_SUCCESS; ++a) {
    const double length = std::sqrt(std::max(0.0, gsl_vector_get(lambda, a)));
    for (const double step : kSearchSteps)
      for (const double side : {1.0, -1.0}) {
        std::vector<double> x = best;
        bool usable = length > 0;
        for (int k = 0; k < p && usable; ++k) {
          const int j = problem.varied[k];
          x[j] = best[j] + side * step * scale * length * sigma[k] * gsl_matrix_get(V, k, a);
          const Bounded &m = problem.maps[k];
          // Inside the bounds, and no sign change of a width or gamma width (whose sign is part
          // of its meaning).
          usable = (!m.hasLo || x[j] > m.lo) && (!m.hasHi || x[j] < m.hi) &&
                   (j % 3 == 0 || j == n - 1 || (x[j] > 0) == (best[j] > 0));
        }
        if (!usable) continue;
        const Descent d = descend(problem, x, N, kSearchIterations);
        if (d.converged && d.chi2 < found.chi2 - margin) {
          found = d;
          lower = true;
        }
      }
  }
  gsl_vector_free(lambda);
  gsl_matrix_free(V);
  return lower;
}

} // namespace

MinimeResult minime(const Model &model, const FitData &data, std::vector<double> x,
                    const std::vector<int> &vary, const std::vector<ParameterBound> &bounds,
                    int &iteration, const RunContext *context, const IterationObserver &observer) {
  MinimeResult result;
  result.x = x;
  const int n = static_cast<int>(x.size());
  const int N = data.size();
  auto note = [&](int number, const std::vector<double> &v, double chi2) {
    result.log.push_back({number, chi2, v});
    if (observer) observer(result.log.back());
  };
  auto fault = [&result](const std::string &input, const std::string &detail) {
    result.status = ModelStatus::Fault;
    result.failure = Failure{FailureCode::Numerical, input, detail};
    return result;
  };

  Problem problem;
  problem.model = &model;
  problem.data = &data;
  problem.x = x;
  problem.counters = &result.counters;
  for (int j = 0; j < n; ++j) {
    if (vary[j] != 1) continue;
    Bounded b;
    if (j < static_cast<int>(bounds.size())) {
      b.hasLo = bounds[j].lo.has_value();
      b.hasHi = bounds[j].hi.has_value();
      if (b.hasLo) b.lo = *bounds[j].lo;
      if (b.hasHi) b.hi = *bounds[j].hi;
    }
    problem.varied.push_back(j);
    problem.maps.push_back(b);
  }
  result.varied = problem.varied;
  const int p = static_cast<int>(problem.varied.size());
  if (p == 0) return fault("", "no parameter is varied");
  if (N == 0) return fault("", "no data point takes part in the fit");
  for (int k = 0; k < N; ++k)
    if (!(data.dS[k] != 0) || !std::isfinite(data.dS[k]))
      return fault("", "a data point without a finite, non-zero dS has no weight in the fit");

  // The start must have a value: a pole that cannot be converted there is the user's to mend.
  std::vector<double> r;
  if (!problem.residuals(x, r)) {
    result.link = problem.lastLink;
    result.status =
        problem.lastLink.status != ModelStatus::Ok ? problem.lastLink.status : ModelStatus::Fault;
    if (result.status == ModelStatus::Fault)
      result.failure = Failure{FailureCode::Numerical, "",
                               "the S-factor has no finite value at the start of the fit"};
    return result;
  }
  auto chi2Of = [N](const std::vector<double> &res) {
    double sum = 0;
    for (double v : res) sum += v * v;
    return sum / N;
  };
  result.chi2 = chi2Of(r);
  if (!std::isfinite(result.chi2))
    return fault("", "the chi-square at the start of the fit is not finite");
  note(1, x, result.chi2);

  gsl_vector *u0 = gsl_vector_alloc(p);
  for (int k = 0; k < p; ++k) gsl_vector_set(u0, k, problem.maps[k].toU(x[problem.varied[k]]));
  const gsl_multifit_nlinear_parameters params = solverParameters();
  gsl_multifit_nlinear_fdf fdf = problemFunctions(problem, N, p);
  // The solver reports its faults through return codes: no handler may abort the program.
  gsl_error_handler_t *previousHandler = gsl_set_error_handler_off();
  std::unique_ptr<gsl_multifit_nlinear_workspace, WorkspaceDeleter> w(
      gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, static_cast<std::size_t>(N),
                                 static_cast<std::size_t>(p)));
  int status = gsl_multifit_nlinear_init(u0, &fdf, w.get());
  gsl_vector_free(u0);
  const auto decrementNow = [&w]() {
    return gaussNewtonDecrement(gsl_multifit_nlinear_jac(w.get()),
                                gsl_multifit_nlinear_residual(w.get()));
  };
  // A start at the minimum is the minimum: no iteration.
  bool converged = status == GSL_SUCCESS && decrementNow() < kDecrementTolerance;
  if (converged) result.x = problem.fullVector(gsl_multifit_nlinear_position(w.get()));
  while (status == GSL_SUCCESS && !converged) {
    ++iteration;
    result.iterations = iteration;
    if (context) context->report(iteration, kMaxIterations);
    if (iteration > kMaxIterations) {
      result.ifail = 2;
      break;
    }
    status = gsl_multifit_nlinear_iterate(w.get());
    if (status != GSL_SUCCESS && status != GSL_ENOPROG) break;
    const std::vector<double> now = problem.fullVector(gsl_multifit_nlinear_position(w.get()));
    const double chi2 =
        chi2Of(std::vector<double>(gsl_multifit_nlinear_residual(w.get())->data,
                                   gsl_multifit_nlinear_residual(w.get())->data + N));
    result.x = now;
    result.chi2 = chi2;
    note(iteration + 1, now, chi2);
    const double decrement = decrementNow();
    if (decrement < kDecrementTolerance ||
        (status == GSL_ENOPROG && decrement < kNoProgressDecrement)) {
      converged = true;
      break;
    }
    if (status == GSL_ENOPROG) {
      // No step of any size lowers the chi-square, yet the point is not the minimum.
      result.ifail = 1;
      break;
    }
    if (context && context->cancelled()) {
      result.cancelled = true;
      break;
    }
  }
  w.reset();
  if (converged) {
    Descent lower;
    for (int round = 0; round < kSearchRounds; ++round) {
      if (context && context->cancelled()) break;
      if (!lowerMinimumNearby(problem, result.x, result.chi2, N, lower)) break;
      result.x = lower.x;
      result.chi2 = lower.chi2;
      ++iteration;
      result.iterations = iteration;
      note(iteration + 1, result.x, result.chi2);
    }
  }
  gsl_set_error_handler(previousHandler);
  if (!converged && result.ifail == 0 && !result.cancelled)
    return fault("", "the least-squares solver failed (its step has no finite value)");
  // A fit that ends on a bound, or with a width run to zero, stopped there (whether its last
  // steps still lowered the chi-square or not): it is reported as such, without errors.
  for (int k = 0; k < p; ++k) {
    const int j = problem.varied[k];
    const Bounded &m = problem.maps[k];
    const double scale = m.hasLo && m.hasHi ? m.hi - m.lo : m.s;
    if ((m.hasLo && result.x[j] - m.lo <= kAtBoundFraction * scale) ||
        (m.hasHi && m.hi - result.x[j] <= kAtBoundFraction * scale))
      result.atBound.push_back(j);
    else if (j != n - 1 && j % 3 != 0 && x[j] != 0 &&
             std::fabs(result.x[j]) <= kZeroWidthFraction * std::fabs(x[j]))
      result.atZero.push_back(j);
  }
  if (result.cancelled) return result;
  if (!result.atBound.empty()) result.ifail = 3;
  if (result.atBound.empty() && !result.atZero.empty()) result.ifail = 4;
  if (!converged || result.ifail != 0) return result;

  // Errors from the covariance at the minimum, in the parameters themselves.
  result.covariance = covarianceAt(problem, result.x, N);
  result.err.assign(n, 0.0);
  const bool finiteErrors = !result.covariance.empty();
  for (int k = 0; k < p && finiteErrors; ++k)
    result.err[problem.varied[k]] = std::sqrt(result.covariance[k][k]);
  if (!finiteErrors) {
    result.covariance.clear();
    return fault("",
                 "the covariance matrix of the fitted parameters has no finite value (the "
                 "data do not determine every varied parameter)");
  }
  return result;
}

std::vector<ProfileInterval> profileIntervals(const Model &model, const FitData &data,
                                              const MinimeResult &fit,
                                              const std::vector<ParameterBound> &bounds,
                                              double deltaChi2) {
  const int n = static_cast<int>(fit.x.size());
  const int N = data.size();
  const int p = static_cast<int>(fit.varied.size());
  std::vector<ProfileInterval> out(n);
  if (p == 0 || static_cast<int>(fit.covariance.size()) != p || !(deltaChi2 > 0)) return out;
  const double minimum = fit.chi2 * N;
  FitCounters counters;
  gsl_error_handler_t *previousHandler = gsl_set_error_handler_off();
  for (int k = 0; k < p; ++k) {
    const int j = fit.varied[k];
    // The problem of the other varied parameters, with parameter j held.
    Problem problem;
    problem.model = &model;
    problem.data = &data;
    problem.counters = &counters;
    for (int l = 0; l < p; ++l) {
      if (l == k) continue;
      const int i = fit.varied[l];
      Bounded b;
      if (i < static_cast<int>(bounds.size())) {
        b.hasLo = bounds[i].lo.has_value();
        b.hasHi = bounds[i].hi.has_value();
        if (b.hasLo) b.lo = *bounds[i].lo;
        if (b.hasHi) b.hi = *bounds[i].hi;
      }
      b.toU(fit.x[i]);
      problem.varied.push_back(i);
      problem.maps.push_back(b);
    }
    const double sigma = std::sqrt(fit.covariance[k][k] * deltaChi2);
    // The rise of the profile at x_j = t, or nothing when the others cannot be refitted.
    auto rise = [&](double t) -> std::optional<double> {
      std::vector<double> start = fit.x;
      start[j] = t;
      // The others moved along the covariance: the linear prediction of where they go.
      for (int l = 0; l < p; ++l)
        if (l != k)
          start[fit.varied[l]] += fit.covariance[l][k] / fit.covariance[k][k] * (t - fit.x[j]);
      problem.x = start;
      double chi2 = 0;
      if (p == 1) {
        std::vector<double> r;
        if (!problem.residuals(start, r)) return std::nullopt;
        for (double v : r) chi2 += v * v;
      } else {
        for (std::size_t l = 0; l < problem.varied.size(); ++l) {
          const Bounded &m = problem.maps[l];
          const double v = start[problem.varied[l]];
          if ((m.hasLo && v <= m.lo) || (m.hasHi && v >= m.hi))
            start[problem.varied[l]] = fit.x[problem.varied[l]];
        }
        const Descent d = descend(problem, start, N, kSearchIterations);
        if (!d.converged) return std::nullopt;
        chi2 = d.chi2 * N;
      }
      return chi2 - minimum;
    };
    const ParameterBound b = j < static_cast<int>(bounds.size()) ? bounds[j] : ParameterBound{};
    for (const double side : {-1.0, 1.0}) {
      // Secant iteration on sqrt(rise) - sqrt(deltaChi2) in the distance d from the minimum,
      // from the covariance's distance; sqrt(rise) is nearly linear in d.
      double d0 = 0, g0 = -std::sqrt(deltaChi2);
      double d1 = sigma;
      std::optional<double> end;
      for (int it = 0; it < 30; ++it) {
        const double t = fit.x[j] + side * d1;
        if ((b.lo && t <= *b.lo) || (b.hi && t >= *b.hi)) break;
        if (j != n - 1 && j % 3 != 0 && (t > 0) != (fit.x[j] > 0)) break;
        const std::optional<double> r = rise(t);
        if (!r || *r < -1e-6 * deltaChi2) break; // no refit, or a lower minimum: no interval
        const double g1 = std::sqrt(std::max(0.0, *r)) - std::sqrt(deltaChi2);
        if (std::fabs(*r - deltaChi2) <= 1e-6 * deltaChi2) {
          end = t;
          break;
        }
        double next = g1 != g0 ? d1 - g1 * (d1 - d0) / (g1 - g0) : 2 * d1;
        // Stay on this side, at most doubling the distance per step.
        next = std::clamp(next, 0.5 * d1, 2 * d1);
        d0 = d1;
        g0 = g1;
        d1 = next;
      }
      if (side < 0)
        out[j].lower = end;
      else
        out[j].upper = end;
    }
  }
  gsl_set_error_handler(previousHandler);
  return out;
}

} // namespace tarvena::rmatrix
