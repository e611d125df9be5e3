// The layout of the three rate computations of the rate window in the results grid: the
// temperature grid, the headers, the comparison with the compilations, one row per temperature
// with the numbers of rate/rate_physics.h (simple Gamow-peak approximation, non-resonant
// integral over the Gamow window, narrow resonances and Breit-Wigner tails), and then the
// analytic forms fitted to the computed rate.
#include "rate/rate_engine.h"

#include "common/calcfault.h"
#include "common/format.h"
#include "numerics/phystm.h"
#include "rate/compilation_values.h"
#include "rate/rate_inputs.h"
#include "rate/rate_physics.h"
#include "reaction/compilations.h"

#include <algorithm>
#include <cmath>

namespace tarvena {

namespace {

// A physics routine without a value ends the calculation with the general failure.
template <class T>
T valueOr(std::optional<T> value, const char *what) {
  if (!value) throw CalcFault(what);
  return *value;
}

// ------------------------------------------------------------------------------------------
// Results grid.

class ResultWriter {
 public:
  explicit ResultWriter(RateResult &result) : result_(result) {}
  void text(int row, int column, std::string text) {
    result_.cells.push_back({row, column, std::move(text), 0.0, false});
  }
  // Writes the formatted text of a number; the formats refuse non-finite values.
  void number(int row, int column, std::string text, double value) {
    result_.cells.push_back({row, column, std::move(text), value, true});
  }
  // The number a cell shows. A negative number carries its sign in front of the pattern's
  // leading blanks ("-  1.23E-05 "); the blanks are dropped before the text is read.
  double shown(int row, int column) const {
    for (auto it = result_.cells.rbegin(); it != result_.cells.rend(); ++it) {
      if (it->row != row || it->column != column) continue;
      std::string compact;
      for (const char ch : it->text)
        if (ch != ' ') compact += ch;
      return Val(compact);
    }
    return 0.0;
  }

 private:
  RateResult &result_;
};

// ------------------------------------------------------------------------------------------
// Temperature grid.

std::vector<double> buildGrid(const RateRequest &request) {
  if (request.standardGrid) {
    const auto &grid = T9Grid();
    return {grid.begin(), grid.end()};
  }
  const double count = Val(request.gridCount);
  const double start = Val(request.gridStart);
  const double step = Val(request.gridStep);
  std::vector<double> grid;
  for (int i = 1; i <= count; ++i) {
    if (i > kMaxTemperatures) throw CalcFault("more than 60 temperatures");
    grid.push_back(start + (i - 1) * step);
  }
  return grid;
}

// ------------------------------------------------------------------------------------------
// Comparison with the compilations.

struct Comparison {
  const CA88Entry *ca88 = nullptr;
  const KestoEntry *kesto = nullptr;
  bool showCA88 = false, showKesto = false;
};

// Writes the comparison headers from column 4 on and returns the "Rate" column c.
int compareHeaders(const RateRequest &request, const CompilationLists &lists,
                   const ReactionQuantities &q, Comparison &comparison, ResultWriter &out,
                   RateResult &result) {
  int column = 4;
  if (request.ca88) {
    out.text(1, column, "CA88");
    ++column;
    comparison.ca88 = FindCA88Entry(lists, q.A1, q.Z1, q.A2, q.Z2);
    comparison.showCA88 = comparison.ca88 != nullptr;
    if (!comparison.showCA88) {
      result.notices.push_back(std::string(kNotFoundCA88) + ": looked for " +
                               EntranceChannelLabel(q.A1, q.Z1, q.A2, q.Z2) + ", in either order");
      result.uncheckCA88 = true;
    }
  }
  if (request.kesto) {
    out.text(1, column, "KESTO min");
    out.text(1, column + 1, "KESTO");
    out.text(1, column + 2, "KESTO max");
    column += 3;
    comparison.kesto = FindKestoEntry(lists, q.A1, q.Z1, q.A2, q.Z2);
    comparison.showKesto = comparison.kesto != nullptr;
    if (!comparison.showKesto) {
      result.notices.push_back(std::string(kNotFoundKesto) + ": looked for " +
                               EntranceChannelLabel(q.A1, q.Z1, q.A2, q.Z2) + ", in either order");
      result.uncheckKesto = true;
    }
  }
  return column;
}

// The compilation values at the row's own temperature T9, whatever the grid: on the standard grid
// they are the tabulated values, on another grid they are interpolated between the tabulated
// temperatures (never the value of another temperature). Outside a tabulation the cells stay
// empty.
void compareRow(int i, double T, const RateRequest &request, const Comparison &comparison,
                ResultWriter &out) {
  const int row = i + 1;
  if (comparison.showCA88) {
    if (const auto rate = CA88RateAt(*comparison.ca88, T))
      out.number(row, 4, fmtsci12(2, *rate), *rate);
  }
  if (comparison.showKesto) {
    if (const auto limits = KestoRatesAt(*comparison.kesto, T)) {
      const int first = request.ca88 ? 5 : 4;
      for (int m = 0; m < 3; ++m) {
        const double rate = (*limits)[static_cast<std::size_t>(m)];
        out.number(row, first + m, fmtsci12(2, rate), rate);
      }
    }
  }
}

// ------------------------------------------------------------------------------------------
// Rate methods at one temperature.

struct SimpleInputs {
  double S0 = 0, S1 = 0, S2 = 0;
};

// The S-factor the non-resonant rate integrates: fit f >= 1 or the interpolation (f = 0).
struct SFactorSource {
  const SFactorFit *fit = nullptr;
  InterpolationPoints points;
  EnergyRange range; // the energies of the interpolation's points
  std::optional<double> at(double E) const {
    if (fit) return EvaluateFit(*fit, E);
    return interlin(points, E);
  }
};

struct IntegrationSteps {
  double widths = 3;   // nw: half-width of the window in units of the Gamow width
  double points = 100; // npts
};

// The non-resonant integral at one temperature, checked against twice the points. Where the two
// differ by more than 1 % (a narrow resonance in the curve, a steep edge that the sum resolves
// badly) the points are doubled until two successive sums agree to 0.1 %, and that sum is the
// rate: the window's number of points is the least the integral is given.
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
                               const IntegrationSteps &steps, const ReactionQuantities &q) {
  const auto at = [&curve](double E) { return curve.at(E); };
  const auto sum = [&](double points, double *outside) {
    return valueOr(NonResonantIntegral(g, at, steps.widths, points, q,
                                       curve.fit ? nullptr : &curve.range, outside),
                   "non-resonant integral without value");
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

// "T9 = 0.1, 0.2 and 3" for the notices.
std::string temperatureList(const std::vector<double> &T9) {
  std::string text = "T9 = ";
  for (std::size_t i = 0; i < T9.size(); ++i) {
    if (i > 0) text += i + 1 == T9.size() ? " and " : ", ";
    text += fmtGeneral(T9[i]);
  }
  return text;
}

// One row of the resonance table.
struct Resonance {
  int l = 0;
  double J = 0, Er = 0, Gp = 0, Gg = 0, Gtot = 0, a = 0, Ef = 0, lambda = 0;
  bool selected = false;
  bool hasTailColumn() const { return Gp >= 0; }
  // Prepared once: penetration at Er (0.5 below threshold or without radius).
  double P = 0.5;
  // Filled by the temperature loop.
  double strength = 0; // omega gamma, MeV
  int tailCount = 0;   // ntail
  std::vector<double> tail;
};

inline const char *const kTailRadiusMessage =
    "A resonance treated as a tail (below threshold, or above the Gamow peak) needs a channel "
    "radius a > 0.";

std::vector<Resonance> readResonances(const RateRequest &request, std::size_t temperatures) {
  std::vector<Resonance> resonances;
  for (std::size_t k = 0; k < request.resonanceRows.size(); ++k) {
    if (k >= static_cast<std::size_t>(kMaxResonances)) throw CalcFault("more than 100 resonances");
    const auto &row = request.resonanceRows[k];
    Resonance r;
    r.selected = k < request.resonanceSelected.size() && request.resonanceSelected[k];
    const double l = std::nearbyint(Val(row[0]));
    const bool lInRange = l >= 0 && l <= kMaxOrbitalL;
    if (r.selected && !lInRange) throw CalcFault("l beyond 11");
    r.l = lInRange ? static_cast<int>(l) : 0; // rows not selected are never computed
    r.J = Val(row[1]);
    r.Er = Val(row[2]);
    r.Gp = Val(row[3]);
    r.Gg = Val(row[4]);
    r.Gtot = Val(row[5]);
    r.a = Val(row[6]);
    r.Ef = Val(row[7]);
    r.lambda = Val(row[8]);
    r.tail.assign(temperatures, 0.0);
    resonances.push_back(std::move(r));
  }
  return resonances;
}

// Penetration factors at the resonance energies and the headers of the resonance columns.
void prepareResonances(std::vector<Resonance> &resonances, int rateColumn,
                       const ReactionQuantities &q, ResultWriter &out) {
  int column = rateColumn + 3;
  for (Resonance &r : resonances) {
    if (!r.selected) continue;
    r.P = (r.Er > 0 && r.a > 0)
              ? valueOr(PenetrationFactor(r.l, r.a, r.Er, q), "no penetration factor at Er")
              : 0.5;
    if (r.hasTailColumn()) out.text(1, column++, "Tail ");
    if (r.Er > 0) out.text(1, column++, fmtGeneral(r.Er) + " MeV");
  }
}

// Penetration factors at the Gamow peak of one temperature. Resonances of one channel (same l
// and radius) share them, which spares most Coulomb-function calls of a long resonance list.
class GamowPenetrations {
 public:
  double at(int l, double a, double E0, const ReactionQuantities &q) {
    for (const Entry &e : entries_)
      if (e.l == l && e.a == a) return e.P;
    const double P = valueOr(PenetrationFactor(l, a, E0, q), "no penetration factor at E0");
    entries_.push_back({l, a, P});
    return P;
  }

 private:
  struct Entry {
    int l;
    double a, P;
  };
  std::vector<Entry> entries_;
};

double resonanceTailRate(const Resonance &r, double omega, double otherWidth, const GamowPeak &g,
                         const ReactionQuantities &q, GamowPenetrations &penetrations) {
  TailResonance tail;
  tail.l = r.l;
  tail.Er = r.Er;
  tail.particleWidth = r.Gp;
  tail.gammaWidth = r.Gg;
  tail.otherWidth = otherWidth;
  tail.Ef = r.Ef;
  tail.multipolarity = r.lambda;
  tail.omega = omega;
  tail.penetrationAtEr = r.P;
  const double P0 = penetrations.at(r.l, r.a, g.E0, q);
  return valueOr(TailRate(tail, g, P0, q), "Breit-Wigner tail without value");
}

double resonantRate(int i, const GamowPeak &g, std::vector<Resonance> &resonances, int rateColumn,
                    const ReactionQuantities &q, ResultWriter &out, RateResult &result) {
  const int row = i + 1;
  int column = rateColumn + 2;
  double total = 0.0;
  GamowPenetrations penetrations;
  for (Resonance &r : resonances) {
    if (!r.selected) continue;
    // omega = (2J + 1) (1 + delta_12) / ((2 I1 + 1)(2 I2 + 1)): for identical nuclei the
    // tabulated N_A<sigma v> carries the factor 2 (the 1/(1 + delta_12) belongs to the rate
    // per volume r = N1 N2 <sigma v> / (1 + delta_12), not to N_A<sigma v>). A strength typed as
    // -omega gamma is taken as it stands.
    const double omega = (q.sJ * r.J + 1.0) / q.gI * (IdenticalParticles(q) ? 2.0 : 1.0);
    double otherWidth = r.Er > 0 ? r.Gtot - r.Gp - r.Gg : (r.Er < 0 ? r.Gtot - r.Gg : r.Gtot);
    if (otherWidth < 0) otherWidth = 0;
    double tailRate = 0.0, narrow = 0.0;
    if (!r.hasTailColumn()) {
      r.strength = -r.Gp;
    } else {
      ++column;
      const double widthSum = r.Gp + r.Gg + otherWidth;
      if (widthSum == 0) throw CalcFault("division by zero: total width");
      r.strength = omega * r.Gp * r.Gg / widthSum;
      const bool tail = r.Er < 0 || g.E0 < r.Er - 0.75 * (r.Gp + g.width);
      if (tail) {
        if (!(r.a > 0)) {
          result.notices.emplace_back(kTailRadiusMessage);
          throw CalcFault("tail without channel radius");
        }
        ++r.tailCount;
        tailRate = resonanceTailRate(r, omega, otherWidth, g, q, penetrations);
        r.tail[static_cast<std::size_t>(i - 1)] = tailRate;
      }
      out.number(row, column, fmtsci12(2, tailRate), tailRate);
    }
    if (r.Er > 0) {
      narrow = NarrowResonanceRate(r.strength, r.Er, g.T9, q);
      ++column;
      out.number(row, column, fmtsci12(2, narrow), narrow);
    }
    total += tailRate + narrow;
  }
  return total;
}

// ------------------------------------------------------------------------------------------
// Fits after the temperature loop.

struct GridState {
  std::vector<double> T9;
  std::vector<double> factor; // F(i)
  double B = 0;               // exponent coefficient of the non-resonant form
  int rateColumn = 0;
};

void writeFitColumns(const GridState &grid, const std::vector<double> &fit, bool rateMustBePositive,
                     ResultWriter &out) {
  const int c = grid.rateColumn;
  for (std::size_t i = 0; i < fit.size(); ++i) {
    const int row = static_cast<int>(i) + 2;
    const double rate = out.shown(row, c);
    double accuracy = 0.0;
    // Where rate + fit = 0 there is no relative deviation to show; 0 is written.
    if ((!rateMustBePositive || rate > 0) && rate + fit[i] != 0)
      accuracy = std::fabs(2.0 * (rate - fit[i]) / (rate + fit[i]));
    out.number(row, c + 1, fmtsci12(2, fit[i]), fit[i]);
    out.number(row, c + 2, fmtsci12(1, accuracy), accuracy);
  }
}

void fitNonResonant(const GridState &grid, const std::vector<double> &rates, int m,
                    ResultWriter &out, RateResult &result) {
  std::string box;
  const auto c = valueOr(calcul(grid.T9, rates, grid.factor, m, grid.B, box), "rate fit failed");
  result.formulaNonResonant = box;
  std::vector<double> fit;
  for (std::size_t i = 0; i < grid.T9.size(); ++i) {
    double sum = 0.0, power = 1.0;
    for (const double cj : c) {
      sum += cj * power;
      power *= grid.T9[i];
    }
    fit.push_back(sum / grid.factor[i]);
  }
  writeFitColumns(grid, fit, false, out);
}

void fitResonant(const GridState &grid, const std::vector<Resonance> &resonances,
                 bool fitEachResonance, const ReactionQuantities &q, ResultWriter &out,
                 RateResult &result) {
  const double K = q.constants.invBoltzmann;
  const std::size_t N = grid.T9.size();
  std::vector<double> narrow(N, 0.0), tailFit(N, 0.0);
  std::string &box = result.formulaResonant;
  for (const Resonance &r : resonances) {
    if (!r.selected) continue;
    if (r.Er > 0) {
      // Without a Coulomb barrier there is no Gamow-peak temperature scale to print.
      const auto T0 = NarrowResonanceTemperature(r.Er, q);
      const double W = r.strength * q.Cnar / std::pow(q.mu, 1.5);
      box += fmtGeneral(r.Er) + " MeV" + (T0 ? " : T0=" + fmtfix6(2, *T0) + " MeV" : "") + "\r\n" +
             "Na<sv>=" + fmtsci10(2, W) + "/T32*exp(-" + fmtfix6(3, K * r.Er) + "/T)" + "\r\n";
      for (std::size_t i = 0; i < N; ++i)
        narrow[i] += W * std::pow(grid.T9[i], -1.5) * std::exp(-K * r.Er / grid.T9[i]);
    }
    if (fitEachResonance && r.tailCount > 3) {
      box += "tail=";
      const auto count = static_cast<std::size_t>(r.tailCount);
      const std::vector<double> tails(r.tail.begin(), r.tail.begin() + static_cast<long>(count));
      const auto c =
          valueOr(calcul(grid.T9, tails, grid.factor, 3, grid.B, box), "tail fit failed");
      for (std::size_t i = 0; i < count; ++i) {
        const double T = grid.T9[i];
        tailFit[i] += (c[0] + c[1] * T + c[2] * T * T) / grid.factor[i];
      }
    }
  }
  if (!fitEachResonance) {
    std::vector<std::vector<double>> basis;
    std::vector<double> logNarrow;
    for (std::size_t i = 0; i < N; ++i) {
      if (narrow[i] == 0) {
        result.notices.emplace_back(kMultiresonanceMessage);
        return;
      }
      logNarrow.push_back(std::log(narrow[i]));
      basis.push_back({1.0, std::log(grid.T9[i]), 1.0 / grid.T9[i]});
    }
    // ln(rate) = c1 + c2 ln T9 + c3 / T9, by linear least squares with unit weights.
    const LeastSquaresResult solved = LinearLeastSquares(basis, logNarrow);
    if (!solved.ok()) throw CalcFault("multiresonance fit failed");
    const std::vector<double> &c = solved.coefficients;
    box += std::string("Multiresonance") + "\r\n" + fmtsci10(3, std::exp(c[0])) + "*T^" +
           fmtfix6(3, c[1]) + "*exp(" + fmtfix6(3, c[2]) + "/T)";
    for (std::size_t i = 0; i < N; ++i)
      narrow[i] = std::exp(c[0] + c[1] * std::log(grid.T9[i]) + c[2] / grid.T9[i]);
  }
  std::vector<double> fit(N);
  for (std::size_t i = 0; i < N; ++i) fit[i] = narrow[i] + tailFit[i];
  writeFitColumns(grid, fit, true, out);
}

// ------------------------------------------------------------------------------------------

// A negative non-resonant rate comes from an S-factor curve that is negative somewhere in the
// Gamow window: a fit, or the interpolation extended beyond the measured energies. The rate is
// shown as computed, with a word on where it went negative.
std::optional<std::string> negativeRateNotice(const std::vector<double> &T9,
                                              const std::vector<double> &rates) {
  int count = 0;
  double first = 0;
  for (std::size_t i = 0; i < rates.size(); ++i) {
    if (!(rates[i] < 0)) continue;
    if (count++ == 0) first = T9[i];
  }
  if (count == 0) return std::nullopt;
  return "The rate is negative at " + std::to_string(count) +
         (count == 1 ? " temperature" : " temperatures") +
         ", the first at T9 = " + fmtGeneral(first) +
         ": the S-factor curve is negative in the Gamow window there (a fit, or the linear "
         "interpolation extended beyond the measured energies).";
}

void runRate(RateMethod method, const RateRequest &request, const FitRegistry &fits,
             const CompilationLists &lists, const PhysicalConstants &constants,
             const RunContext *context, RateResult &result) {
  if (const NucleiCheck check = CheckNuclei(request.reaction); check.bad) {
    result.notices = check.messages;
    result.stopped = true;
    return;
  }
  SimpleInputs simple;
  if (method == RateMethod::Simple) simple = {Val(request.S0), Val(request.S1), Val(request.S2)};
  if (request.fitIndex < 0 && method == RateMethod::NonResonant) {
    result.notices.emplace_back(kSelectFitMessage);
    result.stopped = true;
    return;
  }
  // Boxes that hold what the calculation cannot use are named before anything is computed.
  if (auto refusal = CheckRateInputs(method, request)) {
    result.notices.push_back(std::move(*refusal));
    result.stopped = true;
    return;
  }
  const auto &rec = request.reaction;
  const ReactionQuantities q = ReactionConstants(Val(rec[0]), Val(rec[2]), Val(rec[1]), Val(rec[3]),
                                                 Val(rec[4]), Val(rec[5]), constants);
  const IntegrationSteps steps{Val(request.widths), Val(request.points)};
  const double m = std::nearbyint(Val(request.degree)) + 1;
  const int fitNumber = request.fitIndex;

  GridState grid;
  grid.T9 = buildGrid(request);
  const int N = static_cast<int>(grid.T9.size());
  result.temperatureCount = N;
  result.resultsCleared = true;
  ResultWriter out(result);

  SFactorSource curve;
  if (fitNumber == 0) {
    curve.points = valueOr(LoadInterpolationPoints(request.dataRows, request.logS),
                           "logarithm of a non-positive S-factor");
    if (!curve.points.energy.empty())
      curve.range = {curve.points.energy.front(), curve.points.energy.back()};
  }
  std::vector<double> refinedT9, outsideT9;
  double mostPoints = 0;
  bool allConverged = true;

  out.text(1, 1, "T9");
  out.text(1, 2, "Eg");
  out.text(1, 3, "De");
  Comparison comparison;
  const int c = compareHeaders(request, lists, q, comparison, out, result);
  result.rateColumn = c;
  grid.rateColumn = c;
  out.text(1, c, "Rate");
  out.text(1, c + 1, "Test fit");
  out.text(1, c + 2, "Accuracy");
  grid.B = 3.0 * q.constants.invBoltzmann * q.CE0;

  // A fit number beyond the registry faults once the headers stand, where the first S-factor
  // would be evaluated.
  if (fitNumber >= 1 && method == RateMethod::NonResonant) {
    curve.fit = fits.fit(fitNumber);
    if (!curve.fit) throw CalcFault("fit number beyond the registry");
  }

  std::vector<Resonance> resonances;
  if (method == RateMethod::Resonant) {
    resonances = readResonances(request, grid.T9.size());
    prepareResonances(resonances, c, q, out);
  }

  std::vector<double> rates;
  for (int i = 1; i <= N; ++i) {
    if (context && context->cancelled()) {
      result.cancelled = true;
      return;
    }
    const double T = grid.T9[static_cast<std::size_t>(i - 1)];
    const GamowPeak g = valueOr(GamowPeakAt(T, q), "Gamow factor out of range");
    grid.factor.push_back(g.fitFactor);
    out.number(i + 1, 1, fmtGeneral(T), T);
    out.number(i + 1, 2, fmtfix8(3, g.E0), g.E0);
    out.number(i + 1, 3, fmtfix8(3, g.width), g.width);
    compareRow(i, T, request, comparison, out);
    double rate = 0.0;
    switch (method) {
      case RateMethod::Simple:
        rate = SimpleApproximationRate(g, simple.S0, simple.S1, simple.S2, q);
        break;
      case RateMethod::NonResonant: {
        const WindowIntegral w = integrateWindow(g, curve, steps, q);
        rate = w.rate;
        if (w.refined) {
          refinedT9.push_back(T);
          mostPoints = std::max(mostPoints, w.points);
          allConverged = allConverged && w.converged;
        }
        // More than 1 % of the rate from energies where the interpolation holds an end value.
        if (w.outside > 0.01) {
          outsideT9.push_back(T);
          result.outsideRows.push_back(i + 1);
        }
        break;
      }
      case RateMethod::Resonant: rate = resonantRate(i, g, resonances, c, q, out, result); break;
    }
    rates.push_back(rate);
    out.number(i + 1, c, fmtsci12(2, rate), rate);
    if (context) context->report(i, N);
  }

  if (method == RateMethod::NonResonant) {
    if (!outsideT9.empty())
      result.notices.push_back(
          "At " + temperatureList(outsideT9) + " more than 1 % of the rate comes from energies " +
          "outside the data (" + fmtGeneral(curve.range.low) + " to " +
          fmtGeneral(curve.range.high) +
          " MeV), where the interpolation holds the S-factor at its end value; these rows are "
          "marked.");
    if (!refinedT9.empty())
      result.notices.push_back(
          "At " + temperatureList(refinedT9) + " the integral changed by more than 1 % with " +
          "twice the " + fmtGeneral(steps.points) + " points; the rate there was computed with " +
          (allConverged ? "up to " + fmtGeneral(mostPoints) + " points, to 0.1 %."
                        : fmtGeneral(mostPoints) + " points and has not settled to 0.1 %."));
    if (const auto notice = negativeRateNotice(grid.T9, rates)) result.notices.push_back(*notice);
    if (!(m >= 1 && m <= kMaxFitCoefficients)) throw CalcFault("degree of fit out of range");
    fitNonResonant(grid, rates, static_cast<int>(m), out, result);
  } else if (method == RateMethod::Resonant) {
    fitResonant(grid, resonances, request.fitEachResonance, q, out, result);
  }
}

} // namespace

RateResult ComputeRate(RateMethod method, const RateRequest &request, const FitRegistry &fits,
                       const CompilationLists &lists, const PhysicalConstants &constants,
                       const RunContext *context) {
  RateResult result;
  try {
    runRate(method, request, fits, lists, constants, context, result);
  } catch (const CalcFault &) {
    result.fault = true;
  } catch (const std::out_of_range &) {
    result.fault = true; // an index beyond a table's bound
  }
  return result;
}

} // namespace tarvena
