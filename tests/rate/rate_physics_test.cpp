// The rate physics beyond the tables of cases: identical nuclei, reactions without a Coulomb
// barrier, and S-factor curves that the Gamow window leaves or that hold a narrow resonance.
// Every reference number comes from tests/data/rate/make_physics_cases.py (mpmath) or from a
// closed form written beside it.
#include "common/format.h"
#include "rate/rate_adapter.h"
#include "reaction/compilations.h"
#include "support/reference_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace tarvena {
namespace {

using tarvena::testing::ReadTable;

// The number written in row `row`, column `column` of a result.
std::optional<double> cellValue(const RateResult &result, int row, int column) {
  for (const CellText &cell : result.cells)
    if (cell.row == row && cell.column == column && cell.numeric) return cell.value;
  return std::nullopt;
}

// The results row of temperature T9 (the standard grid holds every T9 used here).
int rowOf(double T9) {
  const auto &grid = T9Grid();
  for (std::size_t i = 0; i < grid.size(); ++i)
    if (std::fabs(grid[i] - T9) < 1e-12) return static_cast<int>(i) + 2;
  ADD_FAILURE() << "T9 = " << T9 << " is not on the standard grid";
  return 0;
}

RateResult compute(RateMethod method, const RateRequest &request, const FitRegistry &fits = {}) {
  return ComputeRate(method, request, fits, CompilationLists{}, PhysicalConstants{});
}

// 12C + 12C: omega = (2J + 1)(1 + delta_12) / ((2 j1 + 1)(2 j2 + 1)) = 10 for a 2+ resonance,
// twice the factor of two distinct nuclei. The narrow-resonance column is compared with
// N_A (2 pi / (mu kT))^(3/2) hbar^2 omega gamma exp(-Er/kT) evaluated by mpmath. The same
// resonance in 12C + 13C-like distinct nuclei keeps omega without the factor.
TEST(RatePhysics, IdenticalNucleiCarryTheFactorOnePlusDelta) {
  RateRequest request;
  request.reaction = {"12", "6", "12", "6", "0", "0"};
  request.resonanceRows = {{"2", "2", "2.0", "1E-6", "1E-8", "1.01E-6", "5", "0", "2"}};
  request.resonanceSelected = {true};
  // T9 = 0.5, 1, ..., 5: at lower temperatures the tail's Coulomb functions (eta > 30) fail.
  request.standardGrid = false;
  request.gridCount = "10";
  request.gridStart = "0.5";
  request.gridStep = "0.5";
  const RateResult result = compute(RateMethod::Resonant, request);
  ASSERT_FALSE(result.fault);
  ASSERT_FALSE(result.stopped);
  const int narrowColumn = result.rateColumn + 4; // after "Tail "
  int checked = 0;
  for (const auto &row : ReadTable("rate/physics_identical.txt")) {
    const double T9 = std::stod(row.fields[0]), want = std::stod(row.fields[1]);
    const auto got = cellValue(result, static_cast<int>(std::lround(T9 / 0.5)) + 1, narrowColumn);
    ASSERT_TRUE(got) << "T9 = " << T9;
    EXPECT_NEAR(*got, want, 1e-6 * want) << "T9 = " << T9;
    ++checked;
  }
  EXPECT_EQ(checked, 4);
}

// n + 12C: no Coulomb barrier. A 1/v cross section (S = sigma E proportional to sqrt(E)) gives
// the temperature-independent N_A sigma_th v_th; a constant S gives N_A sqrt(8/(pi mu)) S
// (kT)^(-1/2) exactly. Both through the non-resonant rate (the interpolation of a tabulated
// curve, and a fit), and the constant one also through the simple approximation.
TEST(RatePhysics, ReactionsWithoutCoulombBarrierIntegrateTheMaxwellBoltzmannWindow) {
  RateRequest request;
  request.reaction = {"1", "0", "12", "6", "1", "0"};
  // sigma_th = 3.53 mb at E_th = 0.0253 eV (lab), E_cm = E_th 12/13: S = sigma_th sqrt(E_th E),
  // tabulated from 1E-11 to 30 MeV at 40 points a decade.
  const double sigmaTh = 3.53e-3, Eth = 0.0253e-6 * 12.0 / 13.0;
  for (int k = 0; k <= 480; ++k) {
    const double E = std::pow(10.0, -11.0 + k / 40.0);
    request.dataRows.push_back({fmtGeneral(E), fmtGeneral(sigmaTh * std::sqrt(Eth * E)), ""});
  }
  request.fitIndex = 0;
  const RateResult oneOverV = compute(RateMethod::NonResonant, request);
  ASSERT_FALSE(oneOverV.fault);

  RateRequest flat = request;
  flat.dataRows.clear();
  flat.fitIndex = 1;
  FitRegistry fits;
  SFactorFit constant;
  constant.order = 1;
  constant.coef = {1e-4};
  fits.add(constant);
  const RateResult flatRate = compute(RateMethod::NonResonant, flat, fits);
  ASSERT_FALSE(flatRate.fault);
  RateRequest simple = request;
  simple.S0 = "1E-4";
  const RateResult simpleRate = compute(RateMethod::Simple, simple);
  ASSERT_FALSE(simpleRate.fault);

  int checked = 0;
  for (const auto &row : ReadTable("rate/physics_neutron.txt")) {
    const double T9 = std::stod(row.fields[1]), want = std::stod(row.fields[3]);
    SCOPED_TRACE(row.fields[0] + " at T9 = " + row.fields[1]);
    if (row.fields[0] == "1/v") {
      // The interpolation merges points within 1E-6 MeV (1 eV): at T9 = 0.001 (kT = 86 eV) that
      // flattens the curve where the rate comes from; from T9 = 0.01 on it costs < 1E-4.
      if (T9 < 0.01) continue;
      // Linear interpolation of sqrt(E) between points 6 % apart: 1E-4 low at most.
      EXPECT_NEAR(*cellValue(oneOverV, rowOf(T9), oneOverV.rateColumn), want, 5e-4 * want);
    } else {
      // 100 points over u = sqrt(E) up to sqrt(30 kT): the sum is 5.0E-4 low (the h^2 term of
      // the rectangle rule, 2 S h^2 / 12 against S kT).
      EXPECT_NEAR(*cellValue(flatRate, rowOf(T9), flatRate.rateColumn), want, 1e-3 * want);
      // Exact but for the program's 10 digits of pi in its prefactor (1.4E-11).
      EXPECT_NEAR(*cellValue(simpleRate, rowOf(T9), simpleRate.rateColumn), want, 1e-10 * want);
    }
    ++checked;
  }
  EXPECT_EQ(checked, 6);
  // The window is the Maxwell-Boltzmann one: E0 = kT, Delta = 3 kT.
  EXPECT_NEAR(*cellValue(flatRate, rowOf(1), 2), 1 / 11.6049, 1e-12);
  EXPECT_NEAR(*cellValue(flatRate, rowOf(1), 3), 3 / 11.6049, 1e-12);
}

// A curve holding a narrow resonance (35 keV at 0.42 MeV, tabulated every 5 keV): the sum over
// the window's 100 points misses it at some temperatures; the rate is refined until it agrees
// with mpmath quad of the same interpolated curve, and the temperatures are named. Below its
// first energy the curve is held, and the rows whose window takes more than 1 % of the rate from
// outside the data are marked.
TEST(RatePhysics, ACurveWithANarrowResonanceOrLeftByTheWindowIsSaidAndRight) {
  RateRequest request;
  request.reaction = {"1", "1", "12", "6", "1", "0"};
  request.fitIndex = 0;
  std::vector<std::pair<double, double>> reference;
  for (const auto &row :
       ReadTable("rate/physics_resonance_curve.txt", testing::FieldSeparator::Tabs)) {
    if (row.fields[0] == "point")
      request.dataRows.push_back({row.fields[1], row.fields[2], ""});
    else
      reference.emplace_back(std::stod(row.fields[1]), std::stod(row.fields[2]));
  }
  ASSERT_EQ(request.dataRows.size(), 391u);
  ASSERT_EQ(reference.size(), 5u);
  const RateResult result = compute(RateMethod::NonResonant, request);
  ASSERT_FALSE(result.fault);
  for (const auto &[T9, want] : reference)
    EXPECT_NEAR(*cellValue(result, rowOf(T9), result.rateColumn), want, 2e-3 * want)
        << "T9 = " << T9;

  const auto notice = [&result](const std::string &start) {
    for (const std::string &n : result.notices)
      if (n.find(start) != std::string::npos) return n;
    return std::string();
  };
  const std::string refined = notice("changed by more than 1 % with twice the 100 points");
  EXPECT_NE(refined.find("T9 = "), std::string::npos) << refined;
  const std::string outside = notice("outside the data (0.05 to 2 MeV)");
  EXPECT_EQ(outside.rfind("At T9 = 0.001, 0.002", 0), 0u) << outside;
  // The Gamow window at T9 = 0.1 (E0 = 0.03 MeV) lies below 0.05 MeV, at T9 = 1 within the data.
  EXPECT_NE(std::find(result.outsideRows.begin(), result.outsideRows.end(), rowOf(0.1)),
            result.outsideRows.end());
  EXPECT_EQ(std::find(result.outsideRows.begin(), result.outsideRows.end(), rowOf(1)),
            result.outsideRows.end());
  // Held end values: no rate goes negative at the top of the grid.
  EXPECT_GT(*cellValue(result, rowOf(10), result.rateColumn), 0);
}

} // namespace
} // namespace tarvena
