// Levenberg-Marquardt fit of the observed pole parameters and C to the selected S-factor data.
#include "rmatrix/rmatrix_fit.h"

#include "numerics/phystm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gsl/gsl_blas.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <memory>

namespace tarvena::rmatrix {

namespace {

// Convergence: the relative step of every parameter below 1E-8, or the scaled gradient below
// the cube root of the machine epsilon (GSL's recommended value), whichever comes first.
constexpr double kStepTolerance = 1e-8;
const double kGradientTolerance = std::cbrt(GSL_DBL_EPSILON);
// A trial vector whose poles cannot be converted gets residuals this large: the trust region
// rejects it like a much worse chi-square and shrinks.
constexpr double kOutsideResidual = 1e8;
// Forward-difference step, relative to the parameter. A resonance energy stepped by 1E-3 of
// itself moves by a tenth of a 30 keV width, and the curvature of the line shape then spoils the
// derivatives: on the 12C(p,g) 1/2+ resonance the standard error of C came out ten times too
// small (3.4E-4 against 3.2E-3, the value that steps of 1E-5 ... 1E-7 agree on) and fits from a
// few widths away stopped short of the minimum. Steps of 1E-6 leave the derivatives exact to
// the accuracy of the Coulomb functions.
constexpr double kRelativeDerivativeStep = 1e-6;
constexpr double kAbsoluteDerivativeStep = 0.001; // for a parameter at zero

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
      h[j] = x[j] != 0 ? kRelativeDerivativeStep * x[j] : kAbsoluteDerivativeStep;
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

// Forward differences in x with the relative step of kRelativeDerivativeStep (backward where
// the forward point has no value), carried to u by dx/du.
int jacobianFunction(const gsl_vector *u, void *params, gsl_matrix *J) {
  auto &p = *static_cast<Problem *>(params);
  const std::vector<double> full = p.fullVector(u);
  std::vector<double> r0, r1;
  if (!p.residuals(full, r0)) {
    gsl_matrix_set_zero(J);
    return GSL_EDOM;
  }
  for (std::size_t k = 0; k < p.varied.size(); ++k) {
    const int j = p.varied[k];
    double h = full[j] != 0 ? kRelativeDerivativeStep * full[j] : kAbsoluteDerivativeStep;
    std::vector<double> stepped = full;
    stepped[j] = full[j] + h;
    if (!p.residuals(stepped, r1)) {
      h = -h;
      stepped[j] = full[j] + h;
      if (!p.residuals(stepped, r1)) {
        gsl_matrix_set_zero(J);
        return GSL_EDOM;
      }
    }
    const double chain = p.maps[k].dxdu(gsl_vector_get(u, k));
    for (std::size_t i = 0; i < r0.size(); ++i)
      gsl_matrix_set(J, i, k, (r1[i] - r0[i]) / h * chain);
  }
  return GSL_SUCCESS;
}

struct WorkspaceDeleter {
  void operator()(gsl_multifit_nlinear_workspace *w) const { gsl_multifit_nlinear_free(w); }
};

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
  gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
  params.trs = gsl_multifit_nlinear_trs_lm;
  params.scale = gsl_multifit_nlinear_scale_more;
  gsl_multifit_nlinear_fdf fdf{};
  fdf.f = residualFunction;
  fdf.df = jacobianFunction;
  fdf.fvv = nullptr;
  fdf.n = static_cast<std::size_t>(N);
  fdf.p = static_cast<std::size_t>(p);
  fdf.params = &problem;
  // The solver reports its faults through return codes: no handler may abort the program.
  gsl_error_handler_t *previousHandler = gsl_set_error_handler_off();
  std::unique_ptr<gsl_multifit_nlinear_workspace, WorkspaceDeleter> w(
      gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, static_cast<std::size_t>(N),
                                 static_cast<std::size_t>(p)));
  int status = gsl_multifit_nlinear_init(u0, &fdf, w.get());
  gsl_vector_free(u0);
  bool converged = false;
  while (status == GSL_SUCCESS) {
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
    int info = 0;
    if (gsl_multifit_nlinear_test(kStepTolerance, kGradientTolerance, 0.0, &info, w.get()) ==
        GSL_SUCCESS) {
      converged = true;
      break;
    }
    if (status == GSL_ENOPROG) {
      // No step of any size lowers the chi-square, yet the tests above are not met.
      result.ifail = 1;
      break;
    }
    if (context && context->cancelled()) {
      result.cancelled = true;
      break;
    }
  }
  gsl_set_error_handler(previousHandler);
  if (!converged) {
    if (result.ifail == 0 && !result.cancelled)
      return fault("", "the least-squares solver failed (its step has no finite value)");
    return result;
  }

  // Errors from the covariance at the minimum, in the parameters themselves: the Jacobian of the
  // weighted residuals in x (not in u, whose map flattens at a bound).
  gsl_matrix *J = gsl_matrix_alloc(N, p);
  gsl_matrix *covariance = gsl_matrix_alloc(p, p);
  std::vector<Bounded> plain(p);
  problem.maps.swap(plain);
  gsl_vector *xv = gsl_vector_alloc(p);
  for (int k = 0; k < p; ++k) gsl_vector_set(xv, k, result.x[problem.varied[k]]);
  const int jstatus = jacobianFunction(xv, &problem, J);
  int cstatus = GSL_EDOM;
  if (jstatus == GSL_SUCCESS) cstatus = gsl_multifit_nlinear_covar(J, 0.0, covariance);
  result.err.assign(n, 0.0);
  bool finiteErrors = cstatus == GSL_SUCCESS;
  for (int k = 0; k < p && finiteErrors; ++k) {
    const double v = gsl_matrix_get(covariance, k, k);
    finiteErrors = v >= 0 && std::isfinite(v);
    result.err[problem.varied[k]] = finiteErrors ? std::sqrt(v) : 0;
  }
  if (finiteErrors) {
    result.covariance.assign(p, std::vector<double>(p, 0.0));
    for (int k = 0; k < p; ++k)
      for (int l = 0; l < p; ++l) {
        result.covariance[k][l] = gsl_matrix_get(covariance, k, l);
        finiteErrors = finiteErrors && std::isfinite(result.covariance[k][l]);
      }
  }
  gsl_vector_free(xv);
  gsl_matrix_free(J);
  gsl_matrix_free(covariance);
  if (!finiteErrors) {
    result.covariance.clear();
    return fault("",
                 "the covariance matrix of the fitted parameters has no finite value (the "
                 "data do not determine every varied parameter)");
  }
  return result;
}

} // namespace tarvena::rmatrix
