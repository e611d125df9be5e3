// Rates with the atomic masses of the NUBASE2020 table, and neutron captures: a curve continued
// below its first point as 1/v (or held, when chosen) and the Maxwellian-averaged cross section.
// Reference numbers: tests/data/rate/make_masses_cases.py (mpmath).
#include "common/format.h"
#include "rate/rate_adapter.h"
#include "reaction/compilations.h"
#include "reaction/nuclides.h"
#include "support/reference_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tarvena {
namespace {

using tarvena::testing::ReadTable;

std::optional<double> cellValue(const RateResult &result, int row, int column) {
  for (const CellText &cell : result.cells)
    if (cell.row == row && cell.column == column && cell.numeric) return cell.value;
  return std::nullopt;
}

std::string headerOf(const RateResult &result, int column) {
  for (const CellText &cell : result.cells)
    if (cell.row == 1 && cell.column == column) return cell.text;
  return {};
}

int rowOf(double T9) {
  const auto &grid = T9Grid();
  for (std::size_t i = 0; i < grid.size(); ++i)
    if (std::fabs(grid[i] - T9) < 1e-12) return static_cast<int>(i) + 2;
  ADD_FAILURE() << "T9 = " << T9 << " is not on the standard grid";
  return 0;
}

// The reaction record of two nuclides of the table: atomic masses, charges, record spins.
std::array<std::string, 6> record(const char *name1, const char *name2) {
  std::array<std::string, 6> texts;
  const auto n1 = FindNuclide(name1), n2 = FindNuclide(name2);
  EXPECT_TRUE(n1 && n2);
  if (!n1 || !n2) return texts;
  const double values[] = {n1->atomicMass, double(n1->Z),  n2->atomicMass,
                           double(n2->Z),  double(*RecordSpin(*n1)), double(*RecordSpin(*n2))};
  for (int i = 0; i < 6; ++i) texts[static_cast<std::size_t>(i)] = fmtGeneral(values[i]);
  return texts;
}

TEST(AtomicMasses, RateOfP14NWithTheTablesMassesIsTheIntegralWithThem) {
  RateRequest request;
  request.reaction = record("p", "14N");
  request.fitIndex = 1;
  request.widths = std::string("6");
  request.points = std::string("2000");
  FitRegistry fits;
  SFactorFit constant;
  constant.order = 1;
  constant.coef = {2e-3};
  fits.add(constant);
  const RateResult result =
      ComputeRate(RateMethod::NonResonant, request, fits, CompilationLists{}, PhysicalConstants{});
  ASSERT_FALSE(result.fault);
  ASSERT_FALSE(result.stopped);
  int checked = 0;
  for (const auto &row : ReadTable("rate/masses_p14n_rate.txt")) {
    const double T9 = std::stod(row.fields[0]), want = std::stod(row.fields[1]);
    const auto got = cellValue(result, rowOf(T9), result.rateColumn);
    ASSERT_TRUE(got) << "T9 = " << T9;
    EXPECT_NEAR(*got, want, 1e-5 * want) << "T9 = " << T9;
    ++checked;
  }
  EXPECT_EQ(checked, 3);
}

// n + 12C, sigma_th = 3.53 mb at 0.0253 eV (lab), tabulated as S = sigma E from 10 keV up, as the
// potential window hands it over. Below 10 keV the cross section continues as 1/v, so the rate
// is N_A sigma_th v_th at every temperature, and the MACS column is sigma(kT); held instead,
// sigma falls as 1/E below 10 keV and the rate of the cold rows is far too high.
TEST(NeutronCapture, A1OverVCurveFromTenKeVGivesTheConstantRateAndItsMacs) {
  RateRequest request;
  request.reaction = record("n", "12C");
  const double mn = FindNuclide("n")->atomicMass, mc = FindNuclide("12C")->atomicMass;
  const double sigmaTh = 3.53e-3, Eth = 0.0253e-6 * mc / (mn + mc);
  for (int k = 0; k <= 140; ++k) { // 10 keV to 30 MeV, 40 points a decade
    const double E = 0.01 * std::pow(10.0, k / 40.0);
    request.dataRows.push_back({fmtGeneral(E), fmtGeneral(sigmaTh * std::sqrt(Eth * E)), ""});
  }
  request.fitIndex = 0;
  const RateResult continued = ComputeRate(RateMethod::NonResonant, request, FitRegistry{},
                                           CompilationLists{}, PhysicalConstants{});
  ASSERT_FALSE(continued.fault);
  ASSERT_FALSE(continued.stopped);
  RateRequest heldRequest = request;
  heldRequest.holdBelowFirstPoint = true;
  const RateResult held = ComputeRate(RateMethod::NonResonant, heldRequest, FitRegistry{},
                                      CompilationLists{}, PhysicalConstants{});
  ASSERT_FALSE(held.fault);

  // The MACS column follows "Rate", "Test fit" and "Accuracy".
  const int macsColumn = continued.rateColumn + 3;
  EXPECT_EQ(headerOf(continued, macsColumn), kMacsHeader);
  int checked = 0;
  for (const auto &row : ReadTable("rate/masses_neutron_1v.txt")) {
    const double T9 = std::stod(row.fields[0]), rate = std::stod(row.fields[1]),
                 sigmaAtKT = std::stod(row.fields[2]);
    SCOPED_TRACE(row.line);
    const auto got = cellValue(continued, rowOf(T9), continued.rateColumn);
    ASSERT_TRUE(got);
    EXPECT_NEAR(*got, rate, 1e-3 * rate);
    const auto macs = cellValue(continued, rowOf(T9), macsColumn);
    ASSERT_TRUE(macs);
    EXPECT_NEAR(*macs, sigmaAtKT, 1e-3 * sigmaAtKT);
    ++checked;
  }
  EXPECT_EQ(checked, 4);
  // Held: at T9 = 0.01 (kT = 0.86 keV) most of the rate comes from below 10 keV with sigma ~ 1/E.
  const auto coldHeld = cellValue(held, rowOf(0.01), held.rateColumn);
  const auto coldContinued = cellValue(continued, rowOf(0.01), continued.rateColumn);
  ASSERT_TRUE(coldHeld && coldContinued);
  EXPECT_GT(*coldHeld, 2 * *coldContinued);

  const auto noticeWith = [](const RateResult &r, const std::string &words) {
    for (const auto &n : r.notices)
      if (n.find(words) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(noticeWith(continued, "below 0.01 MeV the cross section continues as 1/v"));
  EXPECT_TRUE(noticeWith(held, "held below the first point as chosen"));
}

// For 1/v, <sigma v> = sigma_th v_th at every energy, so MACS = sigma_th v_th / v_T = sigma(kT)
// exactly; the rate N_A sigma_th v_th and sigma(kT) are mpmath's.
TEST(NeutronCapture, MacsOfA1OverVCrossSectionIsSigmaAtKT) {
  const double mn = FindNuclide("n")->atomicMass, mc = FindNuclide("12C")->atomicMass;
  const ReactionQuantities q = ReactionConstants(mn, mc, 0, 6, 1, 0, PhysicalConstants{});
  int checked = 0;
  for (const auto &row : ReadTable("rate/masses_neutron_1v.txt")) {
    const double T9 = std::stod(row.fields[0]), rate = std::stod(row.fields[1]),
                 sigmaAtKT = std::stod(row.fields[2]);
    EXPECT_NEAR(MaxwellianAveragedCrossSection(rate, T9, q), sigmaAtKT, 1e-4 * sigmaAtKT)
        << "T9 = " << T9;
    ++checked;
  }
  EXPECT_EQ(checked, 4);
}

} // namespace
} // namespace tarvena
