// The three rate computations on a temperature grid: the simple Gamow-peak approximation, the
// non-resonant integral over the Gamow window, and narrow resonances with Breit-Wigner tails,
// with the numbers of rate/rate_physics.h, the comparison with the compilations, and the
// analytic forms fitted to the computed rate.
#include "rate/rate_engine.h"

#include "numerics/phystm.h"
#include "rate/compilation_values.h"
#include "reaction/compilations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace tarvena {

namespace {

// A failure below the entry point: the entry point turns it into the result's Failure.
struct Stop {
  Failure failure;
};

[[noreturn]] void fail(FailureCode code, std::string input, std::string detail) {
  throw Stop{Failure{code, std::move(input), std::move(detail)}};
}

std::string resonanceName(int k) {
  return "Resonance " + std::to_string(k);
}

std::string temperatureName(std::size_t i) {
  return "Temperature " + std::to_string(i + 1);
}

// ------------------------------------------------------------------------------------------
// The S-factor the non-resonant rate integrates: a fit or the interpolation.

struct SFactorSource {
  const SFactorFit *fit = nullptr;
  InterpolationPoints points;
  EnergyRange range; // the energies of the interpolation's points
  // A neutron curve below its first point: sigma ~ 1/v, S(E) = S(E1) sqrt(E/E1).
  bool oneOverVBelow = false;
  std::optional<double> at(double E) const {
    if (fit) return EvaluateFit(*fit, E);
    if (oneOverVBelow && E < range.low) {
      const std::optional<double> first = interlin(points, range.low);
      if (!first) return std::nullopt;
      return *first * std::sqrt(E / range.low);
    }
    return interlin(points, E);
  }
};

// The non-resonant integral at one temperature, checked against twice the points. Where the two
// differ by more than 1 % (a narrow resonance in the curve, a steep edge that the sum resolves
// badly) the points are doubled until two successive sums agree to 0.1 %, and that sum is the
// rate: the number of points asked for is the least the integral is given.
struct WindowIntegral {
  double rate = 0;
  double points = 0;  // the points of the sum taken
  double outside = 0; // share of the rate from energies outside the interpolated data
  bool refined = false;
  bool converged = true;
};

inline constexpr double kRefinementTrigger = 0.01;
inline constexpr double kRefinementTolerance = 1E-3;
inline constexpr double kMostRefinedPoints = 1 << 20;

WindowIntegral integrateWindow(const GamowPeak &g, const SFactorSource &curve,
                               const RateIntegration &steps, const ReactionQuantities &q,
                               std::size_t i) {
  const auto at = [&curve](double E) { return curve.at(E); };
  const auto sum = [&](double points, double *outside) {
    const auto value = NonResonantIntegral(g, at, steps.widths, points, q,
                                           curve.fit ? nullptr : &curve.range, outside);
    if (!value)
      fail(FailureCode::Numerical, temperatureName(i),
           "the non-resonant integral has no value (an energy 0 in the Gamow window, or the "
           "S-factor has none)");
    return *value;
  };
  WindowIntegral w;
  w.points = steps.points;
  w.rate = sum(w.points, &w.outside);
  double previous = sum(2 * w.points, nullptr);
  if (!(std::fabs(previous - w.rate) > kRefinementTrigger * std::fabs(previous))) return w;
  w.refined = true;
  double points = 2 * w.points;
  for (;;) {
    if (points >= kMostRefinedPoints) {
      w.converged = false;
      break;
    }
    points *= 2;
    const double next = sum(points, nullptr);
    const bool agree = std::fabs(next - previous) <= kRefinementTolerance * std::fabs(next);
    previous = next;
    if (agree) break;
  }
  w.rate = previous;
  w.points = points;
  return w;
}

// ------------------------------------------------------------------------------------------
// Resonances.

struct Resonance {
  int number = 0; // in the resonance list, from 1
  int l = 0;
  double J = 0, Er = 0, Gp = 0, Gg = 0, Gtot = 0, a = 0, Ef = 0, lambda = 0;
  ResonanceShape shape = ResonanceShape::Automatic;
  bool hasTail() const { return Gp >= 0; }
  // Whether the resonance may be integrated at some temperature (it then needs its channel's
  // penetration table).
  bool mayIntegrate() const {
    return Gp >= 0 && a > 0 && shape != ResonanceShape::GamowPeakTail &&
           !(shape == ResonanceShape::Narrow && Er > 0);
  }
  // Prepared once: penetration at Er (0.5 below threshold or without radius).
  double P = 0.5;
  const PenetrationTable *table = nullptr; // the channel's, when the resonance may be integrated
  // Filled by the temperature loop.
  double strength = 0; // omega gamma, MeV
  int tailCount = 0;   // temperatures at which the resonance is seen through its tail
  std::vector<double> tail;
};

std::vector<Resonance> selectedResonances(const RateInput &input) {
  if (input.resonances.size() > static_cast<std::size_t>(kMaxResonances))
    fail(FailureCode::OutOfRange, "Resonances",
         "more than " + std::to_string(kMaxResonances) + " resonances");
  std::vector<Resonance> resonances;
  for (std::size_t k = 0; k < input.resonances.size(); ++k) {
    const RateResonance &in = input.resonances[k];
    if (!in.selected) continue;
    Resonance r;
    r.number = static_cast<int>(k) + 1;
    const double l = std::nearbyint(in.l);
    if (!(l >= 0 && l <= kMaxOrbitalL))
      fail(FailureCode::OutOfRange, resonanceName(r.number),
           "l must be a whole number from 0 to " + std::to_string(kMaxOrbitalL));
    r.l = static_cast<int>(l);
    r.J = in.J;
    r.Er = in.Er;
    r.Gp = in.Gp;
    r.Gg = in.Gg;
    r.Gtot = in.Gtot;
    r.a = in.radius;
    r.Ef = in.Ef;
    r.lambda = in.multipole;
    r.shape = in.shape;
    r.tail.assign(input.T9.size(), 0.0);
    resonances.push_back(std::move(r));
  }
  return resonances;
}

// Penetration factors at the resonance energies and the terms each resonance contributes; the
// penetration tables of the channels (l, a) of resonances that may be integrated, over the
// energies their integrals span at the temperatures of the grid.
void prepareResonances(std::vector<Resonance> &resonances, const std::vector<double> &T9,
                       const ReactionQuantities &q, std::vector<PenetrationTable> &tables,
                       RateOutput &out) {
  ChannelSpans spans;
  for (const Resonance &r : resonances) {
    if (!r.mayIntegrate()) continue;
    double low = HUGE_VAL, high = 0;
    for (const double T : T9) {
      const auto g = GamowPeakAt(T, q);
      if (!g) continue;
      const BroadRange range = BroadIntegrationRange(r.Er, std::max(r.Gtot, r.Gp + r.Gg), *g, q);
      low = std::min(low, range.low);
      high = std::max(high, range.high);
    }
    spans.widen(r.l, r.a, low, high);
  }
  tables = spans.tables(q);
  for (Resonance &r : resonances) {
    for (const PenetrationTable &t : tables)
      if (r.mayIntegrate() && t.l() == r.l && t.radius() == r.a) r.table = &t;
    if (r.Er > 0 && r.a > 0) {
      const auto P = PenetrationFactor(r.l, r.a, r.Er, q);
      if (!P)
        fail(FailureCode::Numerical, resonanceName(r.number),
             "no penetration factor at the resonance energy");
      r.P = *P;
    } else {
      r.P = 0.5;
    }
    out.resonanceColumns.push_back({r.number, r.Er, r.hasTail(), r.Er > 0});
  }
}

// Penetration factors at the Gamow peak of one temperature. Resonances of one channel (same l
// and radius) share them, which spares most Coulomb-function calls of a long resonance list.
class GamowPenetrations {
 public:
  std::optional<double> at(int l, double a, double E0, const ReactionQuantities &q) {
    for (const Entry &e : entries_)
      if (e.l == l && e.a == a) return e.P;
    const auto P = PenetrationFactor(l, a, E0, q);
    if (P) entries_.push_back({l, a, *P});
    return P;
  }

 private:
  struct Entry {
    int l;
    double a, P;
  };
  std::vector<Entry> entries_;
};

// The resonances' terms at one temperature, added to `row` as they are computed.
double resonantRate(std::size_t i, const GamowPeak &g, std::vector<Resonance> &resonances,
                    const ReactionQuantities &q, RateRow &row) {
  double total = 0.0;
  GamowPenetrations penetrations;
  for (Resonance &r : resonances) {
    const ResonanceStatistics stats = ResonanceStatisticsOf(r.J, r.Er, r.Gp, r.Gg, r.Gtot, q);
    const double omega = stats.omega, otherWidth = stats.otherWidth;
    TailResonance t;
    t.l = r.l;
    t.Er = r.Er;
    t.particleWidth = r.Gp;
    t.gammaWidth = r.Gg;
    t.otherWidth = otherWidth;
    t.Ef = r.Ef;
    t.multipolarity = r.lambda;
    t.omega = omega;
    t.penetrationAtEr = r.P;
    const ResonanceTermValues v = ResonanceTermsOf(
        r.shape, t, r.a, g, q, r.table, [&] { return penetrations.at(r.l, r.a, g.E0, q); });
    switch (v.fault) {
      case ResonanceTermFault::None: break;
      case ResonanceTermFault::ZeroTotalWidth:
        fail(FailureCode::InvalidInput, resonanceName(r.number), "the total width is 0");
      case ResonanceTermFault::NoChannelRadius:
        fail(FailureCode::InvalidInput, resonanceName(r.number), kTailRadiusDetail);
      case ResonanceTermFault::NoPenetrationAtE0:
        fail(FailureCode::Numerical, resonanceName(r.number),
             "no penetration factor at the Gamow peak of " + temperatureName(i));
      case ResonanceTermFault::NoTail:
        fail(FailureCode::Numerical, resonanceName(r.number),
             "the Breit-Wigner tail or integral has no value (Er = Ef, or a zero denominator)");
    }
    r.strength = v.strength;
    ResonanceTerms terms;
    terms.tail = v.tail;
    terms.narrow = v.narrow;
    if (v.tailTaken) {
      ++r.tailCount;
      r.tail[i] = terms.tail;
    }
    row.resonances.push_back(terms);
    total += terms.tail + terms.narrow;
  }
  return total;
}

// ------------------------------------------------------------------------------------------
// Analytic forms after the temperature loop.

// The rows an analytic fit can use: a rate and a finite fit factor.
std::vector<std::size_t> fitRows(const RateOutput &out, std::size_t count) {
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < count && i < out.rows.size(); ++i)
    if (out.rows[i].rate && !out.rows[i].noFitFactor) rows.push_back(i);
  return rows;
}

std::string temperatureCount(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " temperature" : " temperatures");
}

// The analytic form c(1) ... c(m) of `values` (one per row of `rows`), or why there is none.
std::optional<std::vector<double>> fitForm(const std::vector<double> &T9,
                                           const std::vector<double> &factor,
                                           const std::vector<std::size_t> &rows,
                                           const std::vector<double> &values, int m,
                                           const std::string &what, RateOutput &out) {
  if (rows.size() < static_cast<std::size_t>(m)) {
    out.fitsSkipped.push_back(what + ": " + std::to_string(m) + " coefficients cannot be fitted to " +
                              temperatureCount(rows.size()) + " with a rate; not made");
    return std::nullopt;
  }
  std::vector<double> x, f;
  for (const std::size_t i : rows) {
    x.push_back(T9[i]);
    f.push_back(factor[i]);
  }
  auto c = FitRateForm(x, values, f, m);
  if (!c)
    out.fitsSkipped.push_back(
        what + ": the fit has no unique solution or a coefficient that is not finite; not made");
  return c;
}

void fitNonResonant(const std::vector<double> &T9, const std::vector<double> &factor, int m,
                    RateOutput &out) {
  const std::vector<std::size_t> rows = fitRows(out, T9.size());
  std::vector<double> rates;
  for (const std::size_t i : rows) rates.push_back(*out.rows[i].rate);
  const auto c = fitForm(T9, factor, rows, rates, m, "The analytic fit of the rate", out);
  if (!c) return;
  out.analyticFit = *c;
  for (std::size_t i = 0; i < T9.size(); ++i) {
    if (out.rows[i].noFitFactor) continue;
    double sum = 0.0, power = 1.0;
    for (const double cj : *c) {
      sum += cj * power;
      power *= T9[i];
    }
    out.rows[i].analyticFit = sum / factor[i];
  }
}

void fitResonant(const std::vector<double> &T9, const std::vector<double> &factor,
                 const std::vector<Resonance> &resonances, bool fitEachResonance,
                 const ReactionQuantities &q, RateOutput &out) {
  const double K = q.constants.invBoltzmann;
  const std::size_t N = T9.size();
  std::vector<double> narrow(N, 0.0), tailFit(N, 0.0);
  for (const Resonance &r : resonances) {
    ResonanceFit fit;
    fit.resonance = r.number;
    if (r.Er > 0) {
      NarrowForm form;
      form.Er = r.Er;
      form.W = r.strength * q.Cnar / std::pow(q.mu, 1.5);
      form.exponent = K * r.Er;
      form.T0 = NarrowResonanceTemperature(r.Er, q);
      for (std::size_t i = 0; i < N; ++i)
        narrow[i] += form.W * std::pow(T9[i], -1.5) * std::exp(-form.exponent / T9[i]);
      fit.narrow = form;
    }
    if (fitEachResonance && r.tailCount > 3) {
      const auto count = static_cast<std::size_t>(r.tailCount);
      const std::vector<std::size_t> rows = fitRows(out, count);
      std::vector<double> tails;
      for (const std::size_t i : rows) tails.push_back(r.tail[i]);
      const auto c = fitForm(T9, factor, rows, tails, 3,
                             "The fit of the tail of " + resonanceName(r.number), out);
      if (c) {
        fit.tail = *c;
        for (const std::size_t i : rows) {
          const double T = T9[i];
          tailFit[i] += ((*c)[0] + (*c)[1] * T + (*c)[2] * T * T) / factor[i];
        }
      }
    }
    out.resonanceFits.push_back(std::move(fit));
  }
  if (!fitEachResonance) {
    std::vector<std::vector<double>> basis;
    std::vector<double> logNarrow;
    std::size_t usable = 0;
    for (std::size_t i = 0; i < N; ++i) {
      if (!out.rows[i].rate) continue;
      ++usable;
      if (narrow[i] == 0) {
        out.multiresonanceTooCold = true;
        return;
      }
      logNarrow.push_back(std::log(narrow[i]));
      basis.push_back({1.0, std::log(T9[i]), 1.0 / T9[i]});
    }
    if (usable < 3) {
      out.fitsSkipped.push_back("The multiresonance fit: 3 coefficients cannot be fitted to " +
                                temperatureCount(usable) + " with a rate; not made");
      return;
    }
    // ln(rate) = c1 + c2 ln T9 + c3 / T9, by linear least squares with unit weights.
    const LeastSquaresResult solved = LinearLeastSquares(basis, logNarrow);
    if (!solved.ok()) {
      out.fitsSkipped.emplace_back("The multiresonance fit has no unique solution; not made");
      return;
    }
    const std::vector<double> &c = solved.coefficients;
    out.multiresonance = std::array<double, 3>{c[0], c[1], c[2]};
    for (std::size_t i = 0; i < N; ++i)
      narrow[i] = std::exp(c[0] + c[1] * std::log(T9[i]) + c[2] / T9[i]);
  }
  for (std::size_t i = 0; i < N; ++i)
    if (out.rows[i].rate && !out.rows[i].noFitFactor)
      out.rows[i].analyticFit = narrow[i] + tailFit[i];
}

// ------------------------------------------------------------------------------------------

void run(const RateInput &input, const CompilationLists &lists, const RunContext *context,
         RateOutput &out) {
  const RateReaction &rx = input.reaction;
  const ReactionQuantities q =
      ReactionConstants(rx.A1, rx.A2, rx.Z1, rx.Z2, rx.I1, rx.I2, input.constants);
  const RateMethod method = input.method;
  const bool withCurve = method == RateMethod::NonResonant || method == RateMethod::Total;
  const bool withResonances = method == RateMethod::Resonant || method == RateMethod::Total;
  const std::vector<double> &T9 = input.T9;
  if (T9.size() > static_cast<std::size_t>(kMaxTemperatures))
    fail(FailureCode::OutOfRange, "Temperature grid",
         "more than " + std::to_string(kMaxTemperatures) + " temperatures");
  out.tableReached = true;

  SFactorSource curve;
  if (withCurve && input.fitNumber == 0) {
    auto points = InterpolationOf(input.data, input.dataLogS);
    if (!points)
      fail(FailureCode::InvalidInput, "S-factor data",
           input.dataLogS ? "ln S needs S-factors greater than 0, with usable uncertainties"
                          : "points at one energy cannot be averaged (their uncertainties)");
    curve.points = std::move(*points);
    if (!curve.points.energy.empty())
      curve.range = {curve.points.energy.front(), curve.points.energy.back()};
    out.dataRange = curve.range;
    curve.oneOverVBelow = q.Z1 * q.Z2 == 0 && !input.holdBelowFirstPoint && curve.range.low > 0;
    out.oneOverVBelowData = curve.oneOverVBelow;
  }

  // The compilations, looked for in either order of the nuclei.
  const CA88Entry *ca88 = nullptr;
  const KestoEntry *kesto = nullptr;
  if (input.compareCA88) {
    ca88 = FindCA88Entry(lists, q.A1, q.Z1, q.A2, q.Z2);
    out.ca88Shown = ca88 != nullptr;
    out.ca88Missing = !out.ca88Shown;
  }
  if (input.compareKesto) {
    kesto = FindKestoEntry(lists, q.A1, q.Z1, q.A2, q.Z2);
    out.kestoShown = kesto != nullptr;
    out.kestoMissing = !out.kestoShown;
  }
  out.headersReady = true;
  out.B = 3.0 * q.constants.invBoltzmann * q.CE0;

  if (withCurve && input.fitNumber >= 1) {
    if (!input.fit)
      fail(FailureCode::InvalidInput, "Fit " + std::to_string(input.fitNumber),
           "there is no such fit");
    curve.fit = &*input.fit;
  }
  if (withCurve && input.fitNumber < 0)
    fail(FailureCode::InvalidInput, "S-factor curve", "no fit of the S-factor is chosen");
  if (method == RateMethod::NonResonant &&
      !(input.fitDegree >= 0 && input.fitDegree < kMaxFitCoefficients))
    fail(FailureCode::OutOfRange, "Analytic fit",
         "the degree must be a whole number from 0 to " + std::to_string(kMaxFitCoefficients - 1));

  std::vector<Resonance> resonances;
  std::vector<PenetrationTable> tables;
  if (withResonances) {
    resonances = selectedResonances(input);
    prepareResonances(resonances, T9, q, tables, out);
  }

  std::vector<double> factor;
  for (std::size_t i = 0; i < T9.size(); ++i) {
    if (context && context->cancelled()) {
      out.cancelled = true;
      return;
    }
    const double T = T9[i];
    out.rows.emplace_back();
    RateRow &row = out.rows.back();
    row.T9 = T;
    // A temperature whose Gamow window has no value gets no rate; the others go on. Where only
    // the analytic fit's factor exp(tau) overflows, the rate is computed all the same.
    const auto g = GamowPeakAnyFitFactor(T, q);
    if (!g) {
      row.noRate = "the Gamow window has no value at this temperature (T9 must be > 0)";
      factor.push_back(0.0);
      continue;
    }
    row.E0 = g->E0;
    row.deltaE0 = g->width;
    // The simple approximation has no analytic fit, so nothing to miss there.
    row.noFitFactor =
        !std::isfinite(g->fitFactor) && method != RateMethod::Simple && input.analyticFits;
    if (!row.noFitFactor) row.fitFactor = g->fitFactor;
    factor.push_back(row.fitFactor);
    if (ca88) row.ca88 = CA88RateAt(*ca88, T);
    if (kesto) row.kesto = KestoRatesAt(*kesto, T);
    double rate = 0.0;
    try {
      switch (method) {
        case RateMethod::Simple:
          rate = SimpleApproximationRate(*g, input.expansion.S0, input.expansion.S1,
                                         input.expansion.S2, q);
          break;
        case RateMethod::NonResonant:
        case RateMethod::Total: {
          const WindowIntegral w = integrateWindow(*g, curve, input.integration, q, i);
          rate = w.rate;
          if (w.refined) {
            out.refinedT9.push_back(T);
            out.mostPoints = std::max(out.mostPoints, w.points);
            out.allConverged = out.allConverged && w.converged;
          }
          // More than 1 % of the rate from energies where the interpolation holds an end value.
          if (w.outside > 0.01) {
            out.outsideT9.push_back(T);
            row.outsideData = true;
          }
          if (method == RateMethod::Total) {
            row.nonResonant = w.rate;
            rate += resonantRate(i, *g, resonances, q, row);
          }
          break;
        }
        case RateMethod::Resonant: rate = resonantRate(i, *g, resonances, q, row); break;
      }
    } catch (const Stop &stop) {
      // A number of this temperature alone (a penetration factor, the integral): the row is
      // marked; a fault of the input itself ends the run as before.
      if (stop.failure.input != temperatureName(i) &&
          stop.failure.detail.find(temperatureName(i)) == std::string::npos)
        throw;
      row.noRate = stop.failure.detail;
      row.resonances.clear();
    }
    if (row.noRate.empty() && !std::isfinite(rate))
      row.noRate = "the rate is beyond the double range at this temperature";
    if (row.noRate.empty()) row.rate = rate;
    // exp(-tau) below the smallest double: a rate of 0 here is a number too small to hold.
    row.belowRange = row.rate == 0.0 && g->tau > -std::log(std::numeric_limits<double>::min());
    if (context) context->report(static_cast<int>(i) + 1, static_cast<int>(T9.size()));
  }
  for (const RateRow &row : out.rows) {
    if (!row.noRate.empty()) out.noRateT9.push_back(row.T9);
    if (row.belowRange) out.belowRangeT9.push_back(row.T9);
    if (row.noFitFactor) out.noFitFactorT9.push_back(row.T9);
  }

  if (!input.analyticFits) {
  } else if (method == RateMethod::NonResonant) {
    fitNonResonant(T9, factor, input.fitDegree + 1, out);
  } else if (method == RateMethod::Resonant) {
    fitResonant(T9, factor, resonances, input.fitEachResonance, q, out);
  }
  // Rows where the formula misses the rate by more than kFitOffLimit: it does not hold there.
  for (RateRow &row : out.rows) {
    if (!row.analyticFit || !row.rate) continue;
    const double rate = *row.rate, fit = *row.analyticFit;
    if (method == RateMethod::Resonant && !(rate > 0)) continue;
    if (rate + fit == 0) continue;
    if (std::fabs(2.0 * (rate - fit) / (rate + fit)) > kFitOffLimit || !std::isfinite(fit)) {
      row.fitOff = true;
      out.fitOffT9.push_back(row.T9);
    }
  }
}

} // namespace

RateOutput ComputeRates(const RateInput &input, const CompilationLists &lists,
                        const RunContext *context) {
  RateOutput out;
  out.method = input.method;
  try {
    run(input, lists, context, out);
  } catch (const Stop &stop) {
    out.failure = stop.failure;
  } catch (const std::out_of_range &) {
    out.failure = Failure{FailureCode::OutOfRange, "", "an index beyond a table's bound"};
  }
  return out;
}

std::vector<std::string> RateRowMarks(const RateRow &row) {
  std::vector<std::string> marks;
  if (!row.noRate.empty()) marks.push_back("no rate: " + row.noRate);
  if (row.belowRange) marks.emplace_back("rate below the double range, shown as 0");
  if (row.noFitFactor) marks.emplace_back("no analytic fit: exp(3 E0/kT) out of range");
  if (row.fitOff) marks.emplace_back("fit off by more than 10 %");
  if (row.outsideData) marks.emplace_back("rate leans on data end values");
  return marks;
}

RateModel RateModelOf(const RateInput &input) {
  RateModel model;
  const RateReaction &rx = input.reaction;
  model.reaction = ReactionConstants(rx.A1, rx.A2, rx.Z1, rx.Z2, rx.I1, rx.I2, input.constants);
  model.integration = input.integration;
  const bool total = input.method == RateMethod::Total;
  if ((input.method == RateMethod::NonResonant || total) && input.fit) {
    UncertainSFactor s;
    s.coef = input.fit->coef;
    s.logS = input.fit->logS;
    s.covariance = input.fit->covariance;
    model.sfactor = s;
  }
  if (input.method == RateMethod::Resonant || total) {
    for (const RateResonance &in : input.resonances) {
      if (!in.selected) continue;
      UncertainResonance r;
      const double l = std::nearbyint(in.l);
      r.l = l >= 0 && l <= kMaxOrbitalL ? static_cast<int>(l) : 0;
      r.J = in.J;
      r.Er = in.Er;
      r.Gp = in.Gp;
      r.Gg = in.Gg;
      r.Gtot = in.Gtot;
      r.radius = in.radius;
      r.Ef = in.Ef;
      r.multipole = in.multipole;
      r.treatment = in.shape;
      model.resonances.push_back(r);
    }
  }
  return model;
}

} // namespace tarvena
