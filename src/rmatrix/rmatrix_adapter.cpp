// The R-matrix window's texts read into the engine's problem, and its solution written as cells.
#include "rmatrix/rmatrix_adapter.h"

#include "common/calcfault.h"
#include "common/format.h"

#include <cmath>

namespace tarvena::rmatrix {

namespace {

// A box or cell that must hold a number: empty or non-numeric text is a fault.
bool number(const std::string &text, double &x) {
  // x is written before the finiteness test, so on a false return it may hold an infinite or NaN
  // value; every caller below returns at once on false and does not use x then.
  if (!IsNumber(text)) return false;
  x = Val(text);
  return std::isfinite(x);
}

// "NAME accepts WHAT; it holds "TEXT"." -- the refusal of a box or cell, as the other windows
// word it.
std::string refusal(const std::string &box, const std::string &accepts, const std::string &text) {
  // Example: refusal("L=", "1 or 2 (E1 or E2)", " 3 ") gives "L=" accepts 1 or 2 (E1 or E2); it
  // holds "3". Only the typed text is trimmed; the box name and the accepted range are used as
  // given.
  return "\"" + box + "\" accepts " + accepts + "; it holds \"" + Trim(text) + "\".";
}

// The address of a grid cell ("A4"), as a spreadsheet names it.
std::string cellAddress(int row, int column) {
  // Column 1 maps to 'A' by character arithmetic, so row 5, column 2 gives "B5"; the pole cells
  // named here use columns 1 to 6.
  return std::string(1, static_cast<char>('A' + column - 1)) + std::to_string(row);
}

// A number of the log: three decimals in scientific notation, its sign attached.
std::string logNumber(double x) {
  return formatPattern(x, 3, true, "", "");
}

} // namespace

// Pole cells and fitted parameters share this one format, and ReadProblem rounds fitted values
// through it, so the engine goes on with exactly the digits written to the grid.
std::string parameterText(double x) {
  return fmtGeneral(x);
}
std::string resultText(double x) {
  return formatPattern(x, 5, true, "", "");
}

std::optional<std::string> checkBounds(const std::vector<double> &x, const std::vector<int> &vary,
                                       const std::vector<std::string> &lo,
                                       const std::vector<std::string> &hi) {
  // x holds every parameter (three per pole, then C), while lo and hi hold texts only for the
  // varied ones, by rank; rank counts the varied parameters met so far. Example: vary = {0,1,0,1}
  // pairs parameter 2 with lo[0]/hi[0] and parameter 4 with lo[1]/hi[1].
  const int n = static_cast<int>(x.size());
  for (int j = 0, rank = 0; j < n; ++j) {
    if (vary[j] != 1) continue;
    const std::string name =
        "parameter " + std::to_string(j + 1) + " (" + parameterName(j, n) + ")";
    // A rank past the end of a bound list reads as empty, so fewer bound rows than varied
    // parameters leave the rest unbounded.
    const std::string loText = rank < static_cast<int>(lo.size()) ? Trim(lo[rank]) : "";
    const std::string hiText = rank < static_cast<int>(hi.size()) ? Trim(hi[rank]) : "";
    ++rank;
    // Each side is checked on its own before the pair: empty text passes, anything else must read
    // as a finite number.
    for (const auto &[which, text] : {std::pair{"min", loText}, std::pair{"max", hiText}}) {
      if (!text.empty() && (!IsNumber(text) || !std::isfinite(Val(text))))
        return "The \"" + std::string(which) + "\" bound of " + name +
               " accepts a number or nothing; it holds \"" + text + "\".";
    }
    const bool hasLo = !loText.empty(), hasHi = !hiText.empty();
    // Equal bounds are refused as well, since min must lie strictly below max; a start equal to a
    // bound passes the next test.
    if (hasLo && hasHi && !(Val(loText) < Val(hiText)))
      return "The bounds of " + name + " are not in order: min (" + loText +
             ") must be below max (" + hiText + ").";
    // A missing side is an open end, written as -inf or +inf in the message.
    if ((hasLo && x[j] < Val(loText)) || (hasHi && x[j] > Val(hiText)))
      return "The start of " + name + " (" + fmtGeneral(x[j]) + ") lies outside its bounds " +
             (hasLo ? loText : std::string("-inf")) + " ... " +
             (hasHi ? hiText : std::string("+inf")) + ".";
  }
  // The first refused parameter ends the check, so at most one message comes back.
  return std::nullopt;
}

std::string logHeader(const std::vector<int> &varied, int n) {
  std::string header = "Iteration n";
  // The names follow the order of varied, the same order in which logLine writes the values, so
  // the columns line up.
  for (int j : varied) header += ' ' + parameterName(j, n);
  return header + " chi2";
}

// "Iteration n" and the varied parameters, each followed by a blank, then " chi2=" and the
// chi-square of exactly this vector.
std::string logLine(const IterationEntry &entry, const std::vector<int> &varied) {
  // Each value is followed by a blank and the chi-square text starts with one, so two blanks stand
  // before "chi2=".
  std::string line = "Iteration " + std::to_string(entry.iteration) + " ";
  for (int j : varied) line += logNumber(entry.x[static_cast<std::size_t>(j)]) + " ";
  return line + " chi2=" + fmtGeneral(entry.chi2);
}

std::string logText(const std::vector<IterationEntry> &log, const std::vector<int> &varied, int n) {
  // The header and every entry end with "\r\n", the last line included.
  std::string text = logHeader(varied, n) + "\r\n";
  for (const IterationEntry &entry : log) text += logLine(entry, varied) + "\r\n";
  return text;
}

ProblemReading ReadProblem(const RMatrixRequest &request, const PhysicalConstants &constants) {
  ProblemReading out;
  // stop records one refusal and hands back a copy of out with no problem; as every check returns
  // at once, only the first failing check is reported.
  auto stop = [&out](const std::string &message) {
    out.refusals.push_back(message);
    out.problem.reset();
    return out;
  };
  // fault asks for the general message rather than a refusal; it is used where the record already
  // passed its check and still does not read as a number.
  auto fault = [&out] {
    out.fault = true;
    out.problem.reset();
    return out;
  };
  RMatrixProblem q;
  q.mode = request.mode;
  q.logMode = request.logMode;
  q.scaleErrors = request.scaleErrors;

  // Reaction record and transition.
  const NucleiCheck check = CheckNuclei(request.reaction);
  // The record check's messages replace the refusals whole; problem is still empty, so the caller
  // treats this as a refused input.
  if (check.bad) {
    out.refusals = check.messages;
    return out;
  }
  std::array<double, 6> rec{};
  // After the check has passed, a record text that still does not read as a number is a fault, not
  // a refusal.
  for (std::size_t i = 0; i < 6; ++i)
    if (!number(request.reaction[i], rec[i])) return fault();
  // The values are passed as A1, A2, Z1, Z2, I1, I2, regrouped from the box order A1, Z1, A2, Z2,
  // I1, I2.
  q.reaction = ReactionConstants(rec[0], rec[2], rec[1], rec[3], rec[4], rec[5], constants);
  // The transition boxes, each refused by its own name when it cannot be used.
  static const std::array<const char *, 7> boxes = {"Li=", "Ji=", "L=", "Lf=", "Jf=", "Ef=", "a="};
  std::array<double, 7> tr{};
  // Every transition box must read as a number before any range is tested, so a non-numeric "a="
  // is refused before an out-of-range "Li=".
  for (std::size_t i = 0; i < 7; ++i)
    if (!number(request.transition[i], tr[i]))
      return stop(refusal(boxes[i], "a number", request.transition[i]));
  // wholeIn accepts only values without a fraction inside the closed range: for 1..2, the value 2
  // passes while 2.5 and 3 do not.
  auto wholeIn = [](double v, int lo, int hi) { return v == std::floor(v) && v >= lo && v <= hi; };
  if (!wholeIn(tr[0], 0, 20))
    return stop(refusal("Li=", "a whole number from 0 to 20", request.transition[0]));
  if (!wholeIn(tr[2], 1, 2)) return stop(refusal("L=", "1 or 2 (E1 or E2)", request.transition[2]));
  if (!wholeIn(tr[3], 0, 20))
    return stop(refusal("Lf=", "a whole number from 0 to 20", request.transition[3]));
  // Ji and Jf are only range-checked and need not be whole, so a half-integer spin such as 1.5
  // passes.
  if (!(tr[1] >= 0 && tr[1] <= 40))
    return stop(
        refusal("Ji=", "a spin from 0 to 40 (doubled if half-integer)", request.transition[1]));
  if (!(tr[4] >= 0 && tr[4] <= 40))
    return stop(
        refusal("Jf=", "a spin from 0 to 40 (doubled if half-integer)", request.transition[4]));
  if (!(tr[6] > 0))
    return stop(refusal("a=", "an R-matrix radius greater than 0 fm", request.transition[6]));
  q.transition = {tr[0], tr[1], tr[2], tr[3], tr[4], tr[5], tr[6]};

  double npoleValue = 0;
  double C = 0;
  const int filled = static_cast<int>(request.poleRows.size());
  // Npole must be a whole count from 0 to kMaxPoles and at most the number of pole rows handed in;
  // 0 poles leaves C as the only parameter.
  if (!number(request.npole, npoleValue) || !wholeIn(npoleValue, 0, kMaxPoles))
    return stop(refusal("Npole=", "a whole number of poles from 0 to " + std::to_string(kMaxPoles),
                        request.npole));
  const int npole = static_cast<int>(npoleValue);
  if (npole > filled)
    return stop(refusal("Npole=",
                        "at most the number of filled pole rows (" + std::to_string(filled) +
                            " from row " + std::to_string(kFirstPoleRow) + ")",
                        request.npole));
  if (!number(request.C, C)) return stop(refusal("C=", "a number", request.C));
  // C = 0 switches the direct capture off, so a varied C starting at 0 is refused; outside a
  // minimisation C = 0 is accepted.
  if (request.mode == Mode::Minimization && request.CRed && C == 0)
    return stop(refusal("C=",
                        "a start other than 0 while it is varied (red): at 0 the direct "
                        "capture is switched off",
                        request.C));
  // A nonzero C needs a bound final state, so Ef must then be below 0.
  if (C != 0 && !(tr[5] < 0))
    return stop(
        refusal("Ef=", "a binding energy below 0 MeV while C is not 0", request.transition[5]));
  q.C = C;

  // Poles: the calculated columns are the input of "Calculated -> observed", the observed ones
  // of every other mode.
  const bool toObserved = request.mode == Mode::CalculatedToObserved;
  // The parameter vector holds E, G, Gg for each pole and then C: with 2 poles n = 7, pole 2's Gg
  // is x[5] and C is x[6].
  const int n = 3 * npole + 1;
  std::vector<double> x(n, 0.0);
  std::vector<int> vary(n, 0);
  int varied = 0;
  static const std::array<const char *, 3> kinds = {"E", "G", "Gg"};
  q.poles.resize(static_cast<std::size_t>(npole));
  for (int p = 0; p < npole; ++p) {
    const auto &row = request.poleRows[p];
    // first is the index (from 0) of the mode's input columns: 3, the calculated ones, for
    // Calculated -> observed, and 0, the observed ones, otherwise.
    const int first = toObserved ? 3 : 0;
    Pole &pole = q.poles[static_cast<std::size_t>(p)];
    std::array<double *, 3> targets = {&pole.E, &pole.W, &pole.G};
    for (int k = 0; k < 3; ++k) {
      // The input columns of the mode must hold numbers; the observed ones too when not read
      // as input, as the fit vector starts from them.
      for (int c : {first + k, k}) {
        double v = 0;
        // The loop visits column first+k and then column k. In Calculated -> observed, column k is
        // skipped, so only columns 4-6 are read and the pole entries of x stay 0. In every other
        // mode both entries name column k, which is read twice and stored in both the pole and x.
        if (c != first + k && toObserved) continue;
        // The cell is named as in a spreadsheet: pole 2's G in the observed columns is row 5,
        // column 2, "B5".
        if (!number(row[c], v))
          return stop("Cell " + cellAddress(kFirstPoleRow + p, c + 1) + " (" + kinds[k] +
                      " of pole " + std::to_string(p + 1) + ") accepts a number; it holds \"" +
                      Trim(row[c]) + "\".");
        if (c == first + k) *targets[k] = v;
        if (c == k) x[3 * p + k] = v;
      }
      // A pole without a row of red flags counts as not varied; varied sums the flags for the
      // minimisation's check that something is varied.
      vary[3 * p + k] = p < static_cast<int>(request.poleRed.size()) && request.poleRed[p][k];
      varied += vary[3 * p + k];
    }
  }
  // C takes the last entry of x, and its red flag the last entry of vary.
  x[n - 1] = C;
  vary[n - 1] = request.CRed ? 1 : 0;
  varied += vary[n - 1];

  // Energies: the data points, or the grid of "S-factor at energies:".
  const bool atData = request.mode != Mode::AtEnergies;
  if (atData) {
    // Too many data rows are refused before any row is read.
    if (request.data.size() > static_cast<std::size_t>(kMaxEnergies))
      return stop("The experimental data hold " + std::to_string(request.data.size()) +
                  " points; the calculation takes at most " + std::to_string(kMaxEnergies) + ".");
    int selected = 0;
    for (const DataRow &row : request.data) {
      DataPoint d;
      const std::string where = "Row " + std::to_string(row.row) + " of the experimental data";
      if (!number(row.E, d.E))
        return stop(where + ": \"Ecm(MeV)\" accepts a number; it holds \"" + Trim(row.E) + "\".");
      // An empty S or dS is accepted and leaves the DataPoint's own value; only non-empty text
      // must be a number.
      if (!row.S.empty() && !number(row.S, d.S))
        return stop(where + ": \"S (MeV-b)\" accepts a number; it holds \"" + Trim(row.S) + "\".");
      if (!row.dS.empty() && !number(row.dS, d.dS))
        return stop(where + ": \"dS (MeV-b)\" accepts a number; it holds \"" + Trim(row.dS) +
                    "\".");
      // A lone "*" in Selection, after trimming, removes the point from the fit and the chi-square
      // but keeps it in the data.
      d.removed = Trim(row.selection) == "*";
      d.number = row.row;
      selected += d.removed ? 0 : 1;
      q.data.push_back(d);
    }
    out.pointsText = std::to_string(selected) + " points";
    const bool needsData =
        request.mode == Mode::AtExperimentalPoints || request.mode == Mode::Minimization;
    // Only the two modes that compare with measurements need a selected point; the other data
    // modes accept data with every point removed.
    if (needsData && selected == 0)
      return stop(
          "The experimental data hold no point taking part in the calculation: enter "
          "or import points, or remove the stars (*) of \"Selection\".");
  } else {
    double lo = 0, hi = 0, step = 0;
    static const std::array<const char *, 3> grid = {"min:", "max", "step"};
    std::array<double *, 3> values = {&lo, &hi, &step};
    for (std::size_t i = 0; i < 3; ++i)
      if (!number(request.energyGrid[i], *values[i]))
        return stop(refusal(grid[i], "an energy in MeV", request.energyGrid[i]));
    // max equal to min is allowed and gives a single energy, with step left unchecked.
    if (hi < lo)
      return stop(refusal("max",
                          "an energy not below \"min:\" (" + Trim(request.energyGrid[0]) + " MeV)",
                          request.energyGrid[1]));
    if (hi > lo && !(step > 0))
      return stop(refusal("step", "an energy step greater than 0", request.energyGrid[2]));
    // The count of grid energies, min included. The factor 1 + 1e-12 lets a quotient that rounding
    // leaves just below a whole number, such as 3.9999999999999996, count as 4 steps, so max
    // itself is reached: 0 to 0.4 by 0.1 gives 5 energies.
    const double count = hi > lo ? std::floor((hi - lo) / step * (1 + 1e-12)) + 1 : 1;
    if (count > kMaxEnergies)
      return stop(refusal("step",
                          "a step that gives at most " + std::to_string(kMaxEnergies) +
                              " energies from min to max (it gives " + fmtGeneral(count) + ")",
                          request.energyGrid[2]));
    // Each energy is lo + i*step rather than a running sum, so rounding does not pile up along the
    // grid.
    for (int i = 0; i < static_cast<int>(count); ++i) q.energies.push_back(lo + i * step);
  }

  // Only a minimisation needs a varied parameter and checks bounds; its fitted values are also
  // rounded through the cell format (keepFitted) before the poles are converted and the S-factor
  // computed, so its results match a later run from the written cells.
  if (request.mode == Mode::Minimization) {
    if (varied == 0) return stop(kSelectParametersMessage);
    std::vector<std::string> lo, hi;
    for (const auto &b : request.bounds) {
      lo.push_back(b[0]);
      hi.push_back(b[1]);
    }
    if (const auto refused = checkBounds(x, vary, lo, hi)) return stop(*refused);
    // The bounds by rank among the varied parameters become bounds by parameter.
    q.vary.assign(static_cast<std::size_t>(n), false);
    q.bounds.assign(static_cast<std::size_t>(n), ParameterBound{});
    // Example: with vary = {0,1,0,1}, the first bound row becomes the bound of parameter 2 and the
    // second that of parameter 4; an empty text keeps the default ParameterBound side.
    for (int j = 0, rank = 0; j < n; ++j) {
      if (vary[j] != 1) continue;
      q.vary[static_cast<std::size_t>(j)] = true;
      const std::string loText = rank < static_cast<int>(lo.size()) ? Trim(lo[rank]) : "";
      const std::string hiText = rank < static_cast<int>(hi.size()) ? Trim(hi[rank]) : "";
      ++rank;
      if (!loText.empty()) q.bounds[static_cast<std::size_t>(j)].lo = Val(loText);
      if (!hiText.empty()) q.bounds[static_cast<std::size_t>(j)].hi = Val(hiText);
    }
    // The fitted values as the cells will show them.
    q.keepFitted = [](double v) { return Val(parameterText(v)); };
  }
  out.problem = std::move(q);
  return out;
}

namespace {

RMatrixResult Run(const RMatrixRequest &request, const PhysicalConstants &constants,
                  const RunContext *context) {
  RMatrixResult result;
  // The progress message is said before reading, so it is shown even when the input is refused.
  if (context) context->say("Calculation in progress...");
  ProblemReading read = ReadProblem(request, constants);
  result.pointsText = read.pointsText;
  // A fault is tested first; refusals become notices with stopped set, so the grid is left as it
  // was.
  if (read.fault) {
    result.fault = true;
    return result;
  }
  if (!read.problem) {
    result.notices = read.refusals;
    result.stopped = true;
    return result;
  }
  const RMatrixProblem &problem = *read.problem;
  const int npole = static_cast<int>(problem.poles.size());
  const int n = 3 * npole + 1;
  std::vector<int> varied;
  // q.vary is filled only in a minimisation, so outside one, varied stays empty.
  for (int j = 0; j < static_cast<int>(problem.vary.size()); ++j)
    if (problem.vary[static_cast<std::size_t>(j)]) varied.push_back(j);
  IterationObserver observer;
  // Without a context no observer is set, and the log lines are only collected from the solution
  // afterwards; the observer holds varied by reference, and varied lives until the solve call
  // below returns.
  if (context)
    observer = [context, &varied](const IterationEntry &entry) {
      context->say(logLine(entry, varied));
    };

  const Outcome<RMatrixSolution> solved = SolveRMatrix(problem, context, observer);
  if (!solved) {
    const Failure &f = solved.failure();
    // The answers of the physics the user mends are shown alone, as the input checks are; a
    // value without a number is the general message with its reason.
    if (f.code == FailureCode::NoSolution || f.code == FailureCode::NotConverged) {
      result.notices.push_back(f.reason());
      result.stopped = true;
    } else {
      // Every other failure code, input and numerical ones included, ends as the general message
      // with the failure kept for its reason.
      result.fault = true;
      result.failure = f;
    }
    return result;
  }
  const RMatrixSolution &s = *solved;
  result.notices = s.notices;
  // fitted holds only for a converged fit: a cancelled or stopped fit still gives its counters and
  // log lines, but no saved log, no parameter rows and no "errors" remark.
  const bool fitted = s.fit && s.fit->stop == FitStop::Converged;
  if (s.fit) {
    result.counters = s.fit->counters;
    result.iterations = s.fit->iterations;
    for (const IterationEntry &entry : s.fit->log)
      result.logLines.push_back(logLine(entry, s.fit->varied));
    result.cancelled = s.fit->stop == FitStop::Cancelled;
    if (fitted) result.log = logText(s.fit->log, s.fit->varied, n);
  }
  result.coulombEvaluations = s.coulombEvaluations;

  // Layout of the results, every number checked before anything is handed back.
  auto text = [&result](int row, int column, const std::string &t) {
    result.cells.push_back({row, column, t});
  };
  const bool atData = request.mode != Mode::AtEnergies;
  try {
    // The fitted C is written back to row 1, column 4 only in a minimisation; the pole rows get
    // both forms in every mode.
    if (request.mode == Mode::Minimization) text(1, 4, parameterText(s.C));
    for (int p = 0; p < npole; ++p) {
      const int row = kFirstPoleRow + p;
      const std::array<double, 6> v = {s.observed.E[p], s.observed.W[p], s.observed.G[p],
                                       s.formal.E[p],   s.formal.W[p],   s.formal.G[p]};
      for (int c = 0; c < 6; ++c) text(row, c + 1, parameterText(v[c]));
    }
    // The results area starts right below the poles (an empty row, then the results), so that
    // no line of an earlier run with fewer poles is left between.
    result.clearFrom = kFirstPoleRow + npole;
    // Example: with 2 poles the pole rows are 4 and 5, the area is cleared from row 6, and the
    // first result line goes to row 7.
    int row = kFirstPoleRow + npole + 1;
    if (fitted) {
      for (int j : s.fit->varied) {
        text(row, 1, "parameter " + std::to_string(j + 1));
        text(row, 2, parameterText(s.fit->parameters[static_cast<std::size_t>(j)]));
        text(row, 3, resultText(s.fit->errors[static_cast<std::size_t>(j)]));
        // The 68 % interval from the chi-square profile, where it was found.
        const auto k = static_cast<std::size_t>(j);
        // A profile bound is shown only where the engine found one for this parameter; a missing
        // side reads "none".
        const bool hasLo = k < s.fit->lower.size() && s.fit->lower[k].has_value();
        const bool hasHi = k < s.fit->upper.size() && s.fit->upper[k].has_value();
        if (hasLo || hasHi) {
          text(row, 4, "profile:");
          text(row, 5, hasLo ? resultText(s.fit->lower[k].value()) : "none");
          text(row, 6, hasHi ? resultText(s.fit->upper[k].value()) : "none");
        }
        ++row;
      }
    }
    if (s.chi2) {
      text(row, 1, "chi2=");
      text(row, 2, parameterText(*s.chi2));
      // Beside the chi-square: how the errors are scaled, or that the fit did not converge.
      if (fitted)
        text(row, 3,
             s.fit->errorsScaled ? "errors scaled by sqrt(chi2/nu)=" + resultText(s.fit->errorScale)
                                 : "errors unscaled (chi2 + 1)");
      else if (s.fit && s.fit->stop != FitStop::Cancelled)
        text(row, 3, "NOT CONVERGED");
      ++row;
    }
    // One empty row separates the chi-square from the table header.
    ++row;
    if (!s.rows.empty()) {
      static const std::array<const char *, kResultColumns> headers = {
          "E(MeV)", "S exp(MeV-b)", "S th (MeV-b)", "delta", "S int.", "S ext."};
      for (int c = 0; c < kResultColumns; ++c) text(row, c + 1, headers[c]);
      result.resultsHeaderRow = row;
      for (const SFactorRow &r : s.rows) {
        ++row;
        text(row, 1, resultText(r.E));
        // In data modes, a removed point's measured S carries a trailing " *"; the energy mode
        // writes no measured column.
        if (atData && r.Sexp) text(row, 2, resultText(*r.Sexp) + (r.removed ? " *" : ""));
        text(row, 3, resultText(r.S));
        text(row, 4, resultText(r.deltaDeg));
        text(row, 5, resultText(r.Sint));
        text(row, 6, resultText(r.Sext));
      }
      result.resultCount = static_cast<int>(s.rows.size());
    }
  } catch (const CalcFault &) {
    // A CalcFault from the formatting drops every cell and the clearing, so nothing is half
    // written; energies and sfactor are then left empty, while notices stay.
    result.cells.clear();
    result.clearFrom = 0;
    result.resultsHeaderRow = 0;
    result.fault = true;
    return result;
  }
  // The curve is kept at full precision, separately from the rounded cell texts.
  for (const SFactorRow &r : s.rows) {
    result.energies.push_back(r.E);
    result.sfactor.push_back(r.S);
  }
  result.solution = s;
  return result;
}

} // namespace

// No exception of the calculation (a value that cannot be written, memory) reaches the
// interface; it ends as the general message.
RMatrixResult RunRMatrix(const RMatrixRequest &request, const PhysicalConstants &constants,
                         const RunContext *context) {
  try {
    return Run(request, constants, context);
  } catch (const std::exception &) {
    RMatrixResult failed;
    failed.fault = true;
    return failed;
  }
}

} // namespace tarvena::rmatrix
