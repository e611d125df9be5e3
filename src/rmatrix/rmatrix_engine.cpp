// The R-matrix calculation driver: check the problem, set up the model, convert or fit the poles
// and compute the S-factor at every energy.
#include "rmatrix/rmatrix_engine.h"

#include <cmath>
#include <string>

namespace tarvena::rmatrix {

namespace {

// Both helpers tag the failing input and its detail; RunRMatrix shows NoSolution and NotConverged
// alone and treats these two codes as the general message.
Failure invalid(const std::string &input, const std::string &detail) {
  return Failure{FailureCode::InvalidInput, input, detail};
}
Failure numerical(const std::string &input, const std::string &detail) {
  return Failure{FailureCode::Numerical, input, detail};
}

bool wholeIn(double v, int lo, int hi) {
  return v == std::floor(v) && v >= lo && v <= hi;
}

std::string poleName(int p) { // from 0
  return "Pole " + std::to_string(p + 1);
}

// The name of the energy at index i: the data point by its number, or the energy of the grid.
std::string energyName(const RMatrixProblem &q, bool atData, int i) {
  // Grid energies are numbered from 1 by index; a data point uses its grid row number when it is
  // positive, otherwise its index from 1.
  if (!atData) return "Energy " + std::to_string(i + 1);
  const int number = q.data[static_cast<std::size_t>(i)].number;
  return "Data row " + std::to_string(number > 0 ? number : i + 1);
}

std::optional<Failure> checkTransition(const TransitionInput &t) {
  const std::string name = "Transition";
  // These repeat the window's transition checks and add a finiteness test, so a problem built
  // without the window is held to the same ranges.
  for (double v : {t.Li, t.Ji, t.L, t.Lf, t.Jf, t.Ef, t.a})
    if (!std::isfinite(v)) return invalid(name, "a quantity is not a finite number");
  if (!wholeIn(t.Li, 0, 20)) return invalid(name, "Li must be a whole number from 0 to 20");
  if (!wholeIn(t.L, 1, 2)) return invalid(name, "L must be 1 or 2 (E1 or E2)");
  if (!wholeIn(t.Lf, 0, 20)) return invalid(name, "Lf must be a whole number from 0 to 20");
  if (!(t.Ji >= 0 && t.Ji <= 40)) return invalid(name, "Ji must be a spin from 0 to 40");
  if (!(t.Jf >= 0 && t.Jf <= 40)) return invalid(name, "Jf must be a spin from 0 to 40");
  if (!(t.a > 0)) return invalid(name, "the channel radius a must be greater than 0 fm");
  return std::nullopt;
}

// A pole that cannot be converted: the physics has no answer for it, in the words of the window.
Failure linkFailure(const LinkOutcome &link) {
  // link.pole counts from 1; NoConvergence becomes NotConverged and WidthTooLarge becomes
  // NoSolution for that pole, and any other status becomes the incompatibility message without a
  // pole.
  if (link.status == ModelStatus::NoConvergence)
    return Failure{FailureCode::NotConverged, poleName(link.pole - 1), "no convergence"};
  if (link.status == ModelStatus::WidthTooLarge)
    return Failure{FailureCode::NoSolution, poleName(link.pole - 1), "width too large"};
  return Failure{FailureCode::NoSolution, "", kIncompatibleMessage};
}

// Why the S-factor has no value at table row i: an energy at a formal pole energy, a negative
// reduced width, or a number beyond the double range.
Failure sfactorFailure(const RMatrixProblem &q, bool atData, int i, double E,
                       const PoleSet &formal) {
  // A negative width is reported before an energy clash, and the first such pole wins; the energy
  // test is exact equality, so an energy only near a formal pole falls to the last message.
  for (int p = 0; p < formal.size(); ++p)
    if (formal.W[p] < 0) return invalid(poleName(p), "the reduced width is negative");
  for (int p = 0; p < formal.size(); ++p)
    if (formal.E[p] == E)
      return numerical(energyName(q, atData, i), "the energy equals the formal energy of pole " +
                                                     std::to_string(p + 1) +
                                                     ", where the R-matrix is infinite");
  return numerical(energyName(q, atData, i), "the S-factor has no finite value at this energy");
}

Outcome<RMatrixSolution> Solve(const RMatrixProblem &q, const RunContext *context,
                               const IterationObserver &observer);

// The transition with Ji and Jf doubled by the compound doubling factor.
Transition transitionOf(const RMatrixProblem &q) {
  const TransitionInput &ti = q.transition;
  Transition t;
  t.Li = static_cast<int>(ti.Li);
  t.L = static_cast<int>(ti.L);
  t.Lf = static_cast<int>(ti.Lf);
  t.Ef = ti.Ef;
  t.a = ti.a;
  // Spins are multiplied by sJ and rounded to the nearest whole number: if sJ is 2, Ji = 1.5 gives
  // Ji2 = 3 and Ji = 1 gives 2.
  t.Ji2 = static_cast<int>(std::lround(ti.Ji * q.reaction.sJ));
  t.Jf2 = static_cast<int>(std::lround(ti.Jf * q.reaction.sJ));
  return t;
}

Outcome<RMatrixSolution> Solve(const RMatrixProblem &q, const RunContext *context,
                               const IterationObserver &observer) {
  RMatrixSolution out;
  out.mode = q.mode;
  const ReactionQuantities &reaction = q.reaction;
  // Kh and gI must be positive and finite and Ceta finite; a NaN fails the > 0 tests as well.
  if (!(reaction.Kh > 0) || !std::isfinite(reaction.Kh) || !std::isfinite(reaction.Ceta) ||
      !(reaction.gI > 0) || !std::isfinite(reaction.gI))
    return invalid("Reaction", "the masses, charges and spins give no reduced mass or spin factor");
  if (const auto f = checkTransition(q.transition)) return *f;
  const Transition t = transitionOf(q);

  const int npole = static_cast<int>(q.poles.size());
  // Pole count, finiteness, widths and C are checked again here for problems that did not come
  // through ReadProblem.
  if (npole > kMaxPoles)
    return Failure{FailureCode::OutOfRange, "Poles",
                   "at most " + std::to_string(kMaxPoles) + " poles can be computed"};
  for (int p = 0; p < npole; ++p) {
    const Pole &pole = q.poles[static_cast<std::size_t>(p)];
    if (!std::isfinite(pole.E) || !std::isfinite(pole.W) || !std::isfinite(pole.G))
      return invalid(poleName(p), "a parameter is not a finite number");
  }
  // A formal reduced width is gamma^2: below 0 it has no amplitude gamma.
  if (q.mode == Mode::CalculatedToObserved)
    for (int p = 0; p < npole; ++p)
      if (q.poles[static_cast<std::size_t>(p)].W < 0)
        return invalid(poleName(p), "the reduced width is negative");
  if (!std::isfinite(q.C)) return invalid("C", "the amplitude is not a finite number");
  if (q.C != 0 && !(t.Ef < 0))
    return invalid("Transition",
                   "Ef must be a binding energy below 0 MeV while C is not 0 (the direct "
                   "capture needs a bound final state)");

  Model model;
  // The last argument turns on the direct capture part only for nonzero C; Incompatible becomes
  // NoSolution, and any other status besides Ok becomes a numerical failure of the final state.
  const ModelStatus setup = model.setup(reaction, t, q.C != 0);
  if (setup == ModelStatus::Incompatible)
    return Failure{FailureCode::NoSolution, "", kIncompatibleMessage};
  if (setup != ModelStatus::Ok)
    return numerical("Transition",
                     "the bound final state has no finite tail outside the channel radius");

  // Poles: the formal form is the input of "Calculated -> observed", the observed one of every
  // other mode.
  const bool toObserved = q.mode == Mode::CalculatedToObserved;
  PoleSet input;
  input.resize(npole);
  const int n = 3 * npole + 1;
  std::vector<double> x(n, 0.0);
  std::vector<int> vary(n, 0);
  int varied = 0;
  for (int p = 0; p < npole; ++p) {
    const Pole &pole = q.poles[static_cast<std::size_t>(p)];
    input.E[p] = pole.E;
    input.W[p] = pole.W;
    input.G[p] = pole.G;
    // x takes the input poles whatever the mode, followed by C; in Calculated -> observed these
    // are the formal values.
    x[3 * p] = pole.E;
    x[3 * p + 1] = pole.W;
    x[3 * p + 2] = pole.G;
  }
  x[n - 1] = q.C;
  // A vary list shorter than n leaves the rest fixed, and a longer one is cut at n.
  for (int j = 0; j < n && j < static_cast<int>(q.vary.size()); ++j) {
    vary[j] = q.vary[static_cast<std::size_t>(j)] ? 1 : 0;
    varied += vary[j];
  }

  // Energies: the data points, or the given energies.
  const bool atData = q.mode != Mode::AtEnergies;
  std::vector<double> energies, Sexp, dS;
  std::vector<bool> removed;
  if (atData) {
    for (std::size_t i = 0; i < q.data.size(); ++i) {
      const DataPoint &d = q.data[i];
      // Every point, removed or not, must be finite; only selected points count in pointsUsed.
      if (!std::isfinite(d.E) || !std::isfinite(d.S) || !std::isfinite(d.dS))
        return invalid(energyName(q, true, static_cast<int>(i)),
                       "E, S or dS is not a finite number");
      energies.push_back(d.E);
      Sexp.push_back(d.S);
      dS.push_back(d.dS);
      removed.push_back(d.removed);
      out.pointsUsed += d.removed ? 0 : 1;
    }
    const bool needsData = q.mode == Mode::AtExperimentalPoints || q.mode == Mode::Minimization;
    if (needsData && out.pointsUsed == 0)
      return invalid("Data", "no point takes part in the calculation");
  } else {
    energies = q.energies;
    for (std::size_t i = 0; i < energies.size(); ++i)
      if (!std::isfinite(energies[i]))
        return invalid(energyName(q, false, static_cast<int>(i)), "it is not a finite number");
  }
  if (energies.size() > static_cast<std::size_t>(kMaxEnergies))
    return Failure{FailureCode::OutOfRange, atData ? "Data" : "Energies",
                   "at most " + std::to_string(kMaxEnergies) + " energies can be computed"};
  int failedAt = 0;
  // buildTable tabulates the channel quantities for all energies at once; failedAt, the index of
  // the energy it could not handle, picks the detail: 0 MeV, below threshold with C nonzero, or
  // else the Coulomb functions.
  if (model.buildTable(energies, &failedAt) != ModelStatus::Ok) {
    const double E = energies[static_cast<std::size_t>(failedAt)];
    std::string detail = "the Coulomb functions have no finite value at this energy";
    if (E == 0) detail = "the energy is 0 MeV, where the channel factors are not defined";
    if (E < 0 && q.C != 0)
      detail = "the energy is below the threshold; the direct capture needs an open channel";
    return numerical(energyName(q, atData, failedAt), detail);
  }

  // Minimisation.
  std::vector<double> kept = x;
  if (q.mode == Mode::Minimization) {
    if (varied == 0) return invalid("Parameters", "none is varied");
    FitData data;
    for (std::size_t i = 0; i < energies.size(); ++i) {
      // Removed points never enter FitData; data.rows keeps each kept point's index into the full
      // energy list.
      if (removed[i]) continue;
      // A dS of 0 is refused because such a point has no finite weight; a negative dS is not
      // refused here.
      if (!(dS[i] != 0))
        return invalid(energyName(q, true, static_cast<int>(i)),
                       "dS is 0: a point without an uncertainty has no weight in the fit");
      data.rows.push_back(static_cast<int>(i));
      data.Sexp.push_back(Sexp[i]);
      data.dS.push_back(dS[i]);
    }
    if (const auto f = boundsFailure(x, vary, q.bounds)) return *f;
    int iteration = 0;
    const MinimeResult fit = minime(model, data, x, vary, q.bounds, iteration, context, observer);
    if (fit.status == ModelStatus::Fault) return fit.failure;
    if (fit.status != ModelStatus::Ok) {
      return linkFailure(fit.link);
    }
    FitOutcome f;
    // Cancellation takes precedence over ifail; ifail 0 gives Converged, and 1 to 4 give the other
    // stops.
    f.stop = fit.cancelled    ? FitStop::Cancelled
             : fit.ifail == 1 ? FitStop::NoProgress
             : fit.ifail == 2 ? FitStop::IterationLimit
             : fit.ifail == 3 ? FitStop::AtBound
             : fit.ifail == 4 ? FitStop::ZeroWidth
                              : FitStop::Converged;
    // Every nonzero ifail adds a stop message, and only 1 and 2 add the ifail message as well.
    if (fit.ifail != 0) {
      out.notices.push_back(stopMessage(fit));
      if (fit.ifail <= 2) out.notices.push_back(ifailMessage(fit.ifail));
    }
    f.parameters = fit.x;
    f.varied = fit.varied;
    f.log = fit.log;
    f.iterations = fit.iterations;
    f.counters = fit.counters;
    if (f.stop == FitStop::Converged) {
      f.errors = fit.err;
      f.covariance = fit.covariance;
      // nu is the number of fitted points less the varied parameters. Example: chi2 = 1.2 with 10
      // points and 2 varied gives nu = 8 and a scale of sqrt(1.2 * 10 / 8) = sqrt(1.5) ≈ 1.22;
      // with nu ≤ 0 the scale keeps its initial value.
      const int nu = data.size() - static_cast<int>(fit.varied.size());
      f.errorsScaled = q.scaleErrors;
      if (q.scaleErrors && nu > 0) f.errorScale = std::sqrt(fit.chi2 * data.size() / nu);
      // Errors scale linearly and the covariance by the square; the profile intervals are searched
      // with the same squared factor.
      for (double &e : f.errors) e *= f.errorScale;
      for (auto &row : f.covariance)
        for (double &c : row) c *= f.errorScale * f.errorScale;
      const std::vector<ProfileInterval> profile =
          profileIntervals(model, data, fit, q.bounds, f.errorScale * f.errorScale);
      f.lower.resize(profile.size());
      f.upper.resize(profile.size());
      for (std::size_t j = 0; j < profile.size(); ++j) {
        f.lower[j] = profile[j].lower;
        f.upper[j] = profile[j].upper;
      }
    }
    out.fit = std::move(f);
    kept = fit.x;
    // The rounded fitted values, not fit.x itself, become the input poles and C, so the cells and
    // a fresh calculation from them agree.
    if (q.keepFitted)
      for (double &v : kept) v = q.keepFitted(v);
    for (int p = 0; p < npole; ++p) {
      input.E[p] = kept[3 * p];
      input.W[p] = kept[3 * p + 1];
      input.G[p] = kept[3 * p + 2];
    }
  }
  // Outside a minimisation kept is x unchanged, so C is q.C.
  const double C = kept[n - 1];
  out.C = C;

  // Final pole conversion.
  PoleSet converted;
  // link converts the input poles into the other form: formal to observed when toObserved is set,
  // otherwise observed to formal.
  const LinkOutcome link = model.link(input, converted, toObserved);
  if (link.status == ModelStatus::Fault) {
    // A pole of 0 marks a failure of the whole set rather than of one pole; otherwise link.pole
    // counts from 1.
    if (link.pole == 0)
      return numerical("Poles",
                       "the pole conversion has no finite value (the poles' amplitude "
                       "matrix is singular)");
    const int p = link.pole - 1;
    if (input.E[p] == 0)
      return numerical(poleName(p),
                       "the energy is 0 MeV, where the channel factors are not "
                       "defined");
    return numerical(poleName(p), "its channel factors or widths have no finite value");
  }
  if (link.status != ModelStatus::Ok) return linkFailure(link);
  out.observed = toObserved ? converted : input;
  out.formal = toObserved ? input : converted;

  // S-factor at every energy, chi-square over the selected points; when a point has no value,
  // the first such point is found again to be named.
  const PoleSet &formal = out.formal;
  // facas computes every energy's S-factor and the chi-square over the selected points in one
  // pass; in the energy mode it gets no measured values.
  const FacasResult s =
      facas(model, formal, C, atData ? Sexp : std::vector<double>{}, dS, removed, q.logMode, true);
  if (s.status != ModelStatus::Ok) {
    // On failure each energy is computed again in order, to name the first one without a value, or
    // the first selected point whose ln S chi-square would need the logarithm of an S that is not
    // above 0.
    for (int i = 0; i < static_cast<int>(energies.size()); ++i) {
      const auto k = static_cast<std::size_t>(i);
      SPoint p;
      if (!model.sfactor(i, formal, C, true, p))
        return sfactorFailure(q, atData, i, energies[k], formal);
      if (q.logMode && atData && !removed[k] && dS[k] > 0 && (!(p.S > 0) || !(Sexp[k] > 0)))
        return invalid(energyName(q, true, i),
                       "the chi-square of ln S needs a measured and a calculated S above 0");
    }
    // When every point computes on its own, no single energy is to blame and none is named.
    return numerical("", "the S-factor or the chi-square has no finite value");
  }
  out.coulombEvaluations = model.coulCalls + model.integralCoulombCalls;
  if (atData && !energies.empty()) {
    // A chi-square is kept only in data modes with at least one energy.
    if (!std::isfinite(s.chi2)) return numerical("", "the chi-square is not finite");
    out.chi2 = s.chi2;
  }
  out.rows.reserve(energies.size());
  for (std::size_t i = 0; i < energies.size(); ++i) {
    const SPoint &p = s.points[i];
    SFactorRow row;
    row.E = energies[i];
    if (atData) {
      row.Sexp = Sexp[i];
      row.removed = removed[i];
    }
    row.S = p.S;
    row.Sint = p.Sint;
    row.Sext = p.Sext;
    row.deltaDeg = p.deltaDeg;
    out.rows.push_back(row);
  }
  return out;
}

} // namespace

// No exception of the calculation (memory) leaves the engine: it ends as a failure.
Outcome<RMatrixSolution> SolveRMatrix(const RMatrixProblem &problem, const RunContext *context,
                                      const IterationObserver &observer) {
  try {
    return Solve(problem, context, observer);
  } catch (const std::exception &e) {
    // The exception's text becomes part of the numerical failure's detail.
    return Failure{FailureCode::Numerical, "", std::string("the calculation failed: ") + e.what()};
  }
}

Outcome<SFactorCurves> SFactorCurves::Make(const RMatrixProblem &problem,
                                           const std::vector<double> &energies) {
  // Only the transition is checked here; the reaction quantities and the poles are not.
  if (const auto f = checkTransition(problem.transition)) return *f;
  SFactorCurves out;
  const ModelStatus setup =
      out.model_.setup(problem.reaction, transitionOf(problem), problem.C != 0);
  if (setup == ModelStatus::Incompatible)
    return Failure{FailureCode::NoSolution, "", kIncompatibleMessage};
  if (setup != ModelStatus::Ok)
    return Failure{FailureCode::Numerical, "Transition",
                   "the bound final state has no finite tail outside the channel radius"};
  int failedAt = 0;
  if (out.model_.buildTable(energies, &failedAt) != ModelStatus::Ok)
    return Failure{FailureCode::Numerical, "Energy " + std::to_string(failedAt + 1),
                   "the channel factors have no finite value at this energy"};
  out.energies_ = energies;
  return out;
}

// Every tabulated energy takes part, as the FitData lists all indices and removes none; the result
// is functAll's own success flag.
bool SFactorCurves::curve(const std::vector<double> &x, std::vector<double> &S) const {
  FitData all;
  for (std::size_t i = 0; i < energies_.size(); ++i) all.rows.push_back(static_cast<int>(i));
  LinkOutcome link;
  return functAll(model_, all, x, S, link);
}

} // namespace tarvena::rmatrix
