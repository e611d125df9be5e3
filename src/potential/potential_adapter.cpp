#include "potential/potential_adapter.h"

#include "common/calcfault.h"
#include "common/format.h"
#include "potential/potential_inputs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <exception>

namespace tarvena {

namespace {

// The digits of pi the phase column was built with.
constexpr double kPhasePi = 3.1415926535;

// A number typed in a box; text that is no number reads as 0, as everywhere.
double number(const std::string &text) {
  return Val(text);
}

// Whole numbers typed in a box (angular momenta, counts) are read as the nearest integer. A value
// no int holds becomes `unusable`, which the engine refuses.
int wholeNumber(const std::string &text, int unusable = -1) {
  const double x = Val(text);
  if (!std::isfinite(x) || std::fabs(x) > 1E+9) return unusable;
  return static_cast<int>(std::lround(x));
}

PotentialShape shapeOf(int listIndex) {
  // No form chosen counts as the first; an index beyond the list is passed on for the engine to
  // refuse.
  return static_cast<PotentialShape>(listIndex < 0 ? 0 : listIndex);
}

// A spin typed by the doubling convention of the compound system, in units of hbar: the doubled
// value is the nearest whole number of sJ times the text.
double spin(const std::string &text, const ReactionQuantities &q) {
  const double J = Val(text);
  if (!std::isfinite(J) || std::fabs(q.sJ * J) > 1E+9) return -1.0;
  return static_cast<double>(std::lround(q.sJ * J)) / 2.0;
}

struct NumberFormat {
  int digits = 0;
  bool exponential = false;
  std::string operator()(double x) const { return FormatResult(x, digits, exponential); }
};

NumberFormat readFormat(const PotentialTexts &texts) {
  const double d = Val(texts.digits);
  NumberFormat format;
  format.digits = std::isfinite(d) ? static_cast<int>(std::clamp(std::lround(d), 0L, 15L)) : 15;
  format.exponential = texts.expFormat;
  return format;
}

// The reaction record and the calculation's own checks; the refusals in the order shown.
std::vector<std::string> refusals(const PotentialTexts &texts, PotentialCommand command) {
  const NucleiCheck check = CheckNuclei(texts.reaction);
  if (check.bad) return check.messages;
  if (auto refused = CheckPotentialInputs(texts, command)) return {*refused};
  return {};
}

bool isNoBoundState(const Failure &failure) {
  return failure.input == kFinalStateInput &&
         (failure.code == FailureCode::NoSolution || failure.code == FailureCode::NotConverged);
}

} // namespace

bool IsAutoMesh(const std::string &npoint) {
  std::string word;
  for (const char ch : Trim(npoint)) word += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return word == kAutoMeshText;
}

PotentialInput ReadPotentialInput(const PotentialTexts &texts, const PhysicalConstants &constants,
                                  PotentialCommand command) {
  PotentialInput input;
  std::array<double, 6> v{};
  for (std::size_t i = 0; i < 6; ++i) v[i] = number(texts.reaction[i]);
  input.reaction = ReactionConstants(v[0], v[2], v[1], v[3], v[4], v[5], constants);
  const ReactionQuantities &q = input.reaction;
  input.mesh.fromBoundState = IsAutoMesh(texts.npoint);
  input.mesh.N = input.mesh.fromBoundState ? 0 : wholeNumber(texts.npoint);
  input.mesh.h = number(texts.step);

  FinalStateInput &f = input.finalState;
  f.well = {shapeOf(texts.finalForm), number(texts.finalParameters[0]),
            number(texts.finalParameters[1]), number(texts.finalParameters[2])};
  f.l = wholeNumber(texts.finalL);
  f.nodes = wholeNumber(texts.nodes);
  f.coulombRadius = number(texts.coulombRadius);
  if (command == PotentialCommand::BoundState) return input;

  input.energies = {number(texts.emin), number(texts.emax), number(texts.estep)};
  input.multipole = wholeNumber(texts.multipole);
  f.channelSpin = spin(texts.channelSpin, q);
  f.J = spin(texts.finalJ, q);
  f.spectroscopicFactor = number(texts.spectroscopicFactor);
  const int M = wholeNumber(texts.stateCount, 0);
  for (int s = 1; s <= M && s <= static_cast<int>(texts.initialStates.size()); ++s) {
    const auto &column = texts.initialStates[static_cast<std::size_t>(s - 1)];
    InitialStateInput state;
    state.well = {shapeOf(texts.initialForm), number(column[0]), number(column[1]),
                  number(column[2])};
    state.l = wholeNumber(column[3]);
    state.J = spin(column[4], q);
    input.initialStates.push_back(state);
  }
  return input;
}

std::string FormatResult(double x, int digits, bool exponential) {
  if (!std::isfinite(x)) throw CalcFault("non-finite value to be written");
  digits = std::clamp(digits, 0, 15);
  // Fixed format writes every digit before the point: up to 309 of them for the largest doubles,
  // so the text is sized by what it needs, never cut.
  auto print = [x, digits](const char *format) {
    const int length = std::snprintf(nullptr, 0, format, digits, x);
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, digits, x);
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    return text;
  };
  if (exponential) {
    // "0.000E+00": one digit before the point, a signed exponent of at least two digits.
    std::string text = print("%.*E");
    if (digits == 0) {
      const std::size_t e = text.find('E');
      text = text.substr(0, e) + "." + text.substr(e);
    }
    return text;
  }
  std::string text = print("%.*f");
  if (digits == 0) text += '.';
  if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') text.erase(0, 1);
  return text;
}

FinalStateView ShowFinalState(const PotentialTexts &texts, const PhysicalConstants &constants) {
  FinalStateView view;
  view.notices = refusals(texts, PotentialCommand::BoundState);
  if (!view.notices.empty()) {
    view.stopped = true;
    return view;
  }
  const PotentialInput input = ReadPotentialInput(texts, constants, PotentialCommand::BoundState);
  view.quantities = input.reaction;
  view.N = input.mesh.N;
  view.h = input.mesh.h;
  const Outcome<FinalState> state = ComputeFinalState(input);
  try {
    if (state) {
      view.N = state->mesh.N; // the mesh chosen from the bound state, when asked for
      view.bound = true;
      view.Ef = state->energy;
      view.u = state->wave;
      view.energyText = readFormat(texts)(view.Ef);
    } else if (isNoBoundState(state.failure())) {
      view.failure = state.failure();
      view.energyText = kNoBoundStateText;
      view.u.assign(static_cast<std::size_t>(std::max(view.N, 0)) + 1, 0.0);
    } else {
      view.fault = true;
      view.failure = state.failure();
    }
  } catch (const std::exception &e) {
    view.fault = true;
    view.failure = Failure{FailureCode::Numerical, kFinalStateInput, e.what()};
  }
  return view;
}

SFactorView ShowSFactor(const PotentialTexts &texts, const PhysicalConstants &constants,
                        const RunContext *context) {
  SFactorView view;
  view.notices = refusals(texts, PotentialCommand::SFactor);
  if (!view.notices.empty()) {
    view.stopped = true;
    return view;
  }
  view.input = ReadPotentialInput(texts, constants, PotentialCommand::SFactor);
  std::optional<SFactorProgress> progress;
  if (context) progress = ProgressTexts(*context);
  view.result = ComputeSFactor(view.input, context, progress ? &*progress : nullptr);
  const SFactorResult &r = view.result;
  // The plots and the warning use the mesh of the run (chosen from the bound state, when asked).
  if (r.finalState) view.input.mesh = r.finalState->mesh;
  const NumberFormat format = readFormat(texts);

  // A run refused before its first state: the energy grid or the final state.
  if (r.failure && r.failure->input == kEnergyGridInput) {
    view.stopped = true;
    view.notices.push_back(withReason(kEnergiesIncorrectMessage, *r.failure));
    return view;
  }
  if (r.failure && isNoBoundState(*r.failure)) {
    view.stopped = true;
    view.energyText = kNoBoundStateText;
    view.notices.push_back(withReason(kNoBoundStateText, *r.failure));
    return view;
  }
  try {
    if (r.finalState) view.energyText = format(r.finalState->energy);
    view.stateCount = static_cast<int>(view.input.initialStates.size());
    view.totalColumn = 3 * view.stateCount + 2;
    auto cell = [&view](int row, int column, std::string text) {
      view.cells.push_back({row, column, std::move(text)});
    };
    // The states the run came to: each one computed or started, and the one it failed on.
    int reached = static_cast<int>(r.states.size());
    if (r.failure && r.failure->input == InitialStateName(reached + 1)) ++reached;
    if (reached > 0) cell(2, 1, "Ecm (MeV)");
    for (int s = 1; s <= reached; ++s) {
      const int column = 3 * s - 1;
      cell(1, column, "State " + std::to_string(s));
      cell(2, column, "delta (deg.)");
      cell(2, column + 1, "sigma (b)");
      cell(2, column + 2, "S (MeV.b)");
      if (s > static_cast<int>(r.states.size())) break;
      const CaptureCurve &curve = r.states[static_cast<std::size_t>(s - 1)];
      for (std::size_t k = 0; k < curve.S.size(); ++k) {
        const int row = static_cast<int>(k) + 3;
        if (s == 1) cell(row, 1, format(r.energies[k]));
        cell(row, column, format(PhaseDegrees(curve.phase[k])));
        cell(row, column + 1, format(curve.sigma[k]));
        cell(row, column + 2, format(curve.S[k]));
      }
    }
    view.notices.insert(view.notices.end(), r.notCoulomb.size(), kNotCoulombMessage);
    view.cancelled = r.cancelled;
    if (r.failure) {
      if (r.failure->code == FailureCode::NoSolution) {
        // A transition the multipole cannot make: the states before it are kept.
        view.notices.emplace_back(kSelectionRulesMessage);
        view.status = r.failure->reason();
      } else {
        view.fault = true;
      }
      view.failure = r.failure;
      return view;
    }
    if (r.cancelled) return view;
    cell(2, view.totalColumn, "Total S");
    for (std::size_t k = 0; k < r.totals.size(); ++k)
      cell(static_cast<int>(k) + 3, view.totalColumn, format(r.totals[k]));
    if (r.tailWarning) {
      view.tailNotice = TailNotice(view.input.mesh.N * view.input.mesh.h, r.tailRatio);
      view.notices.push_back(view.tailNotice);
    }
  } catch (const std::exception &e) { // a number no cell can show
    view.fault = true;
    view.failure = Failure{FailureCode::Numerical, "", e.what()};
  }
  return view;
}

SFactorProgress ProgressTexts(const RunContext &context) {
  SFactorProgress progress;
  progress.finalState = [&context](double Ef) { context.say("Ef=" + fmtGeneral(Ef) + " MeV"); };
  progress.energy = [&context](double E, int state) {
    context.say("E=" + fmtGeneral(E) + " MeV - State " + std::to_string(state));
  };
  return progress;
}

std::string TailNotice(double r, double ratio) {
  char text[320];
  std::snprintf(text, sizeof text,
                "The integrand of the radial integral at the last mesh point (r = %s fm) is "
                "still %.0f %% of its largest value: the overlap beyond it is missing and the "
                "S-factor is too low. Increase Npoint (or Step) until the S-factor no longer "
                "changes.",
                fmtGeneral(r).c_str(), 100.0 * ratio);
  return text;
}

double PhaseDegrees(double delta) {
  return delta * 180.0 / kPhasePi;
}

} // namespace tarvena
