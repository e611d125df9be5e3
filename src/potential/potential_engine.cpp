#include "potential/potential_engine.h"

#include "common/calcfault.h"
#include "common/format.h"
#include "numerics/phystm.h"
#include "potential/potential_inputs.h"
#include "potential/radial.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>

namespace tarvena {

namespace {

// The digits of pi the cross-section and phase formulas were built with.
constexpr double kEightPi = 25.132741228;
constexpr double kTwoPi = 6.283185307;
constexpr double kPi = 3.1415926535;
// (2 lambda + 1)!! for lambda = 0 ... 4.
constexpr std::array<double, 5> kDoubleFactorial = {1, 3, 15, 105, 945};

// An input the calculation cannot use: the run ends with the general message.
struct BadInput {};

// Whole numbers typed in a box (angular momenta, counts) are read as the nearest integer.
long wholeNumber(const std::string &text) {
  const double x = Val(text);
  if (!std::isfinite(x) || std::fabs(x) > 1E+9) throw BadInput{};
  return std::lround(x);
}

double finiteNumber(const std::string &text) {
  const double x = Val(text);
  if (!std::isfinite(x)) throw BadInput{};
  return x;
}

int formIndex(int listIndex) {
  return listIndex < 0 ? 0 : listIndex;
}

struct Mesh {
  int N = 0;
  double h = 0.0;
};

Mesh readMesh(const PotentialInput &input) {
  Mesh mesh;
  const long N = wholeNumber(input.npoint);
  mesh.h = finiteNumber(input.step);
  if (N < kMinMeshPoints || N > kMaxMeshPoints || !(mesh.h > 0.0)) throw BadInput{};
  mesh.N = static_cast<int>(N);
  return mesh;
}

struct NumberFormat {
  int digits = 0;
  bool exponential = false;
  std::string operator()(double x) const { return FormatResult(x, digits, exponential); }
};

NumberFormat readFormat(const PotentialInput &input) {
  const double d = Val(input.digits);
  NumberFormat format;
  format.digits = std::isfinite(d) ? static_cast<int>(std::clamp(std::lround(d), 0L, 15L)) : 15;
  format.exponential = input.expFormat;
  return format;
}

ReactionQuantities readReaction(const PotentialInput &input, const PhysicalConstants &constants) {
  std::array<double, 6> v{};
  for (std::size_t i = 0; i < 6; ++i) v[i] = finiteNumber(input.reaction[i]);
  return ReactionConstants(v[0], v[2], v[1], v[3], v[4], v[5], constants);
}

// Spins entered by the doubling convention of the compound system, as doubled integers.
int doubledSpin(const std::string &text, const ReactionQuantities &q) {
  const double J = finiteNumber(text);
  const long doubled = std::lround(q.sJ * J);
  if (doubled < 0 || doubled > 1000) throw BadInput{};
  return static_cast<int>(doubled);
}

int angularMomentum(const std::string &text) {
  const long L = wholeNumber(text);
  if (L < 0 || L > 1000) throw BadInput{};
  return static_cast<int>(L);
}

std::vector<double> statePotential(int form, int L, const std::string &V0, const std::string &r0,
                                   const std::string &a, double Rc, const ReactionQuantities &q,
                                   const Mesh &mesh) {
  if (form >= static_cast<int>(PotentialTypes().size())) throw BadInput{};
  std::vector<double> V =
      EffectivePotential(form, L, finiteNumber(V0), finiteNumber(r0), finiteNumber(a), Rc,
                         q.Z1 * q.Z2, q.Kh, mesh.N, mesh.h);
  for (int i = 1; i <= mesh.N; ++i)
    if (!std::isfinite(V[i])) throw BadInput{};
  return V;
}

// The bound final state; throws BadInput for unusable inputs.
FinalStateResult finalState(const PotentialInput &input, const PhysicalConstants &constants) {
  FinalStateResult result;
  const NucleiCheck check = CheckNuclei(input.reaction);
  if (check.bad) {
    result.stopped = true;
    result.notices = check.messages;
    return result;
  }
  if (auto refused = CheckPotentialInputs(input, PotentialCommand::BoundState)) {
    result.stopped = true;
    result.notices.push_back(*refused);
    return result;
  }
  const Mesh mesh = readMesh(input);
  const NumberFormat format = readFormat(input);
  result.quantities = readReaction(input, constants);
  result.N = mesh.N;
  result.h = mesh.h;
  const int L = angularMomentum(input.finalL);
  const long nodes = wholeNumber(input.nodes);
  if (nodes < 0) throw BadInput{};
  const double Rc = finiteNumber(input.coulombRadius);
  std::vector<double> V = statePotential(formIndex(input.finalForm), L, input.finalParameters[0],
                                         input.finalParameters[1], input.finalParameters[2], Rc,
                                         result.quantities, mesh);
  result.u.assign(mesh.N + 1, 0.0);
  double E = 0.0;
  int nr = static_cast<int>(nodes);
  const BoundStatus status = BoundState(mesh.N, mesh.h, E, V, result.u, nr);
  result.Ef = E * result.quantities.Kh;
  result.bound = status == BoundStatus::Found && nr >= 0 && result.Ef < 0.0;
  if (result.bound) {
    result.energyText = format(result.Ef);
  } else {
    result.energyText = kNoBoundStateText;
    std::fill(result.u.begin(), result.u.end(), 0.0);
  }
  return result;
}

struct EnergyGrid {
  double Emin = 0, Estep = 0;
  int count = 0;
  double at(int k) const { return Emin + k * Estep; }
};

// E = Emin, Emin + Estep, ... <= Emax. Emax is reached when it lies on the grid, whatever the
// rounding of the steps.
std::optional<EnergyGrid> readEnergies(const PotentialInput &input) {
  const double Emin = Val(input.emin), Emax = Val(input.emax), Estep = Val(input.estep);
  if (!(Estep > 0.0) || !(Emin > 0.0) || !(Emax > 0.0) || !std::isfinite(Emin) ||
      !std::isfinite(Emax) || !std::isfinite(Estep))
    return std::nullopt;
  EnergyGrid grid;
  grid.Emin = Emin;
  grid.Estep = Estep;
  const double steps = (Emax - Emin) / Estep;
  if (steps > kMaxEnergies) throw BadInput{};
  grid.count = Emax < Emin ? 0 : static_cast<int>(std::floor(steps + 1E-9)) + 1;
  return grid;
}

struct InitialState {
  std::vector<double> V;
  int l = 0;
  int Jx2 = 0;
};

InitialState initialState(const PotentialInput &input, int s, double Rc,
                          const ReactionQuantities &q, const Mesh &mesh) {
  if (s < 1 || s > static_cast<int>(input.initialStates.size())) throw BadInput{};
  const auto &column = input.initialStates[s - 1];
  InitialState state;
  state.l = angularMomentum(column[3]);
  state.Jx2 = doubledSpin(column[4], q);
  state.V = statePotential(formIndex(input.initialForm), state.l, column[0], column[1], column[2],
                           Rc, q, mesh);
  return state;
}

} // namespace

const std::array<PotentialForm, 2> &PotentialTypes() {
  static const std::array<PotentialForm, 2> forms = {{
      {"Gaussian", "V=V0*exp(-(r/r0)^2)", 2},
      {"Woods-Saxon", "V=V0/(1+exp((r-r0)/a))", 3},
  }};
  return forms;
}

double NuclearPotential(int form, double r, double V0, double r0, double a) {
  switch (form) {
    case 0: return V0 * std::exp(-(r / r0) * (r / r0));
    case 1: return V0 / (std::exp((r - r0) / a) + 1.0);
    default: return 0.0;
  }
}

double CoulombPotential(double r, double Z1Z2, double Rc) {
  if (r < Rc) return 1.44 * Z1Z2 * (3.0 - (r / Rc) * (r / Rc)) / (2.0 * Rc);
  return 1.44 * Z1Z2 / r;
}

std::vector<double> EffectivePotential(int form, int L, double V0, double r0, double a, double Rc,
                                       double Z1Z2, double Kh, int N, double h) {
  if (form < 0 || form >= static_cast<int>(PotentialTypes().size()) || N < 1) return {};
  std::vector<double> V(N + 1, 0.0);
  const double centrifugal = static_cast<double>(L) * (L + 1);
  for (int i = 1; i <= N; ++i) {
    const double r = i * h;
    V[i] = centrifugal / (r * r) +
           (NuclearPotential(form, r, V0, r0, a) + CoulombPotential(r, Z1Z2, Rc)) / Kh;
  }
  return V;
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

FinalStateResult ComputeFinalState(const PotentialInput &input,
                                   const PhysicalConstants &constants) {
  try {
    return finalState(input, constants);
  } catch (const BadInput &) {
  } catch (const CalcFault &) {
  } catch (const std::exception &) { // no fault of the library may end the program
  }
  FinalStateResult result;
  result.fault = true;
  return result;
}

SFactorResult ComputeSFactor(const PotentialInput &input, const PhysicalConstants &constants,
                             const RunContext *context) {
  SFactorResult result;
  auto cell = [&result](int row, int column, std::string text) {
    result.cells.push_back({row, column, std::move(text)});
  };
  try {
    const NucleiCheck check = CheckNuclei(input.reaction);
    if (check.bad) {
      result.stopped = true;
      result.notices = check.messages;
      return result;
    }
    if (auto refused = CheckPotentialInputs(input, PotentialCommand::SFactor)) {
      result.stopped = true;
      result.notices.push_back(*refused);
      return result;
    }
    const std::optional<EnergyGrid> energies = readEnergies(input);
    if (!energies) {
      result.stopped = true;
      result.notices.emplace_back(kEnergiesIncorrectMessage);
      return result;
    }

    // The final state first; a capture into an unbound state has no meaning.
    const FinalStateResult final = finalState(input, constants);
    if (final.stopped) {
      result.stopped = true;
      result.notices = final.notices;
      return result;
    }
    result.energyText = final.energyText;
    if (!final.bound) {
      result.stopped = true;
      result.notices.emplace_back(kNoBoundStateText);
      return result;
    }
    result.Ef = final.Ef;
    result.N = final.N;
    result.h = final.h;
    result.finalWave = final.u;
    const ReactionQuantities &q = final.quantities;
    const Mesh mesh{final.N, final.h};
    const NumberFormat format = readFormat(input);

    const long lambda = wholeNumber(input.multipole);
    if (lambda < 1 || lambda > kMaxMultipole) throw BadInput{};
    result.lambda = static_cast<int>(lambda);
    const double spectroscopicFactor = finiteNumber(input.spectroscopicFactor);
    const int Jfx2 = doubledSpin(input.finalJ, q);
    const int Ix2 = doubledSpin(input.channelSpin, q);
    const int lf = angularMomentum(input.finalL);
    const double Rc = finiteNumber(input.coulombRadius);
    const long M = wholeNumber(input.stateCount);
    if (M < 1 || M > kMaxInitialStates || M > static_cast<long>(input.initialStates.size()))
      throw BadInput{};
    result.stateCount = static_cast<int>(M);
    result.totalColumn = 3 * result.stateCount + 2;

    // Effective charge of the multipole and the constant factor of the cross section.
    const double A = q.A1 + q.A2;
    const double effectiveCharge =
        (q.Z1 * std::pow(q.A2 / A, lambda) + q.Z2 * std::pow(-q.A1 / A, lambda)) /
        kDoubleFactorial[lambda];
    const double Clambda = kEightPi * (2 * lambda + 1) * (lambda + 1) * effectiveCharge *
                           effectiveCharge / (lambda * 100.0 * q.gI);
    const double hbarC = constants.hbarC;
    const double photonFactor = 1.0 / hbarC;

    cell(2, 1, "Ecm (MeV)");
    for (int s = 1; s <= result.stateCount; ++s) {
      const int column = 3 * s - 1;
      cell(1, column, "State " + std::to_string(s));
      cell(2, column, "delta (deg.)");
      cell(2, column + 1, "sigma (b)");
      cell(2, column + 2, "S (MeV.b)");

      const InitialState state = initialState(input, s, Rc, q, mesh);
      const std::optional<double> cg =
          ClebschGordan(2 * state.l, 2 * result.lambda, 2 * lf, 0, 0, 0);
      const std::optional<double> sixj =
          SixJ(Jfx2, state.Jx2, 2 * result.lambda, 2 * state.l, 2 * lf, Ix2);
      if (!cg || !sixj) throw CalcFault("coupling coefficient beyond the double range");
      const double coupling = *cg * *sixj;
      const double K = Clambda * (Jfx2 + 1) * (state.Jx2 + 1) * (2 * state.l + 1) * coupling *
                       coupling * spectroscopicFactor;
      if (K == 0.0) {
        result.notices.emplace_back(kSelectionRulesMessage);
        return result;
      }
      if (context) context->say("Ef=" + fmtGeneral(final.Ef) + " MeV");

      result.sfactors.emplace_back();
      std::vector<double> u(mesh.N + 1, 0.0);
      bool notCoulombReported = false;
      for (int k = 0; k < energies->count; ++k) {
        if (context && context->cancelled()) {
          result.cancelled = true;
          return result;
        }
        const double E = energies->at(k);
        if (context) context->say("E=" + fmtGeneral(E) + " MeV - State " + std::to_string(s));
        const double wave = std::sqrt(E / q.Kh);
        const double eta = q.Ceta / std::sqrt(E);
        double delta = 0.0, rmatch = 0.0;
        const ScatteringStatus status = ScatteringState(
            mesh.N, mesh.h, state.V, u, kScatteringTolerance, delta, state.l, eta, wave, rmatch);
        if (status == ScatteringStatus::NotCoulomb && !notCoulombReported) {
          result.notices.emplace_back(kNotCoulombMessage);
          notCoulombReported = true;
        } else if (status != ScatteringStatus::Ok && status != ScatteringStatus::NotCoulomb) {
          throw BadInput{};
        }

        // Radial overlap up to the last mesh point.
        double integral = 0.0, largest = 0.0, last = 0.0;
        for (int i = 1; i <= mesh.N; ++i) {
          const double term = std::pow(i * mesh.h, lambda) * u[i] * final.u[i];
          integral += term;
          largest = std::max(largest, std::fabs(term));
          last = term;
        }
        integral *= mesh.h;
        if (largest > 0.0) result.tailRatio = std::max(result.tailRatio, std::fabs(last) / largest);

        const double sigma = K * std::pow((E - final.Ef) * photonFactor, 2 * lambda + 1) /
                             (wave * wave * constants.invFineStructure) *
                             std::sqrt(q.mu * constants.nucleonMass / (2.0 * E)) * integral *
                             integral;
        const double S = sigma * E * std::exp(kTwoPi * eta);
        const int row = k + 3;
        // Every number of the row is formatted before any is written: a row is whole or absent.
        const std::string energyText = format(E);
        const std::string deltaText = format(delta * 180.0 / kPi);
        const std::string sigmaText = format(sigma);
        const std::string sText = format(S);
        if (s == 1) {
          cell(row, 1, energyText);
          result.energies.push_back(E);
        }
        cell(row, column, deltaText);
        cell(row, column + 1, sigmaText);
        cell(row, column + 2, sText);
        result.sfactors.back().push_back(S);
      }
    }

    // Totals over the initial states.
    cell(2, result.totalColumn, "Total S");
    result.totals.assign(result.energies.size(), 0.0);
    for (const auto &curve : result.sfactors)
      for (std::size_t k = 0; k < curve.size(); ++k) result.totals[k] += curve[k];
    for (std::size_t k = 0; k < result.totals.size(); ++k)
      cell(static_cast<int>(k) + 3, result.totalColumn, format(result.totals[k]));

    if (result.tailRatio > kTailWarningRatio) {
      char text[320];
      std::snprintf(text, sizeof text,
                    "The integrand of the radial integral at the last mesh point (r = %s fm) is "
                    "still %.0f %% of its largest value: the overlap beyond it is missing and the "
                    "S-factor is too low. Increase Npoint (or Step) until the S-factor no longer "
                    "changes.",
                    fmtGeneral(mesh.N * mesh.h).c_str(), 100.0 * result.tailRatio);
      result.tailNotice = text;
      result.notices.emplace_back(text);
    }
  } catch (const BadInput &) {
    result.fault = true;
  } catch (const CalcFault &) {
    result.fault = true;
  } catch (const std::exception &) { // no fault of the library may end the program
    result.fault = true;
  }
  if (result.fault) result.totals.clear();
  return result;
}

std::vector<double> ScatteringWave(const PotentialInput &input, const PhysicalConstants &constants,
                                   int state, double E) {
  try {
    if (CheckNuclei(input.reaction).bad || !(E > 0.0) || !std::isfinite(E)) return {};
    const Mesh mesh = readMesh(input);
    const ReactionQuantities q = readReaction(input, constants);
    const InitialState initial =
        initialState(input, state, finiteNumber(input.coulombRadius), q, mesh);
    std::vector<double> u(mesh.N + 1, 0.0);
    double delta = 0.0, rmatch = 0.0;
    const ScatteringStatus status =
        ScatteringState(mesh.N, mesh.h, initial.V, u, kScatteringTolerance, delta, initial.l,
                        q.Ceta / std::sqrt(E), std::sqrt(E / q.Kh), rmatch);
    if (status != ScatteringStatus::Ok && status != ScatteringStatus::NotCoulomb) return {};
    return u;
  } catch (const BadInput &) {
  } catch (const CalcFault &) {
  } catch (const std::exception &) {
  }
  return {};
}

std::vector<double> PlotCurve(PlotQuantity quantity, const std::vector<double> &wave,
                              const std::vector<double> &finalWave, int lambda, double h,
                              bool normalize) {
  std::vector<double> curve(wave.size(), 0.0);
  double running = 0.0;
  for (std::size_t i = 1; i < wave.size(); ++i) {
    const double uf = i < finalWave.size() ? finalWave[i] : 0.0;
    const double integrand = std::pow(static_cast<double>(i) * h, lambda) * wave[i] * uf;
    switch (quantity) {
      case PlotQuantity::WaveFunction: curve[i] = wave[i]; break;
      case PlotQuantity::Integrand: curve[i] = integrand; break;
      case PlotQuantity::Integral:
        running += h * integrand;
        curve[i] = running;
        break;
    }
  }
  if (normalize) {
    double largest = 0.0;
    for (std::size_t i = 1; i < curve.size(); ++i) largest = std::max(largest, std::fabs(curve[i]));
    if (largest > 0.0)
      for (double &value : curve) value /= largest;
  }
  return curve;
}

} // namespace tarvena
