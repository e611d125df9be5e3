/*
 * Computes the bound final state on a radial mesh, then the radiative capture cross section and
 * S-factor of each initial scattering state over an energy grid, plus the scattering waves and
 * curves the plots draw. Every check throws a private Stop that carries a Failure; the public
 * entry points catch Stop, CalcFault and std::exception, so a run ends as a Failure or an empty
 * result and never as an exception. finalState may pick the mesh length from the binding energy
 * through MeshReachForCapture, and ComputeSFactor then builds every initial potential on that same
 * mesh. Potentials come from EffectivePotential, which adds a centrifugal term to the nuclear and
 * Coulomb terms divided by Kh.
 */
#include "potential/potential_engine.h"

#include "common/calcfault.h"
#include "numerics/phystm.h"
#include "potential/radial.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>

namespace tarvena {

namespace {

// The digits of pi the cross-section formula was built with.
constexpr double kEightPi = 25.132741228;
// Used as 2 pi in the factor exp(2 pi eta) that turns a cross section into an S-factor.
constexpr double kTwoPi = 6.283185307;
// (2 lambda + 1)!! for lambda = 0 ... 4.
constexpr std::array<double, 5> kDoubleFactorial = {1, 3, 15, 105, 945};

// The run stops at the first input it cannot use; the boundary turns this into its Failure.
struct Stop {
  // The input name and reason that the entry points return as the run's result.
  Failure failure;
};

// Never returns: control goes to the catch of the calling entry point, which ends the whole run
// there.
[[noreturn]] void stop(FailureCode code, std::string input, std::string detail) {
  throw Stop{Failure{code, std::move(input), std::move(detail)}};
}

// %g keeps six significant digits, so 0.1 reads "0.1" and 1234567 reads "1.23457e+06".
std::string number(double x) {
  // Only for the detail of a failure: the value the input held.
  char text[32];
  std::snprintf(text, sizeof text, "%g", x);
  return text;
}

// The negated comparisons also refuse NaN, since every comparison with NaN is false.
void checkReaction(const ReactionQuantities &q) {
  if (!(q.Kh > 0.0) || !std::isfinite(q.Kh) || !std::isfinite(q.Ceta) || !(q.mu > 0.0) ||
      !(q.gI > 0.0) || !std::isfinite(q.gI))
    stop(FailureCode::InvalidInput, kReactionInput,
         "the masses, charges and spins give no usable reaction quantities");
}

// Runs before any potential is built, so EffectivePotential always gets at least kMinMeshPoints
// points here.
void checkMesh(const RadialMesh &mesh) {
  if (mesh.N < kMinMeshPoints || mesh.N > kMaxMeshPoints)
    stop(FailureCode::InvalidInput, kMeshInput,
         "N = " + std::to_string(mesh.N) + " is not from " + std::to_string(kMinMeshPoints) +
             " to " + std::to_string(kMaxMeshPoints));
  if (!(mesh.h > 0.0) || !std::isfinite(mesh.h))
    stop(FailureCode::InvalidInput, kMeshInput,
         "the step h = " + number(mesh.h) + " fm is not > 0");
}

// Spins as doubled integers, 2J.
int doubled(double J, const std::string &input, const char *what) {
  // A spin is kept as twice its value, rounded: J = 1.5 gives 3 and J = 0.74 gives lround(1.48) =
  // 1.
  if (!std::isfinite(J) || J < 0.0 || J > 500.0)
    stop(FailureCode::InvalidInput, input,
         std::string(what) + " " + number(J) + " is not from 0 to 500");
  return static_cast<int>(std::lround(2.0 * J));
}

void checkAngularMomentum(int l, const std::string &input) {
  if (l < 0 || l > 1000)
    stop(FailureCode::InvalidInput, input, "l = " + std::to_string(l) + " is not from 0 to 1000");
}

// The form index is checked here because EffectivePotential returns an empty vector for an unknown
// form, and the loop below would then index past its end.
std::vector<double> wellPotential(const NuclearWell &well, int L, double Rc,
                                  const ReactionQuantities &q, const RadialMesh &mesh,
                                  const std::string &input) {
  const int form = static_cast<int>(well.shape);
  if (form < 0 || form >= static_cast<int>(PotentialTypes().size()))
    stop(FailureCode::InvalidInput, input, "unknown potential form");
  std::vector<double> V =
      EffectivePotential(form, L, well.V0, well.r0, well.a, Rc, q.Z1 * q.Z2, q.Kh, mesh.N, mesh.h);
  // Index 0 is the point r = 0, which is never filled, so only points 1 to N are tested.
  for (int i = 1; i <= mesh.N; ++i)
    if (!std::isfinite(V[i]))
      stop(FailureCode::InvalidInput, input,
           "the potential is not finite at r = " + number(i * mesh.h) + " fm");
  return V;
}

// The bound final state on the mesh `mesh`; throws Stop.
FinalState boundOnMesh(const PotentialInput &input, const RadialMesh &mesh) {
  const ReactionQuantities &q = input.reaction;
  checkReaction(q);
  checkMesh(mesh);
  const FinalStateInput &f = input.finalState;
  checkAngularMomentum(f.l, kFinalStateInput);
  if (f.nodes < 0)
    stop(FailureCode::InvalidInput, kFinalStateInput,
         "the number of radial nodes " + std::to_string(f.nodes) + " is negative");
  // Rc = 0 is allowed: CoulombPotential then never takes its inner branch and the charge acts as a
  // point charge at every mesh point.
  if (!std::isfinite(f.coulombRadius) || f.coulombRadius < 0.0)
    stop(FailureCode::InvalidInput, kFinalStateInput,
         "the Coulomb radius " + number(f.coulombRadius) + " fm is negative");
  std::vector<double> V =
      wellPotential(f.well, f.l, f.coulombRadius, q, mesh, kFinalStateInput);
  FinalState state;
  state.mesh = mesh;
  // The flag is copied from the input because `mesh` may be a lengthened copy made by finalState.
  state.mesh.fromBoundState = input.mesh.fromBoundState;
  state.wave.assign(static_cast<std::size_t>(mesh.N) + 1, 0.0);
  double E = 0.0;
  // A copy, because BoundState may change the node count it is given; a negative count afterwards
  // is read as no state found.
  int nr = f.nodes;
  const BoundStatus status = BoundState(mesh.N, mesh.h, E, V, state.wave, nr);
  // The solver works in the units of the potential, which was divided by Kh, so multiplying by Kh
  // gives the energy in MeV.
  state.energy = E * q.Kh;
  const std::string nodes =
      std::to_string(f.nodes) + (f.nodes == 1 ? " radial node" : " radial nodes");
  if (status == BoundStatus::IterationLimit)
    stop(FailureCode::NotConverged, kFinalStateInput,
         "the search for a bound state with " + nodes + " did not settle within " +
             std::to_string(kBoundStateMaxSamples) + " energies");
  if (status == BoundStatus::BadArguments)
    stop(FailureCode::InvalidInput, kFinalStateInput, "the potential cannot be used on the mesh");
  // Any status other than Found ends here, as does an energy that is not below zero; NaN also
  // fails !(energy < 0).
  if (status != BoundStatus::Found || nr < 0 || !(state.energy < 0.0))
    stop(FailureCode::NoSolution, kFinalStateInput,
         "no bound state with " + nodes + " below 0 MeV");
  return state;
}

// The bound final state. On a mesh chosen from the bound state, the state is found first on a
// mesh of kLeastChosenReach (four and sixteen times longer when a barely bound state has not yet
// decayed there), and solved again on the mesh its binding energy asks for.
FinalState finalState(const PotentialInput &input) {
  if (!input.mesh.fromBoundState) return boundOnMesh(input, input.mesh);
  const double h = input.mesh.h;
  if (!(h > 0.0) || !std::isfinite(h))
    stop(FailureCode::InvalidInput, kMeshInput, "the step h = " + number(h) + " fm is not > 0");
  // The 1E-9 keeps a quotient that rounding leaves just above a whole number, such as
  // 200.0000000001, at 200 points rather than 201.
  const auto pointsFor = [h](double reach) {
    const double n = std::ceil(reach / h - 1E-9);
    return static_cast<int>(std::clamp(n, static_cast<double>(kMinMeshPoints),
                                       static_cast<double>(kMaxMeshPoints)));
  };
  RadialMesh mesh = input.mesh;
  mesh.N = pointsFor(kLeastChosenReach);
  std::optional<FinalState> trial;
  // Attempt 0 uses the least reach, and each failure multiplies the length by four, so at most
  // three meshes are tried; the Stop of the last one reaches the caller.
  for (int attempt = 0;; ++attempt) {
    try {
      trial = boundOnMesh(input, mesh);
      break;
    } catch (const Stop &) {
      if (attempt == 2 || mesh.N == kMaxMeshPoints) throw;
      mesh.N = pointsFor(mesh.N * h * 4.0);
    }
  }
  // The largest initial l, or 0 with no initial states, as happens for the final state alone.
  int li = 0;
  for (const InitialStateInput &s : input.initialStates) li = std::max(li, s.l);
  // The multipole is raised to at least 1, so that a lambda refused only later still gives a
  // usable reach.
  const double reach =
      MeshReachForCapture(-trial->energy, input.finalState.l, li, std::max(input.multipole, 1),
                          input.reaction);
  // The mesh only ever grows; when the trial mesh already reaches far enough, its state is kept
  // and no second solve is made.
  const int N = std::max(mesh.N, pointsFor(reach));
  if (N == mesh.N) return *trial;
  mesh.N = N;
  return boundOnMesh(input, mesh);
}

// Energies are computed as Emin + k Estep rather than summed step by step, so rounding does not
// pile up along the grid.
struct Energies {
  double Emin = 0, Estep = 0;
  int count = 0;
  double at(int k) const { return Emin + k * Estep; }
};

Energies energies(const EnergyGrid &input) {
  const double Emin = input.Emin, Emax = input.Emax, Estep = input.Estep;
  if (!std::isfinite(Emin) || !(Emin > 0.0))
    stop(FailureCode::InvalidInput, kEnergyGridInput, "Emin = " + number(Emin) + " MeV is not > 0");
  if (!std::isfinite(Emax) || !(Emax > 0.0))
    stop(FailureCode::InvalidInput, kEnergyGridInput, "Emax = " + number(Emax) + " MeV is not > 0");
  if (!std::isfinite(Estep) || !(Estep > 0.0))
    stop(FailureCode::InvalidInput, kEnergyGridInput,
         "the step " + number(Estep) + " MeV is not > 0");
  if (Emax < Emin)
    stop(FailureCode::InvalidInput, kEnergyGridInput,
         "Emin = " + number(Emin) + " MeV is above Emax = " + number(Emax) + " MeV");
  // The 1E-9 in the count keeps a quotient such as 8.9999999999 at 9 steps, giving 10 energies
  // from Emin to Emax.
  const double steps = (Emax - Emin) / Estep;
  if (steps > kMaxEnergies)
    stop(FailureCode::OutOfRange, kEnergyGridInput,
         "more than " + std::to_string(kMaxEnergies) + " energies");
  Energies grid;
  grid.Emin = Emin;
  grid.Estep = Estep;
  grid.count = static_cast<int>(std::floor(steps + 1E-9)) + 1;
  return grid;
}

// Jx2 is the doubled spin from doubled(); V is the effective potential on the run's mesh.
struct InitialState {
  std::vector<double> V;
  int l = 0;
  int Jx2 = 0;
};

InitialState initialState(const PotentialInput &input, int s) {
  const std::string name = InitialStateName(s);
  if (s < 1 || s > static_cast<int>(input.initialStates.size()))
    stop(FailureCode::InvalidInput, name, "there is no such initial state");
  const InitialStateInput &column = input.initialStates[static_cast<std::size_t>(s - 1)];
  // Checked here as well because ScatteringWave reaches this function without going through
  // boundOnMesh.
  if (!std::isfinite(input.finalState.coulombRadius) || input.finalState.coulombRadius < 0.0)
    stop(FailureCode::InvalidInput, kFinalStateInput,
         "the Coulomb radius " + number(input.finalState.coulombRadius) + " fm is negative");
  checkAngularMomentum(column.l, name);
  InitialState state;
  state.l = column.l;
  state.Jx2 = doubled(column.J, name, "the spin J =");
  // The mesh of `input` is used; ComputeSFactor passes a copy carrying the final state's mesh, so
  // u and the final wave have the same length.
  state.V = wellPotential(column.well, state.l, input.finalState.coulombRadius, input.reaction,
                          input.mesh, name);
  return state;
}

} // namespace

// Also the failure's input name; the adapter matches a failure against InitialStateName(reached +
// 1) to count the state a run stopped on.
std::string InitialStateName(int s) {
  return "State " + std::to_string(s);
}

// The order of the entries is the form index that NuclearPotential switches on: 0 Gaussian, 1
// Woods-Saxon.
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

// Inside Rc a uniformly charged sphere, outside a point charge; both branches meet at r = Rc: with
// Z1Z2 = 2 and Rc = 2 fm, r = 1 gives 1.44*2*2.75/4 = 1.98 MeV and r = 2 gives 1.44 MeV on both
// sides.
double CoulombPotential(double r, double Z1Z2, double Rc) {
  if (r < Rc) return 1.44 * Z1Z2 * (3.0 - (r / Rc) * (r / Rc)) / (2.0 * Rc);
  return 1.44 * Z1Z2 / r;
}

std::vector<double> EffectivePotential(int form, int L, double V0, double r0, double a, double Rc,
                                       double Z1Z2, double Kh, int N, double h) {
  // An empty vector signals an unknown form or no points; callers check the form and the mesh
  // first.
  if (form < 0 || form >= static_cast<int>(PotentialTypes().size()) || N < 1) return {};
  std::vector<double> V(N + 1, 0.0);
  // L(L+1) in double; with V in fm^-2 after the division by Kh, it adds directly to the scaled
  // nuclear and Coulomb terms.
  const double centrifugal = static_cast<double>(L) * (L + 1);
  for (int i = 1; i <= N; ++i) {
    const double r = i * h;
    V[i] = centrifugal / (r * r) +
           (NuclearPotential(form, r, V0, r0, a) + CoulombPotential(r, Z1Z2, Rc)) / Kh;
  }
  return V;
}

// Follows the logarithm of the capture integrand's envelope outward from 1 fm and returns the
// first radius at which it has fallen -ln(fraction) below its running peak, at least
// kLeastChosenReach and at most 1E5 fm; for fraction 1E-3 the drop is 6.91. Input it cannot use
// gives kLeastChosenReach.
double MeshReachForCapture(double binding, int lf, int li, int lambda,
                           const ReactionQuantities &q, double fraction) {
  if (!(binding > 0.0) || !(q.Kh > 0.0) || !(fraction > 0.0 && fraction < 1.0))
    return kLeastChosenReach;
  const double kappa2 = binding / q.Kh;
  const double c = 1.44 * q.Z1 * q.Z2 / q.Kh;
  const double lff = static_cast<double>(lf) * (lf + 1), lii = static_cast<double>(li) * (li + 1);
  const double drop = -std::log(fraction);
  // ln(integrand) from r = 1 fm outwards, step 0.1 fm: d/dr = (lambda + 1)/r + kappa_i - kappa_f
  // (the powers of r of the two waves and of r^lambda, taken generously as (lambda + 1)/r).
  const double dr = 0.1;
  double logValue = 0.0, peak = 0.0;
  const double limit = 1E5;
  for (double r = 1.0; r < limit; r += dr) {
    const double rm = r + dr / 2.0;
    // kf is the local decay rate of the bound wave and ki the zero-energy growth of the initial
    // wave under its barrier; the values at the midpoint of each step drive the midpoint rule.
    const double kf = std::sqrt(kappa2 + c / rm + lff / (rm * rm));
    const double ki = std::sqrt(std::max(0.0, c / rm + lii / (rm * rm)));
    logValue += dr * ((lambda + 1) / rm + ki - kf);
    peak = std::max(peak, logValue);
    // logValue refers to the end of the step, hence r + dr.
    if (peak - logValue > drop) return std::max(r + dr, kLeastChosenReach);
  }
  return limit;
}

// Every way out of the final-state search becomes a Failure; numeric faults are charged to the
// final-state input.
Outcome<FinalState> ComputeFinalState(const PotentialInput &input) {
  try {
    return finalState(input);
  } catch (const Stop &stopped) {
    return stopped.failure;
  } catch (const CalcFault &fault) {
    return Failure{FailureCode::Numerical, kFinalStateInput, fault.what()};
  } catch (const std::exception &e) { // no fault of the library may end the program
    return Failure{FailureCode::Numerical, kFinalStateInput, e.what()};
  }
}

SFactorResult ComputeSFactor(const PotentialInput &input, const RunContext *context,
                             const SFactorProgress *progress) {
  SFactorResult result;
  // The input the run is busy with, for a fault of the numerics below it.
  std::string current = kFinalStateInput;
  try {
    // The grid is checked before the bound state is sought, so a bad grid is refused first; the
    // adapter tests for kEnergyGridInput to tell this case apart.
    const Energies grid = energies(input.energies);

    // The final state first; a capture into an unbound state has no meaning.
    result.finalState = finalState(input);
    const FinalState &final = *result.finalState;
    const ReactionQuantities &q = input.reaction;
    const PhysicalConstants &constants = q.constants;
    // The mesh of the run is the final state's (chosen from it, or the one given).
    PotentialInput run = input;
    run.mesh = final.mesh;
    const RadialMesh &mesh = run.mesh;
    const FinalStateInput &f = input.finalState;

    if (input.multipole < 1 || input.multipole > kMaxMultipole)
      stop(FailureCode::InvalidInput, kMultipoleInput,
           "lambda = " + std::to_string(input.multipole) + " is not from 1 to " +
               std::to_string(kMaxMultipole));
    const int lambda = input.multipole;
    result.lambda = lambda;
    if (!std::isfinite(f.spectroscopicFactor))
      stop(FailureCode::InvalidInput, kFinalStateInput, "the spectroscopic factor is not finite");
    const int Jfx2 = doubled(f.J, kFinalStateInput, "the total spin J =");
    const int Ix2 = doubled(f.channelSpin, kFinalStateInput, "the channel spin I =");
    const int M = static_cast<int>(input.initialStates.size());
    if (M < 1 || M > kMaxInitialStates)
      stop(FailureCode::InvalidInput, kInitialStatesInput,
           std::to_string(M) + " states is not from 1 to " + std::to_string(kMaxInitialStates));

    // Effective charge of the multipole and the constant factor of the cross section.
    const double A = q.A1 + q.A2;
    // Z1 (A2/A)^lambda + Z2 (-A1/A)^lambda over (2 lambda + 1)!!: lambda = 1, A1 = 1, Z1 = 1, A2 =
    // 4, Z2 = 2 gives (0.8 - 0.4)/3 = 0.133.
    const double effectiveCharge =
        (q.Z1 * std::pow(q.A2 / A, lambda) + q.Z2 * std::pow(-q.A1 / A, lambda)) /
        kDoubleFactorial[static_cast<std::size_t>(lambda)];
    const double Clambda = kEightPi * (2 * lambda + 1) * (lambda + 1) * effectiveCharge *
                           effectiveCharge / (lambda * 100.0 * q.gI);
    // Turns the photon energy E - Ef in MeV into a wave number in fm^-1.
    const double photonFactor = 1.0 / constants.hbarC;

    for (int s = 1; s <= M; ++s) {
      current = InitialStateName(s);
      const InitialState state = initialState(run, s);
      // The coupling routines take doubled angular momenta, hence the factors of 2.
      const std::optional<double> cg = ClebschGordan(2 * state.l, 2 * lambda, 2 * f.l, 0, 0, 0);
      const std::optional<double> sixj =
          SixJ(Jfx2, state.Jx2, 2 * lambda, 2 * state.l, 2 * f.l, Ix2);
      if (!cg || !sixj)
        stop(FailureCode::Numerical, current, "a coupling coefficient is beyond the double range");
      const double coupling = *cg * *sixj;
      const double K = Clambda * (Jfx2 + 1) * (state.Jx2 + 1) * (2 * state.l + 1) * coupling *
                       coupling * f.spectroscopicFactor;
      // A zero factor means the transition is forbidden; the adapter reports NoSolution as a
      // selection-rule message and keeps the rows of the states before this one.
      if (K == 0.0)
        stop(FailureCode::NoSolution, current,
             "l = " + std::to_string(state.l) + " and l_f = " + std::to_string(f.l) +
                 " with the spins do not couple by the multipole " + std::to_string(lambda));
      // Reported once per initial state, before its energies.
      if (progress && progress->finalState) progress->finalState(final.energy);

      result.states.emplace_back();
      CaptureCurve &curve = result.states.back();
      // One buffer that the scattering solver refills at each energy.
      std::vector<double> u(static_cast<std::size_t>(mesh.N) + 1, 0.0);
      // A state is listed at most once however many of its energies miss the Coulomb form.
      bool notCoulombSeen = false;
      for (int k = 0; k < grid.count; ++k) {
        // Checked before each energy; the rows already finished are returned, and no totals are
        // made because totals are only assigned after the loop.
        if (context && context->cancelled()) {
          result.cancelled = true;
          return result;
        }
        const double E = grid.at(k);
        if (progress && progress->energy) progress->energy(E, s);
        // wave is k = sqrt(E/Kh) in fm^-1; eta is the Sommerfeld parameter at this energy.
        const double wave = std::sqrt(E / q.Kh);
        const double eta = q.Ceta / std::sqrt(E);
        double delta = 0.0, rmatch = 0.0;
        const ScatteringStatus status = ScatteringState(
            mesh.N, mesh.h, state.V, u, kScatteringTolerance, delta, state.l, eta, wave, rmatch);
        if (status == ScatteringStatus::NotCoulomb && !notCoulombSeen) {
          result.notCoulomb.push_back(s);
          notCoulombSeen = true;
        } else if (status == ScatteringStatus::CoulombFailed) {
          stop(FailureCode::Numerical, current,
               "the Coulomb functions fail at the matching radius at E = " + number(E) + " MeV");
        } else if (status == ScatteringStatus::NotFinite) {
          stop(FailureCode::Numerical, current,
               "the scattering solution leaves the double range at E = " + number(E) + " MeV");
        } else if (status != ScatteringStatus::Ok && status != ScatteringStatus::NotCoulomb) {
          stop(FailureCode::InvalidInput, current,
               "the scattering state cannot be solved on the mesh");
        }

        // Radial overlap up to the last mesh point.
        double integral = 0.0, largest = 0.0, last = 0.0;
        // Rectangle rule over points 1 to N; the last term against the largest one tells how much
        // of the overlap lies beyond the mesh.
        for (int i = 1; i <= mesh.N; ++i) {
          const double term = std::pow(i * mesh.h, lambda) * u[i] * final.wave[i];
          integral += term;
          largest = std::max(largest, std::fabs(term));
          last = term;
        }
        integral *= mesh.h;
        // The largest such ratio over every state and energy decides the tail warning.
        if (largest > 0.0) result.tailRatio = std::max(result.tailRatio, std::fabs(last) / largest);

        const double sigma = K * std::pow((E - final.energy) * photonFactor, 2 * lambda + 1) /
                             (wave * wave * constants.invFineStructure) *
                             std::sqrt(q.mu * constants.nucleonMass / (2.0 * E)) * integral *
                             integral;
        const double S = sigma * E * std::exp(kTwoPi * eta);
        // A row is whole or absent: every number of it is finite before any is kept.
        if (!std::isfinite(delta) || !std::isfinite(sigma) || !std::isfinite(S))
          stop(FailureCode::Numerical, current,
               "the cross section is not finite at E = " + number(E) + " MeV");
        // Every state runs on the same grid, so the first state's energies label the rows of all.
        if (s == 1) result.energies.push_back(E);
        curve.phase.push_back(delta);
        curve.sigma.push_back(sigma);
        curve.S.push_back(S);
      }
    }

    // Totals over the initial states.
    result.totals.assign(result.energies.size(), 0.0);
    for (const CaptureCurve &curve : result.states)
      for (std::size_t k = 0; k < curve.S.size(); ++k) result.totals[k] += curve.S[k];
    for (const double total : result.totals)
      if (!std::isfinite(total))
        stop(FailureCode::Numerical, kInitialStatesInput, "the total S-factor is not finite");
    result.tailWarning = result.tailRatio > kTailWarningRatio;
  } catch (const Stop &stopped) {
    result.failure = stopped.failure;
  } catch (const CalcFault &fault) {
    result.failure = Failure{FailureCode::Numerical, current, fault.what()};
  } catch (const std::exception &e) { // no fault of the library may end the program
    result.failure = Failure{FailureCode::Numerical, current, e.what()};
  }
  // A failure after the totals were made, as in the finiteness check above, leaves no totals.
  if (result.failure) result.totals.clear();
  return result;
}

// Any refusal, fault or unusable status gives an empty vector; the mesh of `input` is used as
// given.
std::vector<double> ScatteringWave(const PotentialInput &input, int state, double E) {
  try {
    if (!(E > 0.0) || !std::isfinite(E)) return {};
    const ReactionQuantities &q = input.reaction;
    checkReaction(q);
    checkMesh(input.mesh);
    const InitialState initial = initialState(input, state);
    std::vector<double> u(static_cast<std::size_t>(input.mesh.N) + 1, 0.0);
    double delta = 0.0, rmatch = 0.0;
    const ScatteringStatus status =
        ScatteringState(input.mesh.N, input.mesh.h, initial.V, u, kScatteringTolerance, delta,
                        initial.l, q.Ceta / std::sqrt(E), std::sqrt(E / q.Kh), rmatch);
    if (status != ScatteringStatus::Ok && status != ScatteringStatus::NotCoulomb) return {};
    return u;
  } catch (const Stop &) {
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
  // Index 0 stays 0, and a final wave shorter than `wave` counts as zero beyond its end.
  for (std::size_t i = 1; i < wave.size(); ++i) {
    const double uf = i < finalWave.size() ? finalWave[i] : 0.0;
    const double integrand = std::pow(static_cast<double>(i) * h, lambda) * wave[i] * uf;
    // Integral is the running rectangle sum of the integrand, as in ComputeSFactor, so its last
    // point equals that overlap.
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
    // Scaled so the largest magnitude becomes 1; an all-zero curve is left as it is.
    if (largest > 0.0)
      for (double &value : curve) value /= largest;
  }
  return curve;
}

} // namespace tarvena
