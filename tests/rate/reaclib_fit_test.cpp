// Seven-parameter fits of computed rates, against rates integrated independently with mpmath
// (tests/data/reaclib/make_fit_cases.py): a non-resonant 14N(p,g) rate, a 12C(p,g) rate with a
// broad resonance, a rate with a tail that switches off, and neutron captures; and rates of narrow
// resonances with the rate beyond the fitted range (tests/data/reaclib/make_resonant_cases.py),
// their written lines read by a column reader of this file.
#include "rate/reaclib_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

namespace tarvena::reaclib {
namespace {

struct Table {
  std::vector<double> T9;
  std::vector<std::vector<double>> columns;
};

Table readTable(const std::string &name) {
  Table t;
  std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/reaclib/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    double T9 = 0, v = 0;
    f >> T9;
    t.T9.push_back(T9);
    for (std::size_t k = 0; f >> v; ++k) {
      if (t.columns.size() <= k) t.columns.emplace_back();
      t.columns[k].push_back(v);
    }
  }
  return t;
}

TEST(ReaclibFit, ComputedRatesWithinTwoPercentWithSetsThatCarryPhysics) {
  struct Case {
    const char *what, *file;
    FitReaction reaction;
    std::vector<FitResonance> resonances;
    double B; // the Gamow exponent of the reaction, 4.2487 (Z1^2 Z2^2 mu)^(1/3), by hand
    bool narrowSet;
  } cases[] = {
      // B = 4.2487 (49 * 14/15)^(1/3) = 15.194, the exponent of the example's own analytic fit.
      {"14N(p,g) non-resonant", "fit_n14pg.txt", {1, 1, 14, 7}, {}, 15.194, false},
      // B = 4.2487 (36 * 12/13)^(1/3) = 13.660; the resonance of the reference's S-factor with
      // its strength omega gamma = 0.67E-6 MeV; a1 = -11.6045 * 0.4222 = -4.8994.
      {"12C(p,g) with a broad resonance",
       "fit_c12pg.txt",
       {1, 1, 12, 6},
       {{0.4222, 0.67E-6}},
       13.660,
       true},
  };
  for (const auto &c : cases) {
    const Table table = readTable(c.file);
    ASSERT_EQ(table.T9.size(), 51u) << c.what;
    const auto fit = FitReaclib({table.T9, table.columns[0], c.reaction, c.resonances});
    ASSERT_FALSE(fit.failure) << c.what << ": " << *fit.failure;
    ASSERT_FALSE(fit.sets.empty());
    ASSERT_LE(fit.sets.size(), 5u);

    double largest = 0, sumSquares = 0;
    for (std::size_t i = 0; i < table.T9.size(); ++i) {
      const double d = FittedRate(fit.sets, table.T9[i]) / table.columns[0][i] - 1;
      EXPECT_LE(std::fabs(d), 0.02) << c.what << " T9 = " << table.T9[i];
      largest = std::max(largest, std::fabs(d));
      sumSquares += d * d;
    }
    EXPECT_NEAR(fit.maxDeviation, largest, 1E-9) << c.what;
    EXPECT_NEAR(fit.rmsDeviation, std::sqrt(sumSquares / 51), 1E-9) << c.what;
    EXPECT_TRUE(fit.above5.empty()) << c.what;
    EXPECT_TRUE(fit.leftOut.empty()) << c.what;

    // The first set is the non-resonant one of the charged-particle reaction.
    const auto &nr = fit.sets[0];
    EXPECT_EQ(nr.kind, FittedSetKind::NonResonant);
    EXPECT_EQ(nr.a[1], 0.0);
    EXPECT_NEAR(nr.a[2], -c.B, 1E-3) << c.what;
    EXPECT_DOUBLE_EQ(nr.a[6], -2.0 / 3);
    int narrow = 0;
    for (const auto &s : fit.sets)
      if (s.kind == FittedSetKind::NarrowResonance) {
        ++narrow;
        EXPECT_NEAR(s.a[1], -4.8994, 1E-4);
        EXPECT_EQ(s.a[6], -1.5);
        for (int j = 2; j <= 5; ++j) EXPECT_EQ(s.a[j], 0.0);
      }
    EXPECT_EQ(narrow, c.narrowSet ? 1 : 0) << c.what;

    // Written to a file and read back, the sets still give the rate within 2 %.
    const auto sets = ToReaclibSets(fit, {"p", "x"}, {"y"}, "trva", 1.0);
    const auto back = ReadReaclib(WriteReaclib(sets).text);
    ASSERT_FALSE(back.failure);
    for (std::size_t k = 0; k < sets.size(); ++k)
      EXPECT_EQ(back.sets[k].flag, fit.sets[k].kind == FittedSetKind::NonResonant ? 'n' : 'r');
    for (std::size_t i = 0; i < table.T9.size(); ++i)
      EXPECT_NEAR(ReaclibRate(back.sets, table.T9[i]) / table.columns[0][i], 1.0, 0.02)
          << c.what << " read back, T9 = " << table.T9[i];
  }
}

// The written entry read from its columns alone (newer layout): per set a chapter line, a line of
// names, and two lines of coefficients in fields of 13 characters (a0-a3, then a4-a6).
std::vector<std::array<long double, 7>> readColumns(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<std::array<long double, 7>> sets;
  EXPECT_EQ(lines.size() % 4, 0u) << text;
  for (std::size_t i = 0; i + 3 < lines.size(); i += 4) {
    std::array<long double, 7> a{};
    for (std::size_t j = 0; j < 7; ++j) {
      const std::string &line = lines[i + 2 + j / 4];
      a[j] = std::strtold(line.substr(13 * (j % 4), 13).c_str(), nullptr);
    }
    sets.push_back(a);
  }
  return sets;
}

long double setRate(const std::array<long double, 7> &a, long double T9) {
  return std::exp(a[0] + a[1] / T9 + a[2] / std::cbrt(T9) + a[3] * std::cbrt(T9) + a[4] * T9 +
                  a[5] * std::pow(T9, 5.0L / 3) + a[6] * std::log(T9));
}

// Rates a narrow resonance makes hard to fit, over T9 = 0.01-10 with the rate from 0.001 to 0.009
// and from 11 to 20 given as the bound beyond the range:
// - p + 14N whose narrow resonance (E_r = 0.14 MeV, omega gamma = 1.5 micro-eV) crosses the
//   non-resonant rate near T9 = 0.1 and is twice it at 0.15, once with the resonance as a
//   candidate (a resonant calculation) and once without (the resonance inside an S-factor);
// - p + 22Ne with six narrow resonances from 71 to 589 keV, the first an upper limit.
// Each is written within its limit over the range and within a factor 2 of the rate from 11 to
// 20 and from 0.001 to 0.009; no written set is below 1E-6 of the entry at every temperature.
TEST(ReaclibFit, ResonantRatesWithinTheirLimitsAndBoundedBeyondTheRange) {
  const std::vector<FitResonance> ne22 = {{0.0710, 6.0E-16}, {0.1490, 1.5E-13},
                                          {0.1810, 2.2E-12}, {0.2480, 8.2E-12},
                                          {0.4580, 0.524E-6}, {0.5890, 0.30E-6}};
  struct Case {
    const char *what, *file;
    FitReaction reaction;
    std::vector<FitResonance> resonances;
    double limit;
  } cases[] = {
      {"p + 14N crossing, resonance given", "resonant_n14pg.txt", {1, 1, 14, 7},
       {{0.14, 1.5E-12}}, 0.05},
      {"p + 14N crossing, no resonance given", "resonant_n14pg.txt", {1, 1, 14, 7}, {}, 0.05},
      {"p + 22Ne, six resonances", "resonant_ne22pg.txt", {1, 1, 22, 10}, ne22, 0.03},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const Table table = readTable(c.file);
    ASSERT_EQ(table.T9.size(), 70u);
    ReaclibFitInput input;
    input.reaction = c.reaction;
    input.resonances = c.resonances;
    for (std::size_t i = 0; i < table.T9.size(); ++i) {
      const double T9 = table.T9[i], rate = table.columns[0][i];
      if (T9 >= 0.01 && T9 <= 10) {
        input.T9.push_back(T9);
        input.rate.push_back(rate);
      } else {
        input.beyond.push_back({T9, rate});
      }
    }
    ASSERT_EQ(input.T9.size(), 51u);
    const auto fit = FitReaclib(input);
    ASSERT_FALSE(fit.failure) << *fit.failure;
    EXPECT_LE(fit.sets.size(), std::size_t(kMostReaclibSets));
    const auto sets = readColumns(WriteReaclib(ToReaclibSets(fit, {"p", "x"}, {"y"})).text);
    ASSERT_EQ(sets.size(), fit.sets.size());

    std::vector<long double> largestShare(sets.size(), 0);
    double largest = 0;
    for (std::size_t i = 0; i < table.T9.size(); ++i) {
      const long double T9 = table.T9[i];
      const double rate = table.columns[0][i];
      long double sum = 0;
      for (const auto &a : sets) sum += setRate(a, T9);
      const double ratio = static_cast<double>(sum / rate);
      if (T9 >= 0.01 && T9 <= 10) {
        EXPECT_NEAR(ratio, 1, c.limit) << "T9 = " << table.T9[i];
        largest = std::max(largest, std::fabs(ratio - 1));
        for (std::size_t s = 0; s < sets.size(); ++s)
          largestShare[s] = std::max(largestShare[s], setRate(sets[s], T9) / sum);
      } else if (rate > 0) {
        EXPECT_LE(ratio, 2.0) << "T9 = " << table.T9[i];
        EXPECT_GE(ratio, 0.5) << "T9 = " << table.T9[i];
      }
    }
    EXPECT_NEAR(fit.maxDeviation, largest, 1E-5);
    for (std::size_t s = 0; s < sets.size(); ++s)
      EXPECT_GE(largestShare[s], 1E-6L) << "set " << s + 1;
    EXPECT_TRUE(fit.beyondChecked);
    EXPECT_LE(fit.beyondFactor, 2.0);
  }
}

TEST(ReaclibFit, ATailSwitchedOffIsReportedNotFollowed) {
  // Column 2: the 14N(p,g) rate plus a tail 0.25 (T9/0.3)^3 of it up to T9 = 0.3 and none above:
  // smooth below 0.3 and above 0.35, a drop of 20 % against the trend between them.
  const Table table = readTable("fit_n14pg.txt");
  const auto &smooth = table.columns[0];
  const auto &tailed = table.columns[1];
  const auto fit = FitReaclib({table.T9, tailed, {1, 1, 14, 7}, {}});
  ASSERT_FALSE(fit.failure) << *fit.failure;
  const auto nearTheDrop = [](double T9) { return T9 == 0.25 || T9 == 0.3; };
  for (std::size_t i = 0; i < table.T9.size(); ++i) {
    const double T9 = table.T9[i];
    const double d = FittedRate(fit.sets, T9) / tailed[i] - 1;
    if (!nearTheDrop(T9)) {
      // Where the computed rate is smooth the fit follows it, and above the drop it is the
      // rate without the tail: the fit has not bent towards the points at the drop.
      EXPECT_LE(std::fabs(d), 0.02) << "T9 = " << T9;
      if (T9 >= 0.35) {
        EXPECT_NEAR(FittedRate(fit.sets, T9) / smooth[i], 1.0, 0.02) << T9;
      }
    }
    bool reported = false;
    for (const auto &r : fit.above5)
      if (r.T9 == T9) {
        reported = true;
        EXPECT_TRUE(r.leftOut) << "T9 = " << T9;
        EXPECT_NEAR(r.deviation, d, 1E-9) << "T9 = " << T9;
      }
    EXPECT_EQ(reported, std::fabs(d) > 0.05) << "T9 = " << T9;
    if (reported) {
      EXPECT_TRUE(nearTheDrop(T9)) << "T9 = " << T9;
    }
  }
  // At the last temperature with the tail the fit is below the computed rate by more than 5 %,
  // and it says so with the temperature.
  EXPECT_EQ(fit.maxDeviationT9, 0.3);
  EXPECT_LT(FittedRate(fit.sets, 0.3) / tailed[27] - 1, -0.05);
  ASSERT_EQ(table.T9[27], 0.3);
  bool named = false;
  for (const auto &notice : fit.notices) named = named || notice.rfind("T9 = 0.3:", 0) == 0;
  EXPECT_TRUE(named);
}

TEST(ReaclibFit, NeutronCapturesTakeTheirWaveBehaviour) {
  // sigma v constant (s-wave, 1/v law) gives a6 = 0; sigma v ~ E gives a rate ~ T9, a6 = 1.
  struct Case {
    const char *what;
    double a0, a6;
  } cases[] = {{"s-wave", std::log(3.1E4), 0.0}, {"p-wave", std::log(5.0E3), 1.0}};
  std::vector<double> T9;
  for (double t = 0.01; t < 10.5; t *= 1.2) T9.push_back(t);
  for (const auto &c : cases) {
    std::vector<double> rate;
    for (const double t : T9) rate.push_back(std::exp(c.a0) * std::pow(t, c.a6));
    const auto fit = FitReaclib({T9, rate, {1.0087, 0, 12, 6}, {}});
    ASSERT_FALSE(fit.failure) << c.what;
    ASSERT_EQ(fit.sets.size(), 1u) << c.what;
    const auto &a = fit.sets[0].a;
    EXPECT_EQ(a[6], c.a6) << c.what;
    EXPECT_EQ(a[1], 0.0);
    EXPECT_EQ(a[2], 0.0);
    EXPECT_NEAR(a[0], c.a0, 1E-8) << c.what;
    for (int j = 3; j <= 5; ++j) EXPECT_NEAR(a[j], 0.0, 1E-8) << c.what;
    EXPECT_LT(fit.maxDeviation, 1E-8) << c.what;
  }
}

// A rate of one narrow resonance, 1.5394E11 mu^(-3/2) omega gamma T9^(-3/2) exp(-k E_r/T9) with
// k = 1/k_B in T9 per MeV, is its narrow set exactly when the fit takes the k the rate was made
// with: a1 = -k E_r, and the other sets add nothing. With the physical 11.6045 against a rate made
// with 11.6049 the narrow set alone is off by exp(0.0004 E_r/T9) - 1 = 1.7 % at T9 = 0.01, and
// the fit must lean on other sets.
TEST(ReaclibFit, ANarrowRateIsItsNarrowSetWithTheRatesBoltzmannConstant) {
  const double mu = 1.0 * 12 / 13, Er = 0.4224, strength = 6.7E-7;
  std::vector<double> T9;
  for (double t = 0.01; t < 10.5; t *= 1.15) T9.push_back(t);
  struct Case {
    double rateK;               // the 1/k_B the rate was computed with
    std::optional<double> fitK; // given to the fit; none: the fit's default
    double a1;                  // -k E_r by hand
    bool exact;
  } cases[] = {
      {11.6049, 11.6049, -4.90190976, true},
      {11.6045, std::nullopt, -4.9017408, true},
      {11.6049, std::nullopt, -4.9017408, false},
  };
  for (const auto &c : cases) {
    std::vector<double> rate;
    for (const double t : T9)
      rate.push_back(1.5394E11 * std::pow(mu, -1.5) * strength * std::pow(t, -1.5) *
                     std::exp(-c.rateK * Er / t));
    ReaclibFitInput input{T9, rate, {1, 1, 12, 6}, {{Er, strength}}};
    if (c.fitK) input.inverseBoltzmann = *c.fitK;
    const auto fit = FitReaclib(input);
    const std::string what = "rate k = " + std::to_string(c.rateK);
    ASSERT_FALSE(fit.failure) << what;
    const FittedSet *narrow = nullptr;
    std::vector<FittedSet> others;
    for (const auto &s : fit.sets) {
      if (s.kind == FittedSetKind::NarrowResonance)
        narrow = &s;
      else
        others.push_back(s);
    }
    ASSERT_NE(narrow, nullptr) << what;
    EXPECT_NEAR(narrow->a[1], c.a1, 1E-9) << what;
    EXPECT_EQ(narrow->a[6], -1.5);
    double alone = 0; // the narrow set by itself against the rate
    for (std::size_t i = 0; i < T9.size(); ++i)
      alone = std::max(alone, std::fabs(FittedRate({*narrow}, T9[i]) / rate[i] - 1));
    if (c.exact) {
      EXPECT_LT(alone, 1E-6) << what;
      EXPECT_LT(fit.maxDeviation, 1E-6) << what;
    } else {
      EXPECT_GT(alone, 1E-3) << what;
    }
  }
  EXPECT_TRUE(
      FitReaclib({T9, std::vector<double>(T9.size(), 1.0), {1, 1, 12, 6}, {}, 5, 0.0}).failure)
      << "a Boltzmann constant of 0 is refused";
}

TEST(ReaclibFit, RefusesWhatCannotBeFitted) {
  const std::vector<double> T9 = {0.1, 0.2, 0.5, 1, 2};
  struct Case {
    const char *what;
    ReaclibFitInput input;
  } cases[] = {
      {"counts differ", {T9, {1, 2, 3}, {1, 1, 12, 6}, {}}},
      {"three positive rates", {T9, {1, 0, 3, -1, 5}, {1, 1, 12, 6}, {}}},
      {"T9 = 0", {{0, 0.2, 0.5, 1, 2}, {1, 2, 3, 4, 5}, {1, 1, 12, 6}, {}}},
      {"no mass", {T9, {1, 2, 3, 4, 5}, {0, 1, 12, 6}, {}}},
  };
  for (const auto &c : cases) {
    const auto fit = FitReaclib(c.input);
    EXPECT_TRUE(fit.failure) << c.what;
    EXPECT_TRUE(fit.sets.empty()) << c.what;
  }
  // A rate that underflowed to 0 at one temperature is left out with a notice.
  const auto fit = FitReaclib({T9, {1E-10, 0, 1E-5, 1E-3, 1E-1}, {1, 1, 12, 6}, {}});
  ASSERT_FALSE(fit.failure);
  EXPECT_EQ(fit.T9.size(), 4u);
  ASSERT_FALSE(fit.notices.empty());
  EXPECT_EQ(fit.notices[0].rfind("T9 = 0.2", 0), 0u) << fit.notices[0];
}

} // namespace
} // namespace tarvena::reaclib
