// The R-matrix calculation driver: read the inputs, set up the model, convert or fit the poles,
// compute the S-factor at every energy and lay out the results.
#include "rmatrix/rmatrix_engine.h"

#include "common/calcfault.h"
#include "common/format.h"

#include <cmath>

namespace tarvena::rmatrix {

namespace {

// A box or cell that must hold a number: empty or non-numeric text is a fault.
bool number(const std::string &text, double &x) {
  if (!IsNumber(text)) return false;
  x = Val(text);
  return std::isfinite(x);
}

// "NAME accepts WHAT; it holds "TEXT"." -- the refusal of a box or cell, as the other windows
// word it.
std::string refusal(const std::string &box, const std::string &accepts, const std::string &text) {
  return "\"" + box + "\" accepts " + accepts + "; it holds \"" + Trim(text) + "\".";
}

// Spreadsheet address of a cell ("A4").
std::string cellAddress(int row, int column) {
  return std::string(1, static_cast<char>('A' + column - 1)) + std::to_string(row);
}

class Builder {
 public:
  explicit Builder(RMatrixResult &r) : r_(r) {}
  void text(int row, int column, const std::string &t) { r_.cells.push_back({row, column, t}); }

 private:
  RMatrixResult &r_;
};

} // namespace

std::string parameterText(double x) {
  return fmtGeneral(x);
}
std::string resultText(double x) {
  return formatPattern(x, 5, true, "", "");
}

namespace {

RMatrixResult Run(const RMatrixRequest &request, const PhysicalConstants &constants,
                  const RunContext *context) {
  RMatrixResult result;
  Builder out(result);
  auto fault = [&result] {
    result.fault = true;
    return result;
  };
  auto stop = [&result](const std::string &message) {
    result.notices.push_back(message);
    result.stopped = true;
    return result;
  };
  if (context) context->say("Calculation in progress...");

  // Reaction record and transition.
  const NucleiCheck check = CheckNuclei(request.reaction);
  if (check.bad) {
    result.notices = check.messages;
    result.stopped = true;
    return result;
  }
  std::array<double, 6> rec{};
  for (std::size_t i = 0; i < 6; ++i)
    if (!number(request.reaction[i], rec[i])) return fault();
  const ReactionQuantities q =
      ReactionConstants(rec[0], rec[2], rec[1], rec[3], rec[4], rec[5], constants);
  // The transition boxes, each refused by its own name when it cannot be used.
  static const std::array<const char *, 7> boxes = {"Li=", "Ji=", "L=", "Lf=", "Jf=", "Ef=", "a="};
  std::array<double, 7> tr{};
  for (std::size_t i = 0; i < 7; ++i)
    if (!number(request.transition[i], tr[i]))
      return stop(refusal(boxes[i], "a number", request.transition[i]));
  auto wholeIn = [](double v, int lo, int hi) { return v == std::floor(v) && v >= lo && v <= hi; };
  if (!wholeIn(tr[0], 0, 20))
    return stop(refusal("Li=", "a whole number from 0 to 20", request.transition[0]));
  if (!wholeIn(tr[2], 1, 2)) return stop(refusal("L=", "1 or 2 (E1 or E2)", request.transition[2]));
  if (!wholeIn(tr[3], 0, 20))
    return stop(refusal("Lf=", "a whole number from 0 to 20", request.transition[3]));
  if (!(tr[1] >= 0 && tr[1] <= 40))
    return stop(
        refusal("Ji=", "a spin from 0 to 40 (doubled if half-integer)", request.transition[1]));
  if (!(tr[4] >= 0 && tr[4] <= 40))
    return stop(
        refusal("Jf=", "a spin from 0 to 40 (doubled if half-integer)", request.transition[4]));
  if (!(tr[6] > 0))
    return stop(refusal("a=", "an R-matrix radius greater than 0 fm", request.transition[6]));
  Transition t;
  t.Li = static_cast<int>(tr[0]);
  t.L = static_cast<int>(tr[2]);
  t.Lf = static_cast<int>(tr[3]);
  t.Ef = tr[5];
  t.a = tr[6];
  // Ji and Jf doubled with the compound doubling factor.
  t.Ji2 = static_cast<int>(std::lround(tr[1] * q.sJ));
  t.Jf2 = static_cast<int>(std::lround(tr[4] * q.sJ));

  double npoleValue = 0;
  double C = 0;
  const int filled = static_cast<int>(request.poleRows.size());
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
  if (request.mode == Mode::Minimization && request.CRed && C == 0)
    return stop(refusal("C=",
                        "a start other than 0 while it is varied (red): at 0 the direct "
                        "capture is switched off",
                        request.C));
  if (C != 0 && !(t.Ef < 0))
    return stop(
        refusal("Ef=", "a binding energy below 0 MeV while C is not 0", request.transition[5]));

  Model model;
  const ModelStatus setup = model.setup(q, t, C != 0);
  if (setup == ModelStatus::Incompatible) return stop(kIncompatibleMessage);
  if (setup != ModelStatus::Ok) return fault();

  // Poles: the calculated columns are the input of "Calculated -> observed", the observed ones
  // of every other mode.
  const bool toObserved = request.mode == Mode::CalculatedToObserved;
  PoleSet input;
  input.resize(npole);
  const int n = 3 * npole + 1;
  std::vector<double> x(n, 0.0);
  std::vector<int> vary(n, 0);
  int varied = 0;
  static const std::array<const char *, 3> kinds = {"E", "G", "Gg"};
  for (int p = 0; p < npole; ++p) {
    const auto &row = request.poleRows[p];
    const int first = toObserved ? 3 : 0;
    std::array<double *, 3> targets = {&input.E[p], &input.W[p], &input.G[p]};
    for (int k = 0; k < 3; ++k) {
      // The input columns of the mode must hold numbers; the observed ones too when not read
      // as input, as the fit vector starts from them.
      for (int c : {first + k, k}) {
        double v = 0;
        if (c != first + k && toObserved) continue;
        if (!number(row[c], v))
          return stop("Cell " + cellAddress(kFirstPoleRow + p, c + 1) + " (" + kinds[k] +
                      " of pole " + std::to_string(p + 1) + ") accepts a number; it holds \"" +
                      Trim(row[c]) + "\".");
        if (c == first + k) *targets[k] = v;
        if (c == k) x[3 * p + k] = v;
      }
      vary[3 * p + k] = p < static_cast<int>(request.poleRed.size()) && request.poleRed[p][k];
      varied += vary[3 * p + k];
    }
  }
  x[n - 1] = C;
  vary[n - 1] = request.CRed ? 1 : 0;
  varied += vary[n - 1];

  // Energies: the data points, or the grid of "S-factor at energies:".
  std::vector<double> energies, Sexp, dS;
  std::vector<bool> removed;
  const bool atData = request.mode != Mode::AtEnergies;
  if (atData) {
    if (request.data.size() > static_cast<std::size_t>(kMaxEnergies))
      return stop("The experimental data hold " + std::to_string(request.data.size()) +
                  " points; the calculation takes at most " + std::to_string(kMaxEnergies) + ".");
    for (const DataRow &row : request.data) {
      double E = 0, S = 0, d = 0;
      const std::string where = "Row " + std::to_string(row.row) + " of the experimental data";
      if (!number(row.E, E))
        return stop(where + ": \"Ecm(MeV)\" accepts a number; it holds \"" + Trim(row.E) + "\".");
      if (!row.S.empty() && !number(row.S, S))
        return stop(where + ": \"S (MeV-b)\" accepts a number; it holds \"" + Trim(row.S) + "\".");
      if (!row.dS.empty() && !number(row.dS, d))
        return stop(where + ": \"dS (MeV-b)\" accepts a number; it holds \"" + Trim(row.dS) +
                    "\".");
      energies.push_back(E);
      Sexp.push_back(S);
      dS.push_back(d);
      removed.push_back(Trim(row.selection) == "*");
    }
    int selected = 0;
    for (bool r : removed) selected += r ? 0 : 1;
    result.pointsText = std::to_string(selected) + " points";
    const bool needsData =
        request.mode == Mode::AtExperimentalPoints || request.mode == Mode::Minimization;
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
    if (hi < lo)
      return stop(refusal("max",
                          "an energy not below \"min:\" (" + Trim(request.energyGrid[0]) + " MeV)",
                          request.energyGrid[1]));
    if (hi > lo && !(step > 0))
      return stop(refusal("step", "an energy step greater than 0", request.energyGrid[2]));
    const double count = hi > lo ? std::floor((hi - lo) / step * (1 + 1e-12)) + 1 : 1;
    if (count > kMaxEnergies)
      return stop(refusal("step",
                          "a step that gives at most " + std::to_string(kMaxEnergies) +
                              " energies from min to max (it gives " + fmtGeneral(count) + ")",
                          request.energyGrid[2]));
    for (int i = 0; i < static_cast<int>(count); ++i) energies.push_back(lo + i * step);
  }
  if (energies.size() > static_cast<std::size_t>(kMaxEnergies)) return fault();
  if (model.buildTable(energies) != ModelStatus::Ok) return fault();

  // Minimisation.
  int iteration = 0;
  std::vector<double> errors;
  bool fitted = false;
  if (request.mode == Mode::Minimization) {
    if (varied == 0) return stop(kSelectParametersMessage);
    FitData data;
    for (std::size_t i = 0; i < energies.size(); ++i) {
      if (removed[i]) continue;
      data.rows.push_back(static_cast<int>(i));
      data.Sexp.push_back(Sexp[i]);
      data.dS.push_back(dS[i]);
    }
    std::vector<std::string> lo, hi;
    for (const auto &b : request.bounds) {
      lo.push_back(b[0]);
      hi.push_back(b[1]);
    }
    if (const auto refusal = checkBounds(x, vary, lo, hi)) return stop(*refusal);
    const MinimeResult fit = minime(model, data, x, vary, lo, hi, iteration, context);
    result.counters = fit.counters;
    result.iterations = fit.iterations;
    result.logLines = fit.logLines;
    if (fit.status == ModelStatus::Fault) return fault();
    if (fit.status != ModelStatus::Ok) {
      result.notices.push_back(fit.link.message());
    } else if (fit.ifail != 0) {
      result.notices.push_back(ifailMessage(fit.ifail));
    }
    result.cancelled = fit.cancelled;
    // The fitted values as the cells will show them: the results below are then exactly those
    // that a new calculation from the cells (or from a saved document) gives.
    x = fit.x;
    for (double &v : x) v = Val(parameterText(v));
    C = x[n - 1];
    for (int p = 0; p < npole; ++p) {
      input.E[p] = x[3 * p];
      input.W[p] = x[3 * p + 1];
      input.G[p] = x[3 * p + 2];
    }
    if (fit.status == ModelStatus::Ok && fit.ifail == 0 && !fit.cancelled) {
      fitted = true;
      errors = fit.err;
      result.log = fit.log;
    }
  }

  // Final pole conversion.
  PoleSet converted;
  const LinkOutcome link = model.link(input, converted, toObserved);
  if (link.status == ModelStatus::Fault) return fault();
  if (link.status != ModelStatus::Ok) {
    result.notices.push_back(link.message());
    result.stopped = true;
    return result;
  }
  const PoleSet &observed = toObserved ? converted : input;
  const PoleSet &formal = toObserved ? input : converted;

  // S-factor at every energy, chi-square over the selected points.
  const FacasResult s = facas(model, formal, C, atData ? Sexp : std::vector<double>{}, dS, removed,
                              request.logMode, true);
  if (s.status != ModelStatus::Ok) return fault();
  result.coulombEvaluations = model.coulCalls + model.integralCoulombCalls;

  // Layout of the results, every number checked before anything is handed back.
  try {
    if (request.mode == Mode::Minimization) out.text(1, 4, parameterText(C));
    for (int p = 0; p < npole; ++p) {
      const int row = kFirstPoleRow + p;
      const std::array<double, 6> v = {observed.E[p], observed.W[p], observed.G[p],
                                       formal.E[p],   formal.W[p],   formal.G[p]};
      for (int c = 0; c < 6; ++c) out.text(row, c + 1, parameterText(v[c]));
    }
    // The results area starts right below the poles (an empty row, then the results), so that
    // no line of an earlier run with fewer poles is left between.
    result.clearFrom = kFirstPoleRow + npole;
    int row = kFirstPoleRow + npole + 1;
    if (fitted) {
      for (int j = 0; j < n; ++j) {
        if (vary[j] != 1) continue;
        out.text(row, 1, "parameter " + std::to_string(j + 1));
        out.text(row, 2, parameterText(x[j]));
        out.text(row, 3, resultText(errors[j]));
        ++row;
      }
    }
    if (atData && !energies.empty()) {
      out.text(row, 1, "chi2=");
      out.text(row, 2, parameterText(s.chi2));
      ++row;
    }
    ++row;
    if (!energies.empty()) {
      static const std::array<const char *, kResultColumns> headers = {
          "E(MeV)", "S exp(MeV-b)", "S th (MeV-b)", "delta", "S int.", "S ext."};
      for (int c = 0; c < kResultColumns; ++c) out.text(row, c + 1, headers[c]);
      result.resultsHeaderRow = row;
      for (std::size_t i = 0; i < energies.size(); ++i) {
        ++row;
        const SPoint &p = s.points[i];
        out.text(row, 1, resultText(energies[i]));
        if (atData) out.text(row, 2, resultText(Sexp[i]) + (removed[i] ? " *" : ""));
        out.text(row, 3, resultText(p.S));
        out.text(row, 4, resultText(p.deltaDeg));
        out.text(row, 5, resultText(p.Sint));
        out.text(row, 6, resultText(p.Sext));
      }
      result.resultCount = static_cast<int>(energies.size());
    }
  } catch (const CalcFault &) {
    result.cells.clear();
    result.clearFrom = 0;
    result.resultsHeaderRow = 0;
    return fault();
  }
  result.energies = energies;
  result.sfactor.reserve(energies.size());
  for (const SPoint &p : s.points) result.sfactor.push_back(p.S);
  return result;
}

} // namespace

// The entry point of the windows: no exception of the calculation (a value that cannot be
// written, memory) reaches the interface; it ends as the general message.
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
