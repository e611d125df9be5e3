// Texts in, cells out: the window's and the document's texts read into the rate engine's typed
// input, and the typed results laid out as the results grid with its fixed number formats.
#include "rate/rate_adapter.h"

#include "common/format.h"
#include "rate/rate_inputs.h"
#include "reaction/compilations.h"

#include <algorithm>
#include <cmath>

namespace tarvena {

namespace {

// "Order" holds the degree of the polynomial: "1.5" or "x" would silently give another fit.
std::string orderRefusal(const std::string &orderText) {
  return "\"Order\" accepts a whole number from 0 to 9; it holds \"" + Trim(orderText) + "\".";
}
inline const char *const kLogOfNonPositiveMessage =
    "Fit log(S) needs S-factors greater than 0 at every point fitted.";

// A number of the quality text: "1.234E-03".
std::string shortNumber(double x) {
  return std::isfinite(x) ? Trim(fmtsci3(x)) : "-";
}

} // namespace

// ---------------------------------------------------------------------------------------------
// S-factor fits.

std::string SFactorFitText(const std::vector<double> &coef, bool logS) {
  std::string text = "S(E)=";
  if (logS) text += "Exp(";
  text += fmtsci3(coef.at(0));
  for (std::size_t j = 1; j < coef.size(); ++j) {
    if (coef[j] >= 0) text += "+";
    text += fmtsci3(coef[j]) + "E^" + std::to_string(j);
  }
  if (logS) text += " )";
  return text;
}

std::string SFactorFitQualityText(const SFactorFit &fit) {
  std::string text;
  if (fit.degreesOfFreedom > 0) {
    text = "chi2/nu = " + shortNumber(fit.chiSquare / fit.degreesOfFreedom) +
           " (nu = " + std::to_string(fit.degreesOfFreedom) + ")";
  } else {
    text = "chi2/nu: no degree of freedom";
  }
  text += "\r\n";
  for (std::size_t j = 0; j < fit.uncertainty.size(); ++j) {
    if (j > 0) text += "  ";
    text += "dc(" + std::to_string(j + 1) + ") = " + shortNumber(fit.uncertainty[j]);
  }
  return text;
}

PolynomialFitResult NewPolynomialFit(FitRegistry &registry, const std::vector<DataPoint> &points,
                                     const std::string &orderText, bool logS, double Emin,
                                     double Emax, bool unweighted) {
  PolynomialFitResult result;
  if (registry.count() >= kMaxFits) {
    result.notices.emplace_back(kTooManyFitsMessage);
    return result;
  }
  const double order = Val(orderText);
  if (!IsNumber(orderText) || order != std::floor(order) ||
      !(order >= 0 && order < kMaxFitCoefficients)) {
    result.notices.push_back(orderRefusal(orderText));
    return result;
  }
  if (points.size() > static_cast<std::size_t>(kMaxFitPoints)) {
    result.notices.emplace_back(kTooManyFitPointsMessage);
    return result;
  }
  if (points.empty()) {
    result.notices.emplace_back(kNoFitPointsMessage);
    return result;
  }
  const std::size_t withoutUncertainty = PointsWithoutUncertainty(points).size();
  const bool mixedWeights =
      !unweighted && withoutUncertainty > 0 && withoutUncertainty < points.size();
  Outcome<SFactorFit> made = FitSFactor(points, static_cast<int>(order), logS, unweighted);
  if (!made && mixedWeights) {
    result.notices.push_back("The fit is refused: " + made.failure().detail +
                             kMixedWeightsMessage);
    return result;
  }
  if (!made) {
    // The degree and the number of points were checked above: what is left is a logarithm of a
    // non-positive S-factor or a fit without a unique solution.
    result.notices.emplace_back(made.failure().code == FailureCode::NoSolution
                                    ? kSingularFitMessage
                                    : kLogOfNonPositiveMessage);
    return result;
  }
  SFactorFit fit = std::move(made).value();

  // Curve of the fit between the plot limits, 11 points.
  const double step = (Emax - Emin) / 10.0;
  for (int k = 0; k <= 10; ++k) {
    const double E = Emin + k * step;
    const double S = EvaluateFit(fit, E);
    if (std::isfinite(E) && std::isfinite(S)) result.curve.push_back({E, S});
  }

  result.formula = SFactorFitText(fit.coef, logS);
  result.quality = SFactorFitQualityText(fit);
  if (unweighted || withoutUncertainty == points.size())
    result.quality = "Unweighted, every point of weight 1: " + result.quality;
  result.fitNumber = registry.add(std::move(fit));
  result.label = "Fit " + std::to_string(result.fitNumber);
  result.ok = true;
  return result;
}

namespace {

// The data points of the interpolation: row 2 is read even when it is empty.
std::vector<DataPoint> interpolationData(const std::vector<std::array<std::string, 3>> &rows) {
  std::vector<DataPoint> points;
  if (rows.empty()) points.push_back({0.0, 0.0, 0.0, true});
  for (const auto &row : rows) points.push_back({Val(row[0]), Val(row[1]), Val(row[2]), true});
  return points;
}

} // namespace

std::optional<InterpolationPoints> LoadInterpolationPoints(
    const std::vector<std::array<std::string, 3>> &rows, bool logS) {
  return InterpolationOf(interpolationData(rows), logS);
}

ExternalCurve LoadExternalCurve(const std::vector<std::string> &lines) {
  ExternalCurve curve;
  std::size_t count = lines.size();
  if (count > static_cast<std::size_t>(kMaxExternalLines)) {
    curve.notices.emplace_back(kTooManyExternalLinesMessage);
    count = static_cast<std::size_t>(kMaxExternalLines);
  }
  std::vector<CurvePoint> points;
  for (std::size_t n = 0; n < count; ++n) {
    const auto fields = SplitFields(lines[n]);
    const std::string energy = fields.size() > 0 ? fields[0] : std::string();
    const std::string sfactor = fields.size() > 1 ? fields[1] : std::string();
    curve.cells.push_back({energy, sfactor});
    points.push_back({Val(energy), Val(sfactor)});
  }
  const Outcome<std::array<double, 4>> cubic = FitCubic(points);
  if (!cubic) {
    curve.notices.emplace_back(points.empty() ? kNoFitPointsMessage : kSingularFitMessage);
    return curve;
  }
  curve.ext = *cubic;
  curve.ok = true;
  return curve;
}

std::optional<std::string> Normalize(const std::array<double, 4> &ext,
                                     const std::vector<DataPoint> &points) {
  const Outcome<Normalisation> n = NormaliseToCubic(ext, points);
  if (!n) return std::nullopt;
  return NormalisationText(*n);
}

std::string NormalisationText(const Normalisation &normalisation) {
  return "coefficient: " + fmtGeneral(normalisation.factor) + "\r\n" +
         "erreur: " + fmtGeneral(normalisation.uncertainty);
}

// ---------------------------------------------------------------------------------------------
// Analytic rate forms.

std::string RateFormText(const std::vector<double> &c, double B) {
  std::string box = fmtsci10(2, c[0]) + "/T23*exp(-" + fmtfix6(3, B) + "/T13)" + "\r\n" + "*(1";
  for (std::size_t j = 1; j < c.size(); ++j) {
    const double ratio = c[j] / c[0];
    if (ratio >= 0) box += "+";
    box += fmtsci10(3, ratio) + "*T^" + std::to_string(j);
  }
  box += std::string(")") + "\r\n" + "\r\n";
  return box;
}

std::optional<std::vector<double>> calcul(const std::vector<double> &T9, std::vector<double> rates,
                                          const std::vector<double> &fitFactor, int m, double B,
                                          std::string &box) {
  auto c = FitRateForm(T9, std::move(rates), fitFactor, m);
  if (c) box += RateFormText(*c, B);
  return c;
}

// ---------------------------------------------------------------------------------------------
// Rates: texts to the typed input.

namespace {

std::vector<double> temperatureGrid(const RateRequest &request) {
  if (request.standardGrid) {
    const auto &grid = T9Grid();
    return {grid.begin(), grid.end()};
  }
  const double count = Val(request.gridCount);
  const double start = Val(request.gridStart);
  const double step = Val(request.gridStep);
  std::vector<double> grid;
  // One temperature beyond the most a grid holds is enough for the engine to refuse the grid.
  for (int i = 1; i <= count && i <= kMaxTemperatures + 1; ++i)
    grid.push_back(start + (i - 1) * step);
  return grid;
}

} // namespace

std::optional<RateInput> RateInputOf(RateMethod method, const RateRequest &request,
                                     const FitRegistry &fits, const PhysicalConstants &constants,
                                     std::vector<std::string> &notices) {
  if (const NucleiCheck check = CheckNuclei(request.reaction); check.bad) {
    notices = check.messages;
    return std::nullopt;
  }
  const bool withCurve = method == RateMethod::NonResonant || method == RateMethod::Total;
  if (request.fitIndex < 0 && withCurve) {
    notices.emplace_back(kSelectFitMessage);
    return std::nullopt;
  }
  // Boxes that hold what the calculation cannot use are named before anything is computed.
  if (auto refusal = CheckRateInputs(method, request)) {
    notices.push_back(std::move(*refusal));
    return std::nullopt;
  }
  RateInput in;
  in.method = method;
  const auto &rec = request.reaction;
  in.reaction = {Val(rec[0]), Val(rec[1]), Val(rec[2]), Val(rec[3]), Val(rec[4]), Val(rec[5])};
  in.constants = constants;
  in.T9 = temperatureGrid(request);
  in.expansion = {Val(request.S0), Val(request.S1), Val(request.S2)};
  in.integration.widths = Val(request.widths);
  in.integration.points = Val(request.points);
  const double degree = std::nearbyint(Val(request.degree));
  in.fitDegree = degree >= 0 && degree < kMaxFitCoefficients ? static_cast<int>(degree) : -1;
  in.fitNumber = request.fitIndex;
  if (withCurve && request.fitIndex >= 1)
    if (const SFactorFit *fit = fits.fit(request.fitIndex)) in.fit = *fit;
  if (withCurve && request.fitIndex == 0)
    in.data = interpolationData(request.dataRows);
  in.dataLogS = request.logS;
  in.holdBelowFirstPoint = request.holdBelowFirstPoint;
  for (std::size_t k = 0; k < request.resonanceRows.size(); ++k) {
    const auto &row = request.resonanceRows[k];
    RateResonance r;
    r.l = Val(row[0]);
    r.J = Val(row[1]);
    r.Er = Val(row[2]);
    r.Gp = Val(row[3]);
    r.Gg = Val(row[4]);
    r.Gtot = Val(row[5]);
    r.radius = Val(row[6]);
    r.Ef = Val(row[7]);
    r.multipole = Val(row[8]);
    r.selected = k < request.resonanceSelected.size() && request.resonanceSelected[k];
    if (k < request.resonanceShapes.size()) {
      const auto shape = ResonanceShapeOf(request.resonanceShapes[k]);
      if (!shape) {
        notices.push_back("Resonance " + std::to_string(k + 1) + ": the treatment \"" +
                          request.resonanceShapes[k] +
                          "\" is none of automatic, narrow, broad, Gamow-peak tail.");
        return std::nullopt;
      }
      r.shape = *shape;
    }
    in.resonances.push_back(r);
  }
  in.fitEachResonance = request.fitEachResonance;
  in.compareCA88 = request.ca88;
  in.compareKesto = request.kesto;
  return in;
}

// ---------------------------------------------------------------------------------------------
// Rates: the typed result to the results grid.

namespace {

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

 private:
  RateResult &result_;
};

// The number a rate cell shows. A negative number carries its sign in front of the pattern's
// leading blanks ("-  1.23E-05 "); the blanks are dropped before the text is read.
double shownRate(double rate) {
  std::string compact;
  for (const char ch : fmtsci12(2, rate))
    if (ch != ' ') compact += ch;
  return Val(compact);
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

// A negative non-resonant rate comes from an S-factor curve that is negative somewhere in the
// Gamow window: a fit, or the interpolation extended beyond the measured energies. The rate is
// shown as computed, with a word on where it went negative.
std::optional<std::string> negativeRateNotice(const std::vector<RateRow> &rows) {
  int count = 0;
  double first = 0;
  for (const RateRow &row : rows) {
    if (!(row.rate.value_or(0.0) < 0)) continue;
    if (count++ == 0) first = row.T9;
  }
  if (count == 0) return std::nullopt;
  return "The rate is negative at " + std::to_string(count) +
         (count == 1 ? " temperature" : " temperatures") +
         ", the first at T9 = " + fmtGeneral(first) +
         ": the S-factor curve is negative in the Gamow window there (a fit, or the linear "
         "interpolation extended beyond the measured energies).";
}

// The words that go with a formula that misses the rate somewhere: where, and that it does not
// hold there.
std::string fitOffNotice(const std::vector<double> &T9) {
  return "NOT VALID at " + temperatureList(T9) +
         ": the analytic fit is off the rate by more than 10 % there (rows marked); do not use "
         "the formula at these temperatures.";
}

std::string notFound(const char *what, const RateReaction &r) {
  return std::string(what) + ": looked for " + EntranceChannelLabel(r.A1, r.Z1, r.A2, r.Z2) +
         ", in either order";
}

// The "Test fit" and "Accuracy" columns: the analytic form at each temperature and its relative
// deviation from the rate as the grid shows it.
void writeFitColumns(const RateOutput &output, int c, bool rateMustBePositive, ResultWriter &out) {
  for (std::size_t i = 0; i < output.rows.size(); ++i) {
    const RateRow &row = output.rows[i];
    if (!row.analyticFit || !row.rate) continue;
    const int r = static_cast<int>(i) + 2;
    const double rate = shownRate(row.rate.value_or(0.0));
    const double fit = *row.analyticFit;
    double accuracy = 0.0;
    // Where rate + fit = 0 there is no relative deviation to show; 0 is written.
    if ((!rateMustBePositive || rate > 0) && rate + fit != 0)
      accuracy = std::fabs(2.0 * (rate - fit) / (rate + fit));
    out.number(r, c + 1, fmtsci12(2, fit), fit);
    out.number(r, c + 2, fmtsci12(1, accuracy), accuracy);
  }
}

// The rows that take more than 1 % of the rate from outside the interpolated data, and what the
// interpolation does there: a neutron curve continues below its first point as 1/v unless the
// S-factor is held there by choice.
std::string outsideDataNotice(const RateInput &input, const RateOutput &output) {
  const std::string low = fmtGeneral(output.dataRange.low), high = fmtGeneral(output.dataRange.high);
  std::string text = "At " + temperatureList(output.outsideT9) +
                     " more than 1 % of the rate comes from energies outside the data (" + low +
                     " to " + high + " MeV), where the interpolation holds the S-factor at its end value";
  if (output.oneOverVBelowData)
    text = "At " + temperatureList(output.outsideT9) +
           " more than 1 % of the rate comes from energies outside the data (" + low + " to " +
           high + " MeV): below " + low +
           " MeV the cross section continues as 1/v (S proportional to sqrt(E)), above " + high +
           " MeV the S-factor is held at its end value";
  else if (input.reaction.Z1 * input.reaction.Z2 == 0)
    text += " (held below the first point as chosen, so the cross section falls as 1/E there, "
            "not as 1/v)";
  return text + "; these rows are marked.";
}

std::string resonantFormula(const RateOutput &output) {
  std::string box;
  for (const ResonanceFit &fit : output.resonanceFits) {
    if (const auto &n = fit.narrow) {
      box += fmtGeneral(n->Er) + " MeV" + (n->T0 ? " : T0=" + fmtfix6(2, *n->T0) + " MeV" : "") +
             "\r\n" + "Na<sv>=" + fmtsci10(2, n->W) + "/T32*exp(-" + fmtfix6(3, n->exponent) +
             "/T)" + "\r\n";
    }
    if (!fit.tail.empty()) box += "tail=" + RateFormText(fit.tail, output.B);
  }
  if (const auto &c = output.multiresonance)
    box += std::string("Multiresonance") + "\r\n" + fmtsci10(3, std::exp((*c)[0])) + "*T^" +
           fmtfix6(3, (*c)[1]) + "*exp(" + fmtfix6(3, (*c)[2]) + "/T)";
  return box;
}

} // namespace

RateResult RateCells(const RateInput &input, const RateOutput &output) {
  RateResult result;
  result.fault = output.failure.has_value();
  result.failure = output.failure;
  result.cancelled = output.cancelled;
  result.resultsCleared = output.tableReached;
  if (output.tableReached) result.temperatureCount = static_cast<int>(input.T9.size());
  ResultWriter out(result);

  // A reaction without Coulomb barrier (a neutron) gets the Maxwellian-averaged cross section
  // of its rate as the last column.
  const RateReaction &rx = input.reaction;
  const bool neutronReaction = rx.Z1 * rx.Z2 == 0;
  const ReactionQuantities q =
      ReactionConstants(rx.A1, rx.A2, rx.Z1, rx.Z2, rx.I1, rx.I2, input.constants);
  int macsColumn = 0;

  int c = 0;
  if (output.headersReady) {
    out.text(1, 1, "T9");
    out.text(1, 2, "Eg");
    out.text(1, 3, "De");
    int column = 4;
    if (input.compareCA88) {
      out.text(1, column, "CA88");
      ++column;
      if (output.ca88Missing) {
        result.notices.push_back(notFound(kNotFoundCA88, input.reaction));
        result.uncheckCA88 = true;
      }
    }
    if (input.compareKesto) {
      out.text(1, column, "KESTO min");
      out.text(1, column + 1, "KESTO");
      out.text(1, column + 2, "KESTO max");
      column += 3;
      if (output.kestoMissing) {
        result.notices.push_back(notFound(kNotFoundKesto, input.reaction));
        result.uncheckKesto = true;
      }
    }
    c = column;
    result.rateColumn = c;
    out.text(1, c, "Rate");
    out.text(1, c + 1, "Test fit");
    out.text(1, c + 2, "Accuracy");
    int header = c + 3;
    // The total shows its non-resonant term before the resonances' terms.
    if (input.method == RateMethod::Total) out.text(1, header++, "Non-resonant");
    for (const RateResonanceColumns &r : output.resonanceColumns) {
      if (r.tail) out.text(1, header++, "Tail ");
      if (r.narrow) out.text(1, header++, fmtGeneral(r.Er) + " MeV");
    }
    if (neutronReaction) {
      macsColumn = header;
      out.text(1, macsColumn, kMacsHeader);
    }
  }

  for (std::size_t i = 0; i < output.rows.size(); ++i) {
    const RateRow &row = output.rows[i];
    const int r = static_cast<int>(i) + 2;
    out.number(r, 1, fmtGeneral(row.T9), row.T9);
    if (row.E0 > 0) { // a Gamow window exists at this temperature
      out.number(r, 2, fmtfix8(3, row.E0), row.E0);
      out.number(r, 3, fmtfix8(3, row.deltaE0), row.deltaE0);
    }
    // The compilation values at the row's own temperature; empty outside a tabulation.
    if (row.ca88) out.number(r, 4, fmtsci12(2, *row.ca88), *row.ca88);
    if (row.kesto) {
      const int first = input.compareCA88 ? 5 : 4;
      for (int m = 0; m < 3; ++m) {
        const double rate = (*row.kesto)[static_cast<std::size_t>(m)];
        out.number(r, first + m, fmtsci12(2, rate), rate);
      }
    }
    int column = c + 2;
    if (row.nonResonant) {
      ++column;
      out.number(r, column, fmtsci12(2, *row.nonResonant), *row.nonResonant);
    }
    for (std::size_t k = 0; k < row.resonances.size(); ++k) {
      const RateResonanceColumns &columns = output.resonanceColumns[k];
      const ResonanceTerms &terms = row.resonances[k];
      if (columns.tail) {
        ++column;
        out.number(r, column, fmtsci12(2, terms.tail), terms.tail);
      }
      if (columns.narrow) {
        ++column;
        out.number(r, column, fmtsci12(2, terms.narrow), terms.narrow);
      }
    }
    if (row.rate) out.number(r, c, fmtsci12(2, *row.rate), *row.rate);
    if (row.rate && macsColumn > 0) {
      const double macs = MaxwellianAveragedCrossSection(*row.rate, row.T9, q);
      if (std::isfinite(macs)) out.number(r, macsColumn, fmtsci12(2, macs), macs);
    }
    if (row.outsideData) result.outsideRows.push_back(r);
    std::string reason;
    for (const std::string &mark : RateRowMarks(row))
      if (mark != "rate leans on data end values") reason += (reason.empty() ? "" : "; ") + mark;
    if (!reason.empty()) {
      std::vector<int> columns = {1, c};
      if (row.fitOff || row.noFitFactor) columns = {1, c + 1, c + 2};
      if (row.belowRange) columns.push_back(c);
      if (!row.noRate.empty()) columns = {1, c};
      result.markedRows.push_back({r, columns, reason});
    }
  }

  if (output.failure && output.failure->detail == kTailRadiusDetail)
    result.notices.emplace_back(kTailRadiusMessage);

  // The loop over the temperatures ran to its end.
  const bool loopDone = output.headersReady && !output.cancelled && !output.failure &&
                        output.rows.size() == input.T9.size();
  if (loopDone) {
    // Temperatures without a rate or without the analytic fit: the others stand.
    if (!output.noRateT9.empty()) {
      std::string why;
      for (const RateRow &row : output.rows)
        if (!row.noRate.empty()) {
          why = row.noRate;
          break;
        }
      result.notices.push_back("No rate at " + temperatureList(output.noRateT9) + " (" + why +
                               "); the rates at the other temperatures stand. These rows are "
                               "marked.");
    }
    if (!output.belowRangeT9.empty())
      result.notices.push_back(
          "At " + temperatureList(output.belowRangeT9) +
          " the rate is below the smallest number a double holds (exp(-3 E0/kT) < 1E-308) and "
          "is shown as 0. These rows are marked.");
    if (!output.noFitFactorT9.empty())
      result.notices.push_back(
          "At " + temperatureList(output.noFitFactorT9) +
          " the factor exp(3 E0/kT) of the analytic fit is beyond the double range: the rates "
          "there stand as computed (0 where they are below the double range), but those rows "
          "take no part in the analytic fit and have no \"Test fit\". These rows are marked.");
    for (const std::string &skipped : output.fitsSkipped)
      result.notices.push_back(skipped + "; the rates stand.");
    // A fit that misses the rate says so in its formula and by its marked rows, not in a
    // message box: most grids of a steep rate have such rows.
  }
  if (loopDone &&
      (input.method == RateMethod::NonResonant || input.method == RateMethod::Total)) {
    if (!output.outsideT9.empty())
      result.notices.push_back(outsideDataNotice(input, output));
    if (!output.refinedT9.empty())
      result.notices.push_back(
          "At " + temperatureList(output.refinedT9) + " the integral changed by more than 1 % " +
          "with twice the " + fmtGeneral(input.integration.points) +
          " points; the rate there was computed with " +
          (output.allConverged
               ? "up to " + fmtGeneral(output.mostPoints) + " points, to 0.1 %."
               : fmtGeneral(output.mostPoints) + " points and has not settled to 0.1 %."));
    if (const auto notice = negativeRateNotice(output.rows)) result.notices.push_back(*notice);
    if (!output.analyticFit.empty()) {
      result.formulaNonResonant = RateFormText(output.analyticFit, output.B);
      if (!output.fitOffT9.empty())
        *result.formulaNonResonant += fitOffNotice(output.fitOffT9) + "\r\n";
      writeFitColumns(output, c, false, out);
    }
  } else if (loopDone && input.method == RateMethod::Resonant) {
    result.formulaResonant = resonantFormula(output);
    if (!output.fitOffT9.empty() && !result.formulaResonant.empty())
      result.formulaResonant += "\r\n" + fitOffNotice(output.fitOffT9) + "\r\n";
    if (output.multiresonanceTooCold) result.notices.emplace_back(kMultiresonanceMessage);
    writeFitColumns(output, c, true, out);
  }
  return result;
}

RateResult ComputeRate(RateMethod method, const RateRequest &request, const FitRegistry &fits,
                       const CompilationLists &lists, const PhysicalConstants &constants,
                       const RunContext *context) {
  std::vector<std::string> notices;
  const std::optional<RateInput> input = RateInputOf(method, request, fits, constants, notices);
  if (!input) {
    RateResult stopped;
    stopped.stopped = true;
    stopped.notices = std::move(notices);
    return stopped;
  }
  return RateCells(*input, ComputeRates(*input, lists, context));
}

} // namespace tarvena
