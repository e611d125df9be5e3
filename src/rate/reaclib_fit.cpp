#include "rate/reaclib_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <memory>

namespace tarvena::reaclib {

namespace {

constexpr double kTarget = 0.01;        // every followed point within 1 %: stop adding sets
constexpr double kWarnAbove = 0.05;     // deviations above 5 % are reported with their T9
constexpr double kBiweightCut = 4.685;  // Tukey's constant (95 % efficiency for normal errors)
constexpr double kScaleFloor = 0.005;   // never treat deviations below ~2.3 % as outliers
constexpr double kNarrowMatters = 0.01; // a resonance whose narrow rate reaches 1 % of the rate

// The seven functions of T9 the coefficients multiply.
std::array<double, 7> basis(double T9) {
  const double t13 = std::cbrt(T9);
  return {1.0, 1.0 / T9, 1.0 / t13, t13, T9, T9 * t13 * t13, std::log(T9)};
}

double exponent(const std::array<double, 7> &a, const std::array<double, 7> &b) {
  double z = 0;
  for (int j = 0; j < 7; ++j) z += a[static_cast<std::size_t>(j)] * b[static_cast<std::size_t>(j)];
  return z;
}

// A set with the indices of its free coefficients.
struct Model {
  FittedSet set;
  std::vector<int> free;
};

struct Problem {
  std::vector<std::array<double, 7>> b; // basis at each temperature
  std::vector<double> y;                // ln(rate)
};

// ln of the sum of the sets' rates at point i, and each set's share of it.
double lnSum(const std::vector<Model> &models, const std::array<double, 7> &b,
             std::vector<double> *shares = nullptr) {
  std::vector<double> z(models.size());
  double top = -HUGE_VAL;
  for (std::size_t s = 0; s < models.size(); ++s) {
    z[s] = exponent(models[s].set.a, b);
    top = std::max(top, z[s]);
  }
  double sum = 0;
  for (const double v : z) sum += std::exp(v - top);
  const double ln = top + std::log(sum);
  if (shares) {
    shares->resize(models.size());
    for (std::size_t s = 0; s < models.size(); ++s) (*shares)[s] = std::exp(z[s] - ln);
  }
  return ln;
}

// Weighted linear least squares for the free coefficients of a single set: ln(rate) minus the
// fixed terms is linear in them.
bool solveLinear(Model &model, const Problem &p, const std::vector<double> &w) {
  const std::size_t n = p.y.size(), m = model.free.size();
  std::size_t used = 0;
  for (const double v : w) used += v > 0;
  if (used < m) return false;
  gsl_matrix *X = gsl_matrix_alloc(n, m);
  gsl_vector *yv = gsl_vector_alloc(n), *wv = gsl_vector_alloc(n), *c = gsl_vector_alloc(m);
  gsl_matrix *cov = gsl_matrix_alloc(m, m);
  gsl_multifit_linear_workspace *work = gsl_multifit_linear_alloc(n, m);
  for (std::size_t i = 0; i < n; ++i) {
    double fixed = 0;
    for (int j = 0; j < 7; ++j)
      if (std::find(model.free.begin(), model.free.end(), j) == model.free.end())
        fixed += model.set.a[static_cast<std::size_t>(j)] * p.b[i][static_cast<std::size_t>(j)];
    gsl_vector_set(yv, i, p.y[i] - fixed);
    gsl_vector_set(wv, i, w[i]);
    for (std::size_t k = 0; k < m; ++k)
      gsl_matrix_set(X, i, k, p.b[i][static_cast<std::size_t>(model.free[k])]);
  }
  double chisq = 0;
  const int status = gsl_multifit_wlinear(X, wv, yv, c, cov, &chisq, work);
  if (status == GSL_SUCCESS)
    for (std::size_t k = 0; k < m; ++k)
      model.set.a[static_cast<std::size_t>(model.free[k])] = gsl_vector_get(c, k);
  gsl_multifit_linear_free(work);
  gsl_matrix_free(cov);
  gsl_vector_free(c);
  gsl_vector_free(wv);
  gsl_vector_free(yv);
  gsl_matrix_free(X);
  return status == GSL_SUCCESS;
}

struct NonlinearData {
  std::vector<Model> *models;
  const Problem *p;
  const std::vector<double> *w;
};

void unpack(const gsl_vector *x, std::vector<Model> &models) {
  std::size_t k = 0;
  for (auto &m : models)
    for (const int j : m.free) m.set.a[static_cast<std::size_t>(j)] = gsl_vector_get(x, k++);
}

int residuals(const gsl_vector *x, void *params, gsl_vector *f) {
  auto *d = static_cast<NonlinearData *>(params);
  unpack(x, *d->models);
  for (std::size_t i = 0; i < d->p->y.size(); ++i)
    gsl_vector_set(f, i, std::sqrt((*d->w)[i]) * (lnSum(*d->models, d->p->b[i]) - d->p->y[i]));
  return GSL_SUCCESS;
}

int jacobian(const gsl_vector *x, void *params, gsl_matrix *J) {
  auto *d = static_cast<NonlinearData *>(params);
  unpack(x, *d->models);
  std::vector<double> shares;
  for (std::size_t i = 0; i < d->p->y.size(); ++i) {
    lnSum(*d->models, d->p->b[i], &shares);
    const double sw = std::sqrt((*d->w)[i]);
    std::size_t k = 0;
    for (std::size_t s = 0; s < d->models->size(); ++s)
      for (const int j : (*d->models)[s].free)
        gsl_matrix_set(J, i, k++, sw * shares[s] * d->p->b[i][static_cast<std::size_t>(j)]);
  }
  return GSL_SUCCESS;
}

// All free coefficients of several sets together (ln of a sum of exponentials is not linear).
bool solveNonlinear(std::vector<Model> &models, const Problem &p, const std::vector<double> &w) {
  std::size_t np = 0;
  for (const auto &m : models) np += m.free.size();
  const std::size_t n = p.y.size();
  std::size_t used = 0;
  for (const double v : w) used += v > 0;
  if (used < np) return false;
  NonlinearData data{&models, &p, &w};
  gsl_multifit_nlinear_fdf fdf;
  fdf.f = residuals;
  fdf.df = jacobian;
  fdf.fvv = nullptr;
  fdf.n = n;
  fdf.p = np;
  fdf.params = &data;
  gsl_multifit_nlinear_parameters parameters = gsl_multifit_nlinear_default_parameters();
  gsl_multifit_nlinear_workspace *work =
      gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &parameters, n, np);
  gsl_vector *x = gsl_vector_alloc(np);
  std::size_t k = 0;
  for (const auto &m : models)
    for (const int j : m.free) gsl_vector_set(x, k++, m.set.a[static_cast<std::size_t>(j)]);
  const std::vector<Model> start = models;
  auto cost = [&](const std::vector<Model> &m) {
    double c = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double r = lnSum(m, p.b[i]) - p.y[i];
      c += w[i] * r * r;
    }
    return c;
  };
  const double startCost = cost(start);
  int info = 0;
  bool usable = gsl_multifit_nlinear_init(x, &fdf, work) == GSL_SUCCESS;
  if (usable) {
    // Whatever the driver's reason to stop (converged, no further progress, iteration limit),
    // its position is kept when it is finite and no worse than the start.
    gsl_multifit_nlinear_driver(500, 1E-12, 1E-12, 0.0, nullptr, nullptr, &info, work);
    unpack(gsl_multifit_nlinear_position(work), models);
    for (const auto &m : models)
      for (const double a : m.set.a) usable = usable && std::isfinite(a);
    usable = usable && cost(models) <= startCost;
  }
  if (!usable) models = start;
  gsl_vector_free(x);
  gsl_multifit_nlinear_free(work);
  return true;
}

bool solve(std::vector<Model> &models, const Problem &p, const std::vector<double> &w) {
  if (models.size() == 1) return solveLinear(models[0], p, w);
  return solveNonlinear(models, p, w);
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  const auto mid = v.begin() + static_cast<long>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

// One configuration of sets, fitted with robust weights.
struct Trial {
  std::vector<Model> models;
  std::vector<double> weights;
  double keptMax = HUGE_VAL; // max |fit/rate - 1| over the temperatures it follows
  int leftOut = 0;
  bool ok = false;
};

Trial fitRobust(std::vector<Model> models, const Problem &p) {
  Trial t;
  const std::size_t n = p.y.size();
  std::vector<double> w(n, 1.0);
  for (int iteration = 0; iteration < 10; ++iteration) {
    if (!solve(models, p, w)) return t;
    std::vector<double> r(n), absr(n);
    for (std::size_t i = 0; i < n; ++i) {
      r[i] = lnSum(models, p.b[i]) - p.y[i];
      absr[i] = std::fabs(r[i]);
    }
    const double scale = std::max(1.4826 * median(absr), kScaleFloor);
    std::vector<double> next(n);
    double change = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double u = r[i] / (kBiweightCut * scale);
      next[i] = std::fabs(u) < 1 ? (1 - u * u) * (1 - u * u) : 0.0;
      change = std::max(change, std::fabs(next[i] - w[i]));
    }
    w = next;
    if (change < 1E-3) break;
  }
  if (!solve(models, p, w)) return t;
  t.models = models;
  t.weights = w;
  t.keptMax = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (w[i] == 0) {
      ++t.leftOut;
      continue;
    }
    t.keptMax = std::max(t.keptMax, std::fabs(std::expm1(lnSum(models, p.b[i]) - p.y[i])));
  }
  t.ok = true;
  return t;
}

// Few temperatures left out: the fit follows the rate, and what it leaves is local.
bool fewLeftOut(const Trial &t, std::size_t n) {
  return t.leftOut <= std::max<int>(2, static_cast<int>(n) / 5);
}

// A configuration is better when it follows the rate at all but a few temperatures and is
// clearly closer to it there.
bool better(const Trial &candidate, const Trial &current, std::size_t n) {
  if (!candidate.ok || !fewLeftOut(candidate, n)) return false;
  if (!current.ok || !fewLeftOut(current, n)) return true;
  return candidate.keptMax < 0.8 * current.keptMax;
}

bool done(const Trial &t, std::size_t n) {
  return t.ok && t.keptMax <= kTarget && fewLeftOut(t, n);
}

std::string percent(double x) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f %%", 100 * x);
  return buffer;
}

std::string temperature(double T9) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", T9);
  return buffer;
}

} // namespace

double FittedRate(const std::vector<FittedSet> &sets, double T9) {
  const auto b = basis(T9);
  double sum = 0;
  for (const auto &s : sets) sum += std::exp(exponent(s.a, b));
  return sum;
}

ReaclibFitResult FitReaclib(const ReaclibFitInput &input) {
  gsl_set_error_handler_off();
  ReaclibFitResult result;
  const auto &r = input.reaction;
  if (input.T9.size() != input.rate.size()) {
    result.failure = "the temperatures and the rates differ in number";
    return result;
  }
  if (!(input.inverseBoltzmann > 0) || !std::isfinite(input.inverseBoltzmann)) {
    result.failure = "the inverse Boltzmann constant must be a positive number";
    return result;
  }
  if (!(r.A1 > 0 && r.A2 > 0 && r.Z1 >= 0 && r.Z2 >= 0)) {
    result.failure = "the masses must be positive and the charges not negative";
    return result;
  }
  Problem p;
  for (std::size_t i = 0; i < input.T9.size(); ++i) {
    const double T9 = input.T9[i], rate = input.rate[i];
    if (!(T9 > 0) || !std::isfinite(T9)) {
      result.failure = "T9 = " + temperature(T9) + " is not a positive temperature";
      return result;
    }
    if (!(rate > 0) || !std::isfinite(rate)) {
      result.notices.push_back("T9 = " + temperature(T9) +
                               ": the rate is not a positive number and is not fitted.");
      continue;
    }
    result.T9.push_back(T9);
    result.rate.push_back(rate);
    p.b.push_back(basis(T9));
    p.y.push_back(std::log(rate));
  }
  const std::size_t n = p.y.size();
  if (n < 4) {
    result.failure = "at least 4 temperatures with a positive rate are needed";
    return result;
  }
  const double mu = r.A1 * r.A2 / (r.A1 + r.A2);
  const bool charged = r.Z1 * r.Z2 > 0;
  const double B = 4.2487 * std::cbrt(r.Z1 * r.Z1 * r.Z2 * r.Z2 * mu);
  auto nonResonant = [&](FittedSetKind kind, double a6) {
    Model m;
    m.set.kind = kind;
    m.set.a = {0, 0, charged ? -B : 0.0, 0, 0, 0, a6};
    m.free = {0, 3, 4, 5};
    return m;
  };

  // The non-resonant set alone: for neutrons the s-wave or p-wave behaviour, whichever fits.
  Trial current;
  for (const double a6 : charged ? std::vector<double>{-2.0 / 3} : std::vector<double>{0.0, 1.0}) {
    const Trial t = fitRobust({nonResonant(FittedSetKind::NonResonant, a6)}, p);
    if (better(t, current, n)) current = t;
  }
  if (!current.ok) {
    result.failure = "the least-squares fit of the non-resonant set failed";
    return result;
  }

  // Narrow resonances that matter somewhere in the range, largest share first.
  struct Candidate {
    double share;
    FitResonance resonance;
  };
  std::vector<Candidate> narrow;
  for (const auto &res : input.resonances) {
    if (!(res.energy > 0) || !(res.strength > 0)) continue;
    double share = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double T9 = result.T9[i];
      const double lnNarrow = std::log(1.5394E11 * std::pow(mu, -1.5) * res.strength) -
                              input.inverseBoltzmann * res.energy / T9 - 1.5 * std::log(T9);
      share = std::max(share, std::exp(std::min(lnNarrow - p.y[i], 50.0)));
    }
    if (share >= kNarrowMatters) narrow.push_back({share, res});
  }
  std::stable_sort(narrow.begin(), narrow.end(),
                   [](const Candidate &x, const Candidate &y) { return x.share > y.share; });

  const std::size_t maxSets = static_cast<std::size_t>(std::clamp(input.maxSets, 1, 5));
  for (const auto &c : narrow) {
    if (done(current, n) || current.models.size() >= maxSets) break;
    Model m;
    m.set.kind = FittedSetKind::NarrowResonance;
    m.set.resonanceEnergy = c.resonance.energy;
    m.set.a = {std::log(1.5394E11 * std::pow(mu, -1.5) * c.resonance.strength),
               -input.inverseBoltzmann * c.resonance.energy,
               0,
               0,
               0,
               0,
               -1.5};
    m.free = {0};
    auto models = current.models;
    models.push_back(m);
    const Trial t = fitRobust(models, p);
    if (better(t, current, n)) current = t;
  }
  // Broad resonances and tails, started from fits of what the sets so far leave of the rate:
  // the non-resonant form, and a resonance of its own energy (exp(-E/kT) T9^(-3/2), a0 and a1
  // from the rest, then a2 ... a5 free as well for its shape). Each start is fitted with all
  // sets together and the closest is carried on, even when it is no better than the sets before
  // it: a rate may need two more sets where one does not help. The fit kept is the best one
  // found; a fit with more sets replaces it only when it is clearly closer to the rate.
  Trial best = current;
  while (!done(best, n) && current.models.size() < maxSets) {
    Problem left;
    std::vector<double> w;
    for (std::size_t i = 0; i < n; ++i) {
      const double rate = std::exp(p.y[i]);
      const double rest = rate - std::exp(lnSum(current.models, p.b[i]));
      if (rest > 1E-3 * rate) {
        left.b.push_back(p.b[i]);
        left.y.push_back(std::log(rest));
        w.push_back(std::min(rest / rate, 1.0)); // where the rest is a larger part of the rate
      }
    }
    if (left.y.size() < 4) break;
    std::vector<Model> starts;
    Model tail = nonResonant(FittedSetKind::BroadResonance, charged ? -2.0 / 3 : 0.0);
    if (solveLinear(tail, left, w)) starts.push_back(tail);
    Model resonance;
    resonance.set.kind = FittedSetKind::BroadResonance;
    resonance.set.a = {0, 0, 0, 0, 0, 0, -1.5};
    resonance.free = {0, 1};
    if (solveLinear(resonance, left, w) && resonance.set.a[1] < 0) {
      starts.push_back(resonance);
      resonance.free = {0, 1, 2, 3, 4, 5};
      starts.push_back(resonance);
    }
    Trial next;
    for (const auto &start : starts) {
      auto models = current.models;
      models.push_back(start);
      const Trial t = fitRobust(models, p);
      if (t.ok && (!next.ok || fewLeftOut(t, n) > fewLeftOut(next, n) ||
                   (fewLeftOut(t, n) == fewLeftOut(next, n) && t.keptMax < next.keptMax)))
        next = t;
    }
    if (!next.ok) break;
    current = next;
    if (better(current, best, n)) best = current;
  }
  current = best;

  // What the fit gives at every temperature.
  for (const auto &m : current.models) result.sets.push_back(m.set);
  double sumSquares = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double fit = std::exp(lnSum(current.models, p.b[i]));
    const double d = fit / result.rate[i] - 1;
    result.fit.push_back(fit);
    result.deviation.push_back(d);
    sumSquares += d * d;
    if (std::fabs(d) > result.maxDeviation) {
      result.maxDeviation = std::fabs(d);
      result.maxDeviationT9 = result.T9[i];
    }
    const bool leftOut = current.weights[i] == 0;
    if (leftOut) result.leftOut.push_back(result.T9[i]);
    if (std::fabs(d) > kWarnAbove) {
      result.above5.push_back({result.T9[i], d, leftOut});
      result.notices.push_back(
          "T9 = " + temperature(result.T9[i]) + ": the fit deviates by " + percent(d) +
          " from the rate" +
          (leftOut ? " (the rate is not smooth here and was not followed)." : "."));
    }
  }
  result.rmsDeviation = std::sqrt(sumSquares / static_cast<double>(n));
  return result;
}

std::vector<ReaclibSet> ToReaclibSets(const ReaclibFitResult &fit,
                                      const std::vector<std::string> &reactants,
                                      const std::vector<std::string> &products,
                                      const std::string &label, double Q) {
  std::vector<ReaclibSet> sets;
  for (const auto &s : fit.sets) {
    ReaclibSet set;
    set.reactants = reactants;
    set.products = products;
    set.chapter = ChapterOf(static_cast<int>(reactants.size()), static_cast<int>(products.size()));
    set.label = label;
    set.flag = s.kind == FittedSetKind::NonResonant ? 'n' : 'r';
    set.Q = Q;
    set.a = s.a;
    sets.push_back(set);
  }
  return sets;
}

} // namespace tarvena::reaclib
