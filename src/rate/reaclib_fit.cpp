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
constexpr double kDeadShare = 1E-6;     // a set below this share at every temperature adds nothing
// Beyond the fitted range the entry is held within kBoundFactor of the computed rate: a penalty
// grows with the square of ln(entry/rate) beyond ln 1.5 (a margin inside the factor 2), with a
// weight that outweighs any deviation inside the range.
constexpr double kBoundFactor = 2.0;
const double kBoundMargin = std::log(1.5);
constexpr double kBoundWeight = 1E4;
// A resonance set with a1 free keeps a1 within 30 % of -E_r/kT: it still stands for a resonance
// near E_r (or a few close ones), not for a growth term.
constexpr double kA1Freedom = 0.3;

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

// A set with the indices of its free coefficients. A bounded a1 is a1 = a1Centre (1 + 0.3 tanh u)
// with u the free parameter.
struct Model {
  FittedSet set;
  std::vector<int> free;
  bool a1Bounded = false;
  double a1Centre = 0;
};

// ln(rate) at the fitted temperatures (the first `fitted` points), then ln(rate) at temperatures
// beyond the fitted range where the entry is only held within a factor of the rate.
struct Problem {
  std::vector<std::array<double, 7>> b; // basis at each temperature
  std::vector<double> y;                // ln(rate)
  std::size_t fitted = 0;
  bool bounds() const { return y.size() > fitted; }
};

// The part of a bound point's residual beyond the margin, and its derivative.
double beyondMargin(double r) {
  return r > kBoundMargin ? r - kBoundMargin : r < -kBoundMargin ? r + kBoundMargin : 0.0;
}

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

double cost(const std::vector<Model> &models, const Problem &p, const std::vector<double> &w) {
  double c = 0;
  for (std::size_t i = 0; i < p.y.size(); ++i) {
    double r = lnSum(models, p.b[i]) - p.y[i];
    if (i >= p.fitted) r = beyondMargin(r);
    c += w[i] * r * r;
  }
  return std::isfinite(c) ? c : HUGE_VAL;
}

// Weighted linear least squares for the free coefficients of a single set at the fitted
// temperatures: ln(rate) minus the fixed terms is linear in them.
bool solveLinear(Model &model, const Problem &p, const std::vector<double> &w) {
  const std::size_t n = p.fitted, m = model.free.size();
  std::size_t used = 0;
  for (std::size_t i = 0; i < n; ++i) used += w[i] > 0;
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

// The free parameters of the sets, in order; a bounded a1 as its u.
std::vector<double> pack(const std::vector<Model> &models) {
  std::vector<double> x;
  for (const auto &m : models)
    for (const int j : m.free) {
      const double a = m.set.a[static_cast<std::size_t>(j)];
      if (j == 1 && m.a1Bounded)
        x.push_back(std::atanh(std::clamp((a / m.a1Centre - 1) / kA1Freedom, -0.999, 0.999)));
      else
        x.push_back(a);
    }
  return x;
}

void unpack(const gsl_vector *x, std::vector<Model> &models) {
  std::size_t k = 0;
  for (auto &m : models)
    for (const int j : m.free) {
      const double v = gsl_vector_get(x, k++);
      m.set.a[static_cast<std::size_t>(j)] =
          j == 1 && m.a1Bounded ? m.a1Centre * (1 + kA1Freedom * std::tanh(v)) : v;
    }
}

int residuals(const gsl_vector *x, void *params, gsl_vector *f) {
  auto *d = static_cast<NonlinearData *>(params);
  unpack(x, *d->models);
  for (std::size_t i = 0; i < d->p->y.size(); ++i) {
    double r = lnSum(*d->models, d->p->b[i]) - d->p->y[i];
    if (i >= d->p->fitted) r = beyondMargin(r);
    gsl_vector_set(f, i, std::sqrt((*d->w)[i]) * r);
  }
  return GSL_SUCCESS;
}

int jacobian(const gsl_vector *x, void *params, gsl_matrix *J) {
  auto *d = static_cast<NonlinearData *>(params);
  unpack(x, *d->models);
  std::vector<double> shares;
  for (std::size_t i = 0; i < d->p->y.size(); ++i) {
    const double r = lnSum(*d->models, d->p->b[i], &shares) - d->p->y[i];
    double sw = std::sqrt((*d->w)[i]);
    if (i >= d->p->fitted && beyondMargin(r) == 0) sw = 0;
    std::size_t k = 0;
    for (std::size_t s = 0; s < d->models->size(); ++s) {
      const Model &m = (*d->models)[s];
      for (const int j : m.free) {
        double dj = sw * shares[s] * d->p->b[i][static_cast<std::size_t>(j)];
        if (j == 1 && m.a1Bounded) {
          const double t = std::tanh(gsl_vector_get(x, k));
          dj *= m.a1Centre * kA1Freedom * (1 - t * t);
        }
        gsl_matrix_set(J, i, k++, dj);
      }
    }
  }
  return GSL_SUCCESS;
}

// All free coefficients of the sets together (ln of a sum of exponentials is not linear, and a
// bound beyond the range is not either).
void solveNonlinear(std::vector<Model> &models, const Problem &p, const std::vector<double> &w) {
  const std::vector<double> x0 = pack(models);
  const std::size_t n = p.y.size(), np = x0.size();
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
  for (std::size_t k = 0; k < np; ++k) gsl_vector_set(x, k, x0[k]);
  const std::vector<Model> start = models;
  const double startCost = cost(start, p, w);
  int info = 0;
  bool usable = gsl_multifit_nlinear_init(x, &fdf, work) == GSL_SUCCESS;
  if (usable) {
    // Whatever the driver's reason to stop (converged, no further progress, iteration limit),
    // its position is kept when it is finite and no worse than the start.
    gsl_multifit_nlinear_driver(200, 1E-10, 1E-10, 0.0, nullptr, nullptr, &info, work);
    unpack(gsl_multifit_nlinear_position(work), models);
    for (const auto &m : models)
      for (const double a : m.set.a) usable = usable && std::isfinite(a);
    usable = usable && cost(models, p, w) <= startCost;
  }
  if (!usable) models = start;
  gsl_vector_free(x);
  gsl_multifit_nlinear_free(work);
}

bool boundsKept(const std::vector<Model> &models, const Problem &p) {
  for (std::size_t i = p.fitted; i < p.y.size(); ++i)
    if (beyondMargin(lnSum(models, p.b[i]) - p.y[i]) != 0) return false;
  return true;
}

// One set alone at the fitted temperatures is linear; several sets, a bounded a1 or weights on
// the bound go to the nonlinear solver.
bool solve(std::vector<Model> &models, const Problem &p, const std::vector<double> &w) {
  std::size_t np = 0, used = 0;
  for (const auto &m : models) np += m.free.size();
  for (std::size_t i = 0; i < p.fitted; ++i) used += w[i] > 0;
  if (used < np) return false;
  bool bounded = false;
  for (std::size_t i = p.fitted; i < w.size(); ++i) bounded = bounded || w[i] > 0;
  if (models.size() == 1 && !models[0].a1Bounded && !bounded)
    return solveLinear(models[0], p, w);
  solveNonlinear(models, p, w);
  return true;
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
  double boundFactor = 1; // the largest factor between entry and rate beyond the fitted range
  bool ok = false;
  bool bounded() const { return boundFactor <= kBoundFactor; }
};

// Starting values for several sets: each set in turn fitted alone (linearly) to what the others
// leave of the rate, weighted by the square of its share there, so that each set takes the
// temperatures where it matters; a few rounds. The start of the joint fit is the better of this
// and the sets as given.
void backfit(std::vector<Model> &models, const Problem &p) {
  const std::size_t n = p.fitted;
  std::vector<Model> trial = models;
  for (int round = 0; round < 3; ++round)
    for (std::size_t s = 0; s < trial.size(); ++s) {
      Problem rest;
      std::vector<double> w;
      for (std::size_t i = 0; i < n; ++i) {
        double others = 0;
        for (std::size_t o = 0; o < trial.size(); ++o)
          if (o != s) others += std::exp(exponent(trial[o].set.a, p.b[i]) - p.y[i]);
        const double share = 1 - others; // of the rate, left for set s
        if (share > 1E-3) {
          rest.b.push_back(p.b[i]);
          rest.y.push_back(p.y[i] + std::log(share));
          w.push_back(std::min(share, 1.0) * std::min(share, 1.0));
        }
      }
      rest.fitted = rest.y.size();
      Model m = trial[s];
      if (rest.fitted < 2 * m.free.size() || !solveLinear(m, rest, w)) continue;
      if (m.a1Bounded)
        m.set.a[1] = std::clamp(m.set.a[1], m.a1Centre * (1 + kA1Freedom),
                                m.a1Centre * (1 - kA1Freedom));
      bool finite = true;
      for (const double a : m.set.a) finite = finite && std::isfinite(a);
      if (finite) trial[s] = m;
    }
  std::vector<double> unit(p.y.size(), 0.0); // the fitted temperatures alone
  std::fill(unit.begin(), unit.begin() + static_cast<long>(n), 1.0);
  if (cost(trial, p, unit) < cost(models, p, unit)) models = trial;
}

// The robust fit at the fitted temperatures first; then, when the sets leave the bound beyond the
// range, the bound is brought in with weights rising to kBoundWeight (each fit starting where the
// one before ended), so that the sets move towards it without jumping.
Trial fitRobust(std::vector<Model> models, const Problem &p) {
  Trial t;
  const std::size_t n = p.fitted;
  std::vector<double> w(p.y.size(), 0.0);
  std::fill(w.begin(), w.begin() + static_cast<long>(n), 1.0);
  if (models.size() > 1) backfit(models, p);
  for (int iteration = 0; iteration < 10; ++iteration) {
    if (!solve(models, p, w)) return t;
    std::vector<double> r(n), absr(n);
    for (std::size_t i = 0; i < n; ++i) {
      r[i] = lnSum(models, p.b[i]) - p.y[i];
      absr[i] = std::fabs(r[i]);
    }
    const double scale = std::max(1.4826 * median(absr), kScaleFloor);
    double change = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double u = r[i] / (kBiweightCut * scale);
      const double next = std::fabs(u) < 1 ? (1 - u * u) * (1 - u * u) : 0.0;
      change = std::max(change, std::fabs(next - w[i]));
      w[i] = next;
    }
    if (change < 1E-3) break;
  }
  if (!solve(models, p, w)) return t;
  for (const double weight : {1.0, 1E2, kBoundWeight}) {
    if (boundsKept(models, p)) break;
    std::fill(w.begin() + static_cast<long>(n), w.end(), weight);
    solveNonlinear(models, p, w);
  }
  for (const auto &m : models)
    for (const double a : m.set.a)
      if (!std::isfinite(a)) return t;
  t.models = models;
  t.weights.assign(w.begin(), w.begin() + static_cast<long>(n));
  t.keptMax = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (w[i] == 0) {
      ++t.leftOut;
      continue;
    }
    t.keptMax = std::max(t.keptMax, std::fabs(std::expm1(lnSum(models, p.b[i]) - p.y[i])));
  }
  for (std::size_t i = n; i < p.y.size(); ++i)
    t.boundFactor = std::max(t.boundFactor, std::exp(std::fabs(lnSum(models, p.b[i]) - p.y[i])));
  t.ok = std::isfinite(t.keptMax);
  return t;
}

// Few temperatures left out: the fit follows the rate, and what it leaves is local.
bool fewLeftOut(const Trial &t, std::size_t n) {
  return t.leftOut <= std::max<int>(2, static_cast<int>(n) / 5);
}

// A configuration is better when it keeps the bounds beyond the range, follows the rate at all
// but a few temperatures, and is closer to it there; with more sets it must be clearly closer.
bool better(const Trial &candidate, const Trial &current, std::size_t n) {
  if (!candidate.ok) return false;
  if (!current.ok) return true;
  if (candidate.bounded() != current.bounded()) return candidate.bounded();
  if (fewLeftOut(candidate, n) != fewLeftOut(current, n)) return fewLeftOut(candidate, n);
  if (!candidate.bounded() && candidate.boundFactor < 0.5 * current.boundFactor) return true;
  if (candidate.models.size() <= current.models.size())
    return candidate.keptMax < current.keptMax;
  return candidate.keptMax < 0.8 * current.keptMax;
}

bool done(const Trial &t, std::size_t n) {
  return t.ok && t.keptMax <= kTarget && fewLeftOut(t, n) && t.bounded();
}

// What the search starts from: the reaction's non-resonant forms, the narrow-resonance sets of
// the given resonances, and whether their a1 is free.
struct Pool {
  std::vector<Model> nonResonant; // the alternatives for the one non-resonant set
  std::vector<Model> narrow;      // largest share of the rate first
  std::size_t narrowFirst = 0;    // the search starts from this many narrow sets together
};

// Sets added one at a time: at each step every set not yet used (the non-resonant set, each
// narrow set, and broad sets started from fits of what the sets so far leave of the rate: the
// non-resonant form, and a resonance of its own energy, a0 and a1 from the rest, then a2 ... a5
// free as well for its shape) is fitted together with the sets so far, and the closest is carried
// on, even when it is no better than the sets before it: a rate may need two more sets where one
// does not help. The best configuration found is returned.
Trial forwardSearch(const Pool &pool, const Problem &p, std::size_t maxSets) {
  const std::size_t n = p.fitted;
  Trial current, best;
  bool nonResonantUsed = false;
  std::vector<bool> narrowUsed(pool.narrow.size(), false);
  if (pool.narrowFirst > 0) {
    const std::size_t first = std::min({pool.narrowFirst, pool.narrow.size(), maxSets});
    // Taken as the resonances give them: what they leave of the rate starts the next set.
    current.models.assign(pool.narrow.begin(), pool.narrow.begin() + static_cast<long>(first));
    std::fill(narrowUsed.begin(), narrowUsed.begin() + static_cast<long>(first), true);
    // They may be the whole rate.
    if (const Trial alone = fitRobust(current.models, p); alone.ok) best = alone;
  }
  while (current.models.size() < maxSets && !done(best, n)) {
    // What the sets so far leave of the rate, weighted where it is a larger part of the rate.
    Problem left;
    std::vector<double> w;
    for (std::size_t i = 0; i < n; ++i) {
      const double rate = std::exp(p.y[i]);
      const double rest =
          current.models.empty() ? rate : rate - std::exp(lnSum(current.models, p.b[i]));
      if (rest > 1E-3 * rate) {
        left.b.push_back(p.b[i]);
        left.y.push_back(std::log(rest));
        w.push_back(std::min(rest / rate, 1.0));
      }
    }
    left.fitted = left.y.size();

    std::vector<std::pair<Model, int>> options; // -1 non-resonant, -2 broad, k narrow set k
    if (!nonResonantUsed)
      for (Model m : pool.nonResonant) {
        if (left.fitted >= 4 && !solveLinear(m, left, w)) continue;
        options.push_back({m, -1});
      }
    for (std::size_t k = 0; k < pool.narrow.size(); ++k)
      if (!narrowUsed[k]) options.push_back({pool.narrow[k], static_cast<int>(k)});
    if (left.fitted >= 4 && !current.models.empty()) {
      Model tail = pool.nonResonant.front();
      tail.set.kind = FittedSetKind::BroadResonance;
      if (solveLinear(tail, left, w)) options.push_back({tail, -2});
      Model resonance;
      resonance.set.kind = FittedSetKind::BroadResonance;
      resonance.set.a = {0, 0, 0, 0, 0, 0, -1.5};
      resonance.free = {0, 1};
      if (solveLinear(resonance, left, w) && resonance.set.a[1] < 0) {
        options.push_back({resonance, -2});
        resonance.free = {0, 1, 2, 3, 4, 5};
        options.push_back({resonance, -2});
      }
    }
    Trial next;
    int chosen = 0;
    for (const auto &[start, tag] : options) {
      auto models = current.models;
      models.push_back(start);
      const Trial t = fitRobust(models, p);
      if (!t.ok) continue;
      const bool closer =
          !next.ok || (t.bounded() != next.bounded() ? t.bounded()
                       : fewLeftOut(t, n) != fewLeftOut(next, n)
                           ? fewLeftOut(t, n)
                           : t.keptMax < next.keptMax);
      if (closer) {
        next = t;
        chosen = tag;
      }
    }
    if (!next.ok) break;
    if (chosen == -1) nonResonantUsed = true;
    if (chosen >= 0) narrowUsed[static_cast<std::size_t>(chosen)] = true;
    current = next;
    if (better(current, best, n)) best = current;
  }
  return best;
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
  p.fitted = n;
  // The rate beyond the fitted range bounds the entry there (unless the fit is unconstrained).
  const double lowest = *std::min_element(result.T9.begin(), result.T9.end());
  const double highest = *std::max_element(result.T9.begin(), result.T9.end());
  std::vector<RatePoint> beyond;
  for (const auto &b : input.beyond)
    if (b.T9 > 0 && std::isfinite(b.T9) && (b.T9 < lowest || b.T9 > highest) && b.rate > 0 &&
        std::isfinite(b.rate))
      beyond.push_back(b);
  if (!input.unconstrained)
    for (const auto &b : beyond) {
      p.b.push_back(basis(b.T9));
      p.y.push_back(std::log(b.rate));
    }

  const double mu = r.A1 * r.A2 / (r.A1 + r.A2);
  const bool charged = r.Z1 * r.Z2 > 0;
  const double B = 4.2487 * std::cbrt(r.Z1 * r.Z1 * r.Z2 * r.Z2 * mu);
  Pool pool;
  // For neutrons the s-wave or p-wave behaviour, whichever fits.
  for (const double a6 : charged ? std::vector<double>{-2.0 / 3} : std::vector<double>{0.0, 1.0}) {
    Model m;
    m.set.kind = FittedSetKind::NonResonant;
    m.set.a = {0, 0, charged ? -B : 0.0, 0, 0, 0, a6};
    m.free = {0, 3, 4, 5};
    pool.nonResonant.push_back(m);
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
  for (const auto &c : narrow) {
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
    m.a1Centre = m.set.a[1];
    pool.narrow.push_back(m);
  }

  // The strategies, until one is within 1 %: with resonances, their narrow sets first (a1 =
  // -E_r/kT, all but one place of the entry), then sets one at a time from none; the same with a1
  // free within its bounds; and, when the best is still above 5 % or beyond the bounds, more sets
  // (as many as rate libraries use for a rate).
  const std::size_t maxSets =
      static_cast<std::size_t>(std::clamp(input.maxSets, 1, kMostReaclibSets));
  Pool freed = pool;
  for (auto &m : freed.narrow) {
    m.free = {0, 1};
    m.a1Bounded = true;
  }
  Trial best;
  auto consider = [&](Pool strategy, std::size_t sets, bool narrowFirst) {
    if (done(best, n) || (narrowFirst && strategy.narrow.empty())) return;
    strategy.narrowFirst = narrowFirst ? sets - 1 : 0;
    const Trial t = forwardSearch(strategy, p, sets);
    if (better(t, best, n)) best = t;
  };
  const std::size_t most = static_cast<std::size_t>(kMostReaclibSets);
  for (const std::size_t sets : {maxSets, most}) {
    if (sets == most && (maxSets == most || input.maxSets < 5 ||
                         (best.ok && best.keptMax <= kWarnAbove && best.bounded())))
      break;
    for (const Pool *strategy : {&pool, &freed}) {
      if (sets > 1) consider(*strategy, sets, true);
      consider(*strategy, sets, false);
    }
  }
  if (!best.ok) {
    result.failure = "the least-squares fits of the sets failed";
    return result;
  }

  // A set that is less than a millionth of the rate at every fitted temperature adds nothing a
  // network could see: it is not written.
  std::vector<double> largestShare(best.models.size(), 0.0), shares;
  for (std::size_t i = 0; i < n; ++i) {
    lnSum(best.models, p.b[i], &shares);
    for (std::size_t s = 0; s < shares.size(); ++s)
      largestShare[s] = std::max(largestShare[s], shares[s]);
  }
  std::vector<Model> kept;
  for (std::size_t s = 0; s < best.models.size(); ++s)
    if (largestShare[s] >= kDeadShare) kept.push_back(best.models[s]);
  if (kept.empty()) kept = best.models;
  // The non-resonant set comes first, as readers of an entry expect.
  std::stable_partition(kept.begin(), kept.end(), [](const Model &m) {
    return m.set.kind == FittedSetKind::NonResonant;
  });

  // What the fit gives at every temperature.
  for (const auto &m : kept) result.sets.push_back(m.set);
  double sumSquares = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double fit = std::exp(lnSum(kept, p.b[i]));
    const double d = fit / result.rate[i] - 1;
    result.fit.push_back(fit);
    result.deviation.push_back(d);
    sumSquares += d * d;
    if (std::fabs(d) > result.maxDeviation) {
      result.maxDeviation = std::fabs(d);
      result.maxDeviationT9 = result.T9[i];
    }
    const bool leftOut = best.weights[i] == 0;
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

  // The entry against the rate beyond the fitted range.
  for (const auto &b : beyond) {
    const double factor = std::exp(std::fabs(lnSum(kept, basis(b.T9)) - std::log(b.rate)));
    if (factor > result.beyondFactor) {
      result.beyondFactor = factor;
      result.beyondFactorT9 = b.T9;
    }
  }
  result.beyondChecked = !beyond.empty();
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
