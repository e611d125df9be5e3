// Resonances integrated numerically (Breit-Wigner cross section with energy-dependent widths)
// against mpmath's adaptive quadrature of the same definition with mpmath's Coulomb functions
// (tests/data/rate/make_broad_resonance.py), the narrow limit, the continuity of the rate in T9
// where the automatic treatment starts or stops integrating a narrow resonance, and the
// treatments chosen per resonance.
#include "rate/rate_adapter.h"
#include "reaction/compilations.h"
#include "support/reference_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tarvena {
namespace {

using tarvena::testing::ReadTable;

double Relative(double a, double b) {
  return std::fabs(a - b) / std::fabs(b);
}

// p + 12C with the masses of the example (1.007825 and 12), one resonance of l = 0, J = 1/2.
RateInput OneResonance(double Er, double Gp, double Gg, ResonanceShape shape,
                       const std::vector<double> &T9) {
  RateInput in;
  in.method = RateMethod::Resonant;
  in.reaction = {1.007825, 1, 12, 6, 1, 0};
  in.T9 = T9;
  RateResonance r;
  r.l = 0;
  r.J = 1;
  r.Er = Er;
  r.Gp = Gp;
  r.Gg = Gg;
  r.Gtot = Er > 0 ? Gp + Gg : Gg;
  r.radius = 4.11;
  r.Ef = -1.9435;
  r.multipole = 1;
  r.shape = shape;
  in.resonances = {r};
  return in;
}

struct Reference {
  std::vector<double> T9, rate, narrow;
};

Reference ReferenceOf(const std::string &name) {
  Reference ref;
  for (const auto &row : ReadTable("rate/broad_resonance.txt")) {
    if (row.fields[0] != name) continue;
    ref.T9.push_back(std::stod(row.fields[1]));
    ref.rate.push_back(std::stod(row.fields[2]));
    if (row.fields.size() > 3) ref.narrow.push_back(std::stod(row.fields[3]));
  }
  EXPECT_FALSE(ref.T9.empty()) << name;
  return ref;
}

std::vector<double> RatesOf(const RateInput &in) {
  const RateOutput out = ComputeRates(in, CompilationLists{});
  EXPECT_FALSE(out.failure) << out.failure->reason();
  std::vector<double> rates;
  for (const RateRow &row : out.rows) rates.push_back(row.rate.value_or(NAN));
  return rates;
}

// 12C(p,g)13N through the 1/2+ level (Er = 0.4214 MeV, Gp = 31.7 keV, Gg = 0.67 eV): by default
// (automatic, Gamma/Er = 0.075) and when chosen broad, the integral at every temperature from
// 0.02 to 3; the same level moved below threshold (the tail of a subthreshold state).
TEST(BroadResonance, AgreesWithTheBreitWignerIntegralOfMpmath) {
  struct Case {
    const char *name;
    double Er, Gp;
    ResonanceShape shape;
  };
  for (const Case &c : {Case{"c12pg_1", 0.4214, 0.0317, ResonanceShape::Automatic},
                        Case{"c12pg_1", 0.4214, 0.0317, ResonanceShape::Broad},
                        Case{"c12pg_sub", -0.1, 0.05, ResonanceShape::Automatic}}) {
    SCOPED_TRACE(std::string(c.name) + " " + ResonanceShapeName(c.shape));
    const Reference ref = ReferenceOf(c.name);
    const std::vector<double> rates = RatesOf(OneResonance(c.Er, c.Gp, 6.7E-7, c.shape, ref.T9));
    ASSERT_EQ(rates.size(), ref.T9.size());
    for (std::size_t i = 0; i < rates.size(); ++i)
      EXPECT_LE(Relative(rates[i], ref.rate[i]), 1E-4) << "T9 = " << ref.T9[i];
  }
}

// A narrow level (Gamma/Er = 1E-6), integrated or automatic: the integral of mpmath to 2E-6, and
// so the narrow formula to 1E-6 where the integral is that close to it (T9 >= 0.5; at T9 = 0.3 the
// tail below the level adds 2.5E-5, which the automatic treatment integrates).
TEST(BroadResonance, NarrowLevelIntegratedIsTheNarrowFormula) {
  const Reference ref = ReferenceOf("narrow_1e-6");
  ASSERT_EQ(ref.narrow.size(), ref.T9.size());
  for (const ResonanceShape shape : {ResonanceShape::Broad, ResonanceShape::Automatic}) {
    SCOPED_TRACE(ResonanceShapeName(shape));
    const std::vector<double> rates =
        RatesOf(OneResonance(0.4214, 4.214E-7, 1E-9, shape, ref.T9));
    int narrowLike = 0;
    for (std::size_t i = 0; i < rates.size(); ++i) {
      EXPECT_LE(Relative(rates[i], ref.rate[i]), 2E-6) << "T9 = " << ref.T9[i];
      if (Relative(ref.rate[i], ref.narrow[i]) > 1E-6) continue;
      EXPECT_LE(Relative(rates[i], ref.narrow[i]), 1E-6) << "T9 = " << ref.T9[i];
      ++narrowLike;
    }
    EXPECT_GE(narrowLike, 1);
  }
}

// On a fine T9 grid the rate of ln T9 has no step: each ln rate agrees with the cubic through its
// two neighbours on either side to 1E-5 (a step of the size of the accuracy goal, 1E-4, would
// show as 5E-5 there). Narrow levels of Gamma/Er = 1E-4 and 5E-4, whose tails the automatic
// treatment integrates at low temperature only, and the broad level of the example.
TEST(BroadResonance, RateIsContinuousInT9) {
  std::vector<double> T9;
  const int n = 58; // at most 60 temperatures a run; several runs cover 0.02 ... 3
  for (const double Gp : {0.4214E-4, 2.107E-4, 0.0317}) {
    SCOPED_TRACE("Gp = " + std::to_string(Gp));
    std::vector<double> lnT, lnRate;
    const double first = std::log(0.02), last = std::log(3.0);
    const int runs = 30;
    const double h = (last - first) / (runs * n - 1);
    for (int run = 0; run < runs; ++run) {
      T9.clear();
      for (int i = 0; i < n; ++i) T9.push_back(std::exp(first + h * (run * n + i)));
      const std::vector<double> rates =
          RatesOf(OneResonance(0.4214, Gp, 6.7E-7, ResonanceShape::Automatic, T9));
      for (std::size_t i = 0; i < rates.size(); ++i) {
        lnT.push_back(std::log(T9[i]));
        lnRate.push_back(std::log(rates[i]));
      }
    }
    double worst = 0;
    for (std::size_t i = 2; i + 2 < lnRate.size(); ++i) {
      // Cubic through i-2, i-1, i+1, i+2 at equal steps, evaluated at i.
      const double cubic = (-lnRate[i - 2] + 4 * lnRate[i - 1] + 4 * lnRate[i + 1] - lnRate[i + 2]) / 6;
      worst = std::max(worst, std::fabs(lnRate[i] - cubic));
    }
    EXPECT_LE(worst, 1E-5);
  }
}

// The treatments chosen per resonance: "narrow" is the narrow term alone, "Gamow-peak tail" adds
// the tail at the Gamow peak only while E0 < Er - 0.75 (Gp + Delta); a word that is none of them
// stops the run with a notice.
TEST(BroadResonance, ShapeChosenPerResonance) {
  const std::vector<double> T9 = {0.1, 0.3, 1.0};
  const RateInput narrow = OneResonance(0.4214, 0.0317, 6.7E-7, ResonanceShape::Narrow, T9);
  const RateOutput out = ComputeRates(narrow, CompilationLists{});
  ASSERT_FALSE(out.failure);
  for (const RateRow &row : out.rows) {
    EXPECT_EQ(row.resonances[0].tail, 0.0);
    EXPECT_EQ(*row.rate, row.resonances[0].narrow);
  }
  const RateInput tail = OneResonance(0.4214, 0.0317, 6.7E-7, ResonanceShape::GamowPeakTail, T9);
  const RateOutput old = ComputeRates(tail, CompilationLists{});
  ASSERT_FALSE(old.failure);
  EXPECT_GT(old.rows[0].resonances[0].tail, 0.0); // E0 = 0.05 MeV, far below the level
  EXPECT_EQ(old.rows[2].resonances[0].tail, 0.0); // E0 = 0.24 MeV: within 0.75 (Gp + Delta)

  RateRequest request;
  request.reaction = {"1", "1", "12", "6", "1", "0"};
  request.resonanceRows = {{"0", "1", "0.4214", "0.0317", "6.7E-7", "0.0317", "4.11", "-1.9435",
                            "1"}};
  request.resonanceSelected = {true};
  for (const char *word : {"narrow", " Broad ", "gamow-peak tail", "", "Automatic"}) {
    request.resonanceShapes = {word};
    std::vector<std::string> notices;
    EXPECT_TRUE(RateInputOf(RateMethod::Resonant, request, FitRegistry{}, PhysicalConstants{},
                            notices))
        << word;
  }
  request.resonanceShapes = {"wide"};
  std::vector<std::string> notices;
  EXPECT_FALSE(RateInputOf(RateMethod::Resonant, request, FitRegistry{}, PhysicalConstants{},
                           notices));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("wide"), std::string::npos);
}

} // namespace
} // namespace tarvena
