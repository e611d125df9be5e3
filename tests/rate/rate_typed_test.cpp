// The rate engine on numbers: a resonant rate against the mpmath reference table at full
// precision (the grid tests compare the printed digits), the failures naming the input they
// concern, and the Monte Carlo model built from the same input giving the same rates.
#include "rate/rate_engine.h"
#include "reaction/compilations.h"
#include "support/reference_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace tarvena {
namespace {

double Relative(double got, double want) {
  return want == 0 ? std::fabs(got) : std::fabs(got / want - 1.0);
}

// The input and the expected cell values of a reference table (tests/data/rate/make_rate_cases.py,
// mpmath with 30 digits, values printed with 17).
struct TypedCase {
  RateInput input;
  std::map<std::pair<int, int>, double> values; // (row, column) of the grid
};

TypedCase ReadTypedCase(const std::string &name) {
  TypedCase c;
  RateInput &in = c.input;
  for (const auto &row :
       testing::ReadTable("rate/" + name + ".txt", testing::FieldSeparator::Tabs)) {
    const auto &f = row.fields;
    if (f[0] == "input" && f[1] == "method") {
      in.method = static_cast<RateMethod>(std::stoi(f[2]));
    } else if (f[0] == "input" && f[1] == "reaction") {
      in.reaction = {std::stod(f[2]), std::stod(f[3]), std::stod(f[4]),
                     std::stod(f[5]), std::stod(f[6]), std::stod(f[7])};
    } else if (f[0] == "input" && f[1] == "grid" && f[2] == "regular") {
      const int count = std::stoi(f[3]);
      const double start = std::stod(f[4]), step = std::stod(f[5]);
      for (int i = 0; i < count; ++i) in.T9.push_back(start + i * step);
    } else if (f[0] == "input" && f[1] == "fiteach") {
      in.fitEachResonance = f[2] == "1";
    } else if (f[0] == "resonance") {
      RateResonance r;
      double *fields[9] = {&r.l,    &r.J,      &r.Er, &r.Gp,       &r.Gg,
                           &r.Gtot, &r.radius, &r.Ef, &r.multipole};
      for (int k = 0; k < 9; ++k) *fields[k] = std::stod(f[1 + static_cast<std::size_t>(k)]);
      r.selected = f[10] == "1";
      r.shape = ResonanceShape::GamowPeakTail; // the reference tables' tail at the Gamow peak
      in.resonances.push_back(r);
    } else if (f[0] == "cell" && f.size() > 4 && !f[4].empty()) {
      c.values[{std::stoi(f[1]), std::stoi(f[2])}] = std::stod(f[4]);
    }
  }
  return c;
}

TEST(TypedRates, ResonantTermsAgreeWithTheReferenceAtFullPrecision) {
  const TypedCase c = ReadTypedCase("c12pg_resonant_each");
  ASSERT_EQ(c.input.method, RateMethod::Resonant);
  ASSERT_EQ(c.input.T9.size(), 20u);
  const RateOutput out = ComputeRates(c.input, CompilationLists{});
  ASSERT_FALSE(out.failure) << out.failure->reason();
  ASSERT_EQ(out.rows.size(), 20u);
  // The grid's columns: T9, E0, Delta E0, Rate, Test fit, Accuracy, then the terms of the
  // resonances in order (the subthreshold state has a tail only, the strength-given one a narrow
  // term only).
  std::vector<std::pair<std::size_t, bool>> termColumns; // (resonance entry, narrow)
  for (std::size_t k = 0; k < out.resonanceColumns.size(); ++k) {
    if (out.resonanceColumns[k].tail) termColumns.emplace_back(k, false);
    if (out.resonanceColumns[k].narrow) termColumns.emplace_back(k, true);
  }
  ASSERT_EQ(termColumns.size(), 4u);
  int compared = 0;
  for (std::size_t i = 0; i < out.rows.size(); ++i) {
    const RateRow &row = out.rows[i];
    const int r = static_cast<int>(i) + 2;
    const auto expect = [&](int column, double got, double tolerance, const char *what) {
      const auto it = c.values.find({r, column});
      ASSERT_NE(it, c.values.end()) << what << " row " << r;
      EXPECT_LE(Relative(got, it->second), tolerance) << what << " at T9 = " << row.T9;
      ++compared;
    };
    expect(1, row.T9, 1e-15, "T9");
    expect(2, row.E0, 1e-13, "E0");
    expect(3, row.deltaE0, 1e-13, "Delta E0");
    ASSERT_TRUE(row.rate);
    expect(4, *row.rate, 1e-9, "rate");
    for (std::size_t t = 0; t < termColumns.size(); ++t) {
      const ResonanceTerms &terms = row.resonances[termColumns[t].first];
      expect(7 + static_cast<int>(t), termColumns[t].second ? terms.narrow : terms.tail, 1e-9,
             termColumns[t].second ? "narrow term" : "tail");
    }
  }
  EXPECT_EQ(compared, 20 * 8);
}

// Four resonances, the last one below threshold without a channel radius.
RateInput FourResonances() {
  RateInput in;
  in.method = RateMethod::Resonant;
  in.reaction = {1, 1, 12, 6, 1, 0};
  in.T9 = {0.1, 0.2, 0.3};
  const RateResonance narrow{0, 1, 0.4224, 0.0335, 0.67E-6, 0.0335, 4.1, -1.944, 1, true};
  in.resonances = {narrow, narrow, narrow, narrow};
  in.resonances[3].Er = -0.3;
  in.resonances[3].radius = 0;
  return in;
}

TEST(TypedRates, FailuresNameTheInput) {
  struct Case {
    const char *what;
    RateInput input;
    const char *reason;
    std::size_t rowsKept;
  };
  std::vector<Case> cases;
  cases.push_back(
      {"tail without radius", FourResonances(), "Resonance 4: channel radius must be > 0", 1});
  RateInput highL = FourResonances();
  highL.resonances[1].l = 12;
  cases.push_back({"l beyond 11", highL, "Resonance 2: l must be a whole number from 0 to 11", 0});
  RateInput longGrid;
  longGrid.method = RateMethod::Simple;
  longGrid.reaction = {1, 1, 12, 6, 1, 0};
  longGrid.T9.assign(61, 1.0);
  cases.push_back({"61 temperatures", longGrid, "Temperature grid: more than 60 temperatures", 0});
  RateInput noFit = longGrid;
  noFit.method = RateMethod::NonResonant;
  noFit.T9 = {0.1};
  noFit.fitNumber = 2;
  cases.push_back({"a fit that does not exist", noFit, "Fit 2: there is no such fit", 0});
  for (const Case &c : cases) {
    const RateOutput out = ComputeRates(c.input, CompilationLists{});
    ASSERT_TRUE(out.failure) << c.what;
    EXPECT_EQ(out.failure->reason(), c.reason) << c.what;
    EXPECT_EQ(out.rows.size(), c.rowsKept) << c.what;
  }
  // The row where the tail failed keeps the three resonances computed before it, and no rate.
  const RateOutput out = ComputeRates(FourResonances(), CompilationLists{});
  ASSERT_EQ(out.rows.size(), 1u);
  EXPECT_EQ(out.rows[0].resonances.size(), 3u);
  EXPECT_FALSE(out.rows[0].rate);

  // The S-factor fit: one energy cannot fix a straight line.
  const Outcome<SFactorFit> line = FitSFactor({{0.1, 1, 0.1}, {0.1, 2, 0.1}}, 1, false);
  ASSERT_FALSE(line);
  EXPECT_EQ(line.failure().input, "Fit");
  EXPECT_EQ(line.failure().code, FailureCode::NoSolution);
}

// Which points a fit weighs and how, by hand: order 0 is the weighted mean sum(S/dS^2)/sum(1/dS^2)
// or, without weights, the plain mean. S = 1 (dS 0.1), 4 (dS 0.2) give (100 + 100)/(100 + 25)
// = 1.6; with S = 7 (dS = 0, or in a set without dS) added the fit is refused naming row 9, and
// unweighted it is (1 + 4 + 7)/3 = 4; points none of which has dS are weighted alike.
TEST(TypedRates, PointsWithoutUncertaintyAreNeverSilentlyWeighted) {
  const DataPoint a{0.1, 1, 0.1, true, 2}, b{0.2, 4, 0.2, true, 3};
  DataPoint zero{0.3, 7, 0, true, 9}, noColumn{0.3, 7, 0, false, 9};
  const struct {
    const char *what;
    std::vector<DataPoint> points;
    bool unweighted;
    double mean; // 0: refused
  } cases[] = {
      {"every point with dS", {a, b}, false, 1.6},
      {"dS = 0 among weighted", {a, b, zero}, false, 0},
      {"no dS column among weighted", {a, noColumn, b}, false, 0},
      {"dS = 0, unweighted asked", {a, b, zero}, true, 4},
      {"every point with dS, unweighted asked", {a, b}, true, 2.5},
      {"no point with dS", {zero, noColumn}, false, 7},
  };
  for (const auto &c : cases) {
    const Outcome<SFactorFit> fit = FitSFactor(c.points, 0, false, c.unweighted);
    if (c.mean == 0) {
      ASSERT_FALSE(fit) << c.what;
      EXPECT_EQ(fit.failure().detail,
                "1 of the 3 points has no uncertainty (dS = 0 or no dS column): row 9")
          << c.what;
      continue;
    }
    ASSERT_TRUE(fit) << c.what << ": " << fit.failure().detail;
    EXPECT_NEAR(fit->coef[0], c.mean, 1e-12) << c.what;
  }
  // Unweighted, the uncertainty of the mean of 1, 4, 7 comes from their scatter:
  // chi^2/nu = (9 + 0 + 9)/2 = 9, var = 9/3, dc(1) = sqrt(3).
  const Outcome<SFactorFit> plain = FitSFactor({a, b, zero}, 0, false, true);
  ASSERT_TRUE(plain);
  EXPECT_NEAR(plain->uncertainty[0], std::sqrt(3.0), 1e-12);
  EXPECT_NEAR(plain->covariance[0], 3.0, 1e-12);
  // Fitting ln S: the same rule (dS/S is 0 where dS is).
  EXPECT_FALSE(FitSFactor({a, b, zero}, 0, true));
}

// The Monte Carlo model of the same input computes the same rates: narrow terms and tails for the
// resonant method, the window's sum for a fitted S-factor.
TEST(TypedRates, TheUncertaintyModelOfAnInputGivesItsRates) {
  RateInput resonant = ReadTypedCase("c12pg_resonant_each").input;
  RateInput fitted;
  fitted.method = RateMethod::NonResonant;
  fitted.reaction = {1, 1, 12, 6, 1, 0};
  fitted.T9 = {0.05, 0.1, 0.5, 1, 3};
  fitted.fitNumber = 1;
  SFactorFit fit;
  fit.order = 3;
  fit.coef = {1.5E-3, 0.8E-3, -0.3E-3};
  fitted.fit = fit;
  for (const RateInput &in : {resonant, fitted}) {
    const RateOutput out = ComputeRates(in, CompilationLists{});
    ASSERT_FALSE(out.failure) << out.failure->reason();
    const RateModelRates model = EvaluateRateModel(RateModelOf(in), in.T9);
    ASSERT_FALSE(model.failure) << model.failure->detail;
    ASSERT_EQ(model.terms.size(), out.rows.size());
    for (std::size_t i = 0; i < out.rows.size(); ++i)
      EXPECT_LE(Relative(model.terms[i].total, *out.rows[i].rate), 1e-13) << "T9 = " << in.T9[i];
  }
}

} // namespace
} // namespace tarvena
