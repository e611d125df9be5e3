// Monte Carlo rate uncertainties: the rate of a model's central inputs against the rate window's
// own calculation (consistency), a broad resonance against the Breit-Wigner integral, the summary
// of a set of rates against numpy/scipy (tests/data/uncertainty/summary_reference.py), the
// sampled summaries against closed forms of the lognormal, normal and Porter-Thomas laws
// (tests/data/uncertainty/closed_forms.py), and the independence of the numbers from the number
// of threads.
#include "rate/uncertainty.h"

#include "rate/rate_adapter.h"
#include "reaction/compilations.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

namespace tarvena {
namespace {

// p + 12C: A1 = 1, Z1 = 1, A2 = 12, Z2 = 6, I1 = 1/2 (entered doubled), I2 = 0.
ReactionQuantities C12pg() {
  return ReactionConstants(1, 12, 1, 6, 1, 0, PhysicalConstants{});
}

const std::map<std::string, double> &ClosedForms() {
  static const std::map<std::string, double> table = [] {
    std::map<std::string, double> t;
    std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/uncertainty/closed_forms.txt");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string key;
      double value = 0;
      fields >> key >> value;
      t[key] = value;
    }
    return t;
  }();
  return table;
}

double Closed(const std::string &key) {
  const auto &t = ClosedForms();
  const auto it = t.find(key);
  EXPECT_NE(it, t.end()) << "no closed form " << key;
  return it == t.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
}

std::string Exact(double x) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", x);
  return text;
}

UncertainResonance Resonance(int l, double J, double Er, double Gp, double Gg, double Gtot,
                             double a, double Ef, double lambda) {
  UncertainResonance r;
  r.l = l;
  r.J = J;
  r.Er = Er;
  r.Gp = Gp;
  r.Gg = Gg;
  r.Gtot = Gtot;
  r.radius = a;
  r.Ef = Ef;
  r.multipole = lambda;
  return r;
}

// A strength omega gamma entered directly (Gp = -omega gamma): the narrow term only.
UncertainResonance Strength(double Er, double strength, double relativeSd) {
  UncertainResonance r = Resonance(0, 1, Er, -strength, 0, 0, 0, 0, 1);
  r.dGp = {relativeSd, true};
  return r;
}

double RelativeDifference(double a, double b) {
  return std::abs(a - b) / std::abs(b);
}

// ---------------------------------------------------------------------------------------------
// The central inputs give the rate window's rate.

TEST(RateModel, CentralInputsGiveTheRateWindowsResonantRate) {
  // Narrow resonances with tails at low temperature, a subthreshold state, a strength entered as
  // -Gp, a d-wave resonance, an E2 transition: every branch of the resonant method. For 12C + 12C
  // (identical nuclei) omega carries (1 + delta_12) = 2 in the window and in the model alike.
  struct Case {
    const char *name;
    std::array<std::string, 6> reaction;
    std::vector<UncertainResonance> resonances;
  };
  const std::vector<Case> cases = {
      {"p + 12C",
       {"1", "1", "12", "6", "1", "0"},
       {Resonance(0, 1, 0.457, 0.0395, 6.7E-7, 0.0395, 4.5, -1.944, 1),
        Resonance(1, 3, 1.558, 0.050, 5E-7, 0.05, 4.5, -1.944, 1),
        Resonance(0, 1, -0.2, 0.1, 1E-6, 0.1, 4.5, -1.944, 1),
        Resonance(2, 5, 1.2, -2E-6, 0, 0, 0, 0, 0),
        Resonance(2, 5, 0.9, 1E-4, 2E-6, 0.0002, 5.0, -1.5, 2)}},
      {"12C + 12C",
       {"12", "6", "12", "6", "0", "0"},
       {Resonance(0, 0, 2.14, 2E-5, 1E-6, 5E-5, 6.0, -11.0, 2),
        Resonance(2, 2, 3.1, 1E-4, 3E-6, 2E-4, 6.0, -11.0, 2),
        Resonance(4, 4, 4.0, -3E-8, 0, 0, 0, 0, 0)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RateRequest request;
    request.reaction = c.reaction;
    // 12C + 12C on T9 = 0.5 ... 3 (below, exp(3 E0/kT) of its barrier overflows).
    const bool carbon = c.reaction[0] == "12";
    if (carbon) {
      request.standardGrid = false;
      request.gridCount = "26";
      request.gridStart = "0.5";
      request.gridStep = "0.1";
    }
    for (const auto &r : c.resonances) {
      request.resonanceRows.push_back({std::to_string(r.l), Exact(r.J), Exact(r.Er), Exact(r.Gp),
                                       Exact(r.Gg), Exact(r.Gtot), Exact(r.radius), Exact(r.Ef),
                                       Exact(r.multipole)});
      request.resonanceSelected.push_back(true);
    }
    const RateResult window = ComputeRate(RateMethod::Resonant, request, FitRegistry{},
                                          CompilationLists{}, PhysicalConstants{});
    ASSERT_FALSE(window.fault) << window.failure->detail;
    RateModel model;
    const auto &x = c.reaction;
    model.reaction = ReactionConstants(std::stod(x[0]), std::stod(x[2]), std::stod(x[1]),
                                       std::stod(x[3]), std::stod(x[4]), std::stod(x[5]),
                                       PhysicalConstants{});
    model.resonances = c.resonances;
    std::vector<double> T9(T9Grid().begin(), T9Grid().end());
    if (carbon) {
      T9.clear();
      for (int i = 0; i < 26; ++i) T9.push_back(0.5 + i * 0.1);
    }
    const RateModelRates rates = EvaluateRateModel(model, T9);
    ASSERT_FALSE(rates.failure) << rates.failure->detail;
    int compared = 0;
    for (const CellText &cell : window.cells) {
      if (cell.column != window.rateColumn || cell.row < 2) continue;
      const double rate = rates.terms[static_cast<std::size_t>(cell.row - 2)].total;
      EXPECT_LE(RelativeDifference(rate, cell.value), 1E-13) << "T9 = " << T9[cell.row - 2];
      ++compared;
    }
    EXPECT_EQ(compared, static_cast<int>(T9.size()));
  }
}

TEST(RateModel, CentralInputsGiveTheRateWindowsNonResonantRate) {
  for (const bool logS : {false, true}) {
    SCOPED_TRACE(logS ? "fit of ln S" : "fit of S");
    SFactorFit fit;
    fit.coef = logS ? std::vector<double>{std::log(1.5E-3), 0.8, -0.3}
                    : std::vector<double>{1.5E-3, 2.1E-3, -4E-4};
    fit.logS = logS;
    fit.order = 3;
    FitRegistry fits;
    ASSERT_EQ(fits.add(fit), 1);
    RateRequest request;
    request.reaction = {"1", "1", "12", "6", "1", "0"};
    request.fitIndex = 1;
    const RateResult window = ComputeRate(RateMethod::NonResonant, request, fits,
                                          CompilationLists{}, PhysicalConstants{});
    ASSERT_FALSE(window.fault);
    RateModel model;
    model.reaction = C12pg();
    model.sfactor = UncertainSFactor{fit.coef, logS, {}, 0};
    const std::vector<double> T9(T9Grid().begin(), T9Grid().end());
    const RateModelRates rates = EvaluateRateModel(model, T9);
    ASSERT_FALSE(rates.failure);
    for (const CellText &cell : window.cells) {
      if (cell.column != window.rateColumn || cell.row < 2) continue;
      EXPECT_LE(RelativeDifference(rates.terms[cell.row - 2].total, cell.value), 1E-13);
    }
  }
}

// The sampler's tabulated evaluation (Gamow factors and moments of the non-resonant window,
// penetration factors at the Gamow peak) gives each sample the rate of the model built from that
// sample's inputs. The penetration tables of integrated resonances are laid out around the central
// energy for the sampler and around the drawn one for the model of the sample; their
// interpolations differ by some 1E-10.
TEST(RateModel, EachSampleIsTheRateOfItsDrawnInputs) {
  RateModel model;
  model.reaction = C12pg();
  for (const bool logS : {false, true}) {
    const std::vector<double> coef =
        logS ? std::vector<double>{std::log(1.5E-3), 0.8} : std::vector<double>{1.5E-3, 2.1E-3};
    model.sfactor = UncertainSFactor{coef, logS, {1E-8, 2E-9, 2E-9, 4E-8}, 0.1};
    if (logS) model.sfactor->covariance = {0.01, 0.001, 0.001, 0.02};
    model.resonances = {Resonance(0, 1, 0.457, 0.0395, 6.7E-7, 0.0395, 4.5, -1.944, 1),
                        Resonance(0, 1, -0.2, 0.1, 1E-6, 0.1, 4.5, -1.944, 1),
                        Strength(1.2, 2E-6, 0.3)};
    model.resonances[0].dEr = 0.01;
    model.resonances[0].dGp = {0.1, true};
    model.resonances[0].dGg = {1E-7, false};
    model.resonances[1].dEr = 0.05;
    const std::vector<double> T9 = {0.02, 0.1, 0.5, 2, 8};
    UncertaintySettings settings;
    settings.samples = 40;
    settings.keepSamples = true;
    const UncertaintyResult result = SampleRateUncertainty(model, T9, settings);
    ASSERT_FALSE(result.failure) << result.failure->detail;
    for (int s = 0; s < settings.samples; ++s) {
      const auto inputs = DrawSample(model, settings.seed, static_cast<std::uint64_t>(s));
      ASSERT_TRUE(inputs);
      const RateModelRates direct = EvaluateRateModel(SampledModel(model, *inputs), T9);
      ASSERT_FALSE(direct.failure);
      for (std::size_t i = 0; i < T9.size(); ++i)
        EXPECT_LE(RelativeDifference(result.sampledRates[i][s], direct.terms[i].total), 1E-9)
            << "sample " << s << ", T9 = " << T9[i] << (logS ? ", ln S" : "");
    }
  }
}

// A broad resonance integrated numerically against the textbook Breit-Wigner integral with
// energy-dependent widths (mpmath, closed_forms.py).
TEST(RateModel, BroadResonanceAgreesWithTheBreitWignerIntegral) {
  RateModel model;
  model.reaction = C12pg();
  UncertainResonance r = Resonance(0, 1, 0.5, 0.03, 1E-6, 0.03 + 1E-6, 4.1, -1.944, 1);
  r.treatment = ResonanceTreatment::Broad;
  model.resonances = {r};
  const std::vector<std::pair<double, std::string>> cases = {
      {0.1, "broad_0.1"}, {0.3, "broad_0.3"}, {1, "broad_1"}, {3, "broad_3"}};
  std::vector<double> T9;
  for (const auto &c : cases) T9.push_back(c.first);
  const RateModelRates rates = EvaluateRateModel(model, T9);
  ASSERT_FALSE(rates.failure) << rates.failure->detail;
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_LE(RelativeDifference(rates.terms[i].total, Closed(cases[i].second)), 1E-5)
        << cases[i].second;
}

// ---------------------------------------------------------------------------------------------
// The summary of a set of rates against numpy and scipy (summary_reference.py).

TEST(RateSummary, QuantilesLognormalParametersAndAndersonDarling) {
  std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/uncertainty/summary_reference.txt");
  std::vector<double> rates;
  std::map<std::string, double> expected;
  std::string key;
  double value = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream(line) >> key >> value;
    if (key == "rate") {
      rates.push_back(value);
    } else {
      expected[key] = value;
    }
  }
  ASSERT_EQ(rates.size(), 25u);
  const TemperatureUncertainty row = SummariseRates(rates);
  EXPECT_LE(RelativeDifference(row.low, expected["low"]), 1E-13);
  EXPECT_LE(RelativeDifference(row.median, expected["median"]), 1E-13);
  EXPECT_LE(RelativeDifference(row.high, expected["high"]), 1E-13);
  EXPECT_LE(RelativeDifference(row.mu, expected["mu"]), 1E-13);
  EXPECT_LE(RelativeDifference(row.sigma, expected["sigma"]), 1E-12);
  EXPECT_LE(RelativeDifference(row.factorUncertainty, std::exp(expected["sigma"])), 1E-12);
  // scipy gives A^2; the summary carries A*^2 = A^2 (1 + 0.75/n + 2.25/n^2).
  const double n = 25;
  EXPECT_LE(
      RelativeDifference(row.andersonDarling, expected["A2"] * (1 + 0.75 / n + 2.25 / (n * n))),
      1E-10);
  EXPECT_TRUE(row.poorLognormal);
}

// ---------------------------------------------------------------------------------------------
// Sampled summaries against closed forms (seed fixed, 10 000 samples).

TEST(RateUncertainty, LognormalStrengthGivesTheLognormalPercentiles) {
  // Rate proportional to a strength of f.u. 1.2: ln rate is normal with sigma = ln 1.2 and
  // mu = ln(central) - sigma^2/2, so low, median, high = e^(mu -+ sigma), e^mu.
  RateModel model;
  model.reaction = C12pg();
  model.resonances = {Strength(0.4, 1E-6, Closed("relative_sd_fu_1.2"))};
  const std::vector<std::pair<double, std::string>> cases = {
      {0.1, "narrow_0.4_0.1"}, {0.3, "narrow_0.4_0.3"}, {1, "narrow_0.4_1"}};
  std::vector<double> T9;
  for (const auto &c : cases) T9.push_back(c.first);
  const UncertaintyResult result = SampleRateUncertainty(model, T9);
  ASSERT_FALSE(result.failure);
  ASSERT_EQ(result.rows.size(), cases.size());
  const double sigma = std::log(1.2);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].second);
    const TemperatureUncertainty &row = result.rows[i];
    const double mu = std::log(Closed(cases[i].second)) - 0.5 * sigma * sigma;
    EXPECT_LE(RelativeDifference(row.low, std::exp(mu - sigma)), 0.015);
    EXPECT_LE(RelativeDifference(row.median, std::exp(mu)), 0.015);
    EXPECT_LE(RelativeDifference(row.high, std::exp(mu + sigma)), 0.015);
    EXPECT_LE(RelativeDifference(row.factorUncertainty, 1.2), 0.02);
    EXPECT_LT(row.andersonDarling, 1.0);
    EXPECT_FALSE(row.poorLognormal);
    EXPECT_DOUBLE_EQ(row.shareResonance[0], 1.0);
  }
}

TEST(RateUncertainty, EnergySpreadFarFromTheGamowPeakKeepsTheMedian) {
  // exp(-Er/kT) is monotonic in Er, so the median rate is the rate at the median (central)
  // energy; the spread K dEr / T9 is 0.23 at T9 = 0.2 and 0.09 at T9 = 0.5.
  RateModel model;
  model.reaction = C12pg();
  UncertainResonance r = Strength(1.0, 1E-6, 0.0);
  r.dEr = 0.004;
  model.resonances = {r};
  const UncertaintyResult result = SampleRateUncertainty(model, {0.2, 0.5});
  ASSERT_FALSE(result.failure);
  EXPECT_LE(RelativeDifference(result.rows[0].median, Closed("narrow_1.0_0.2")), 0.01);
  EXPECT_LE(RelativeDifference(result.rows[1].median, Closed("narrow_1.0_0.5")), 0.01);
  // and ln rate is normal with sigma = K dEr / T9.
  EXPECT_LE(RelativeDifference(result.rows[0].sigma, 11.6049 * 0.004 / 0.2), 0.03);
}

TEST(RateUncertainty, DrawnCoefficientsHaveTheFitsCovariance) {
  // A full 3 x 3 covariance (correlations 0.6, -0.3, 0.2) and a 10 % normalisation. For 10 000
  // draws the sample covariance scatters by about sqrt(2/n) = 1.4 % of sqrt(C_ii C_jj), the
  // means by 1 % of the standard deviations; both are checked to 4 %.
  const std::vector<double> sd = {1E-4, 2E-3, 5E-3};
  const std::vector<double> rho = {1, 0.6, -0.3, 0.6, 1, 0.2, -0.3, 0.2, 1};
  std::vector<double> C(9);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) C[i * 3 + j] = rho[i * 3 + j] * sd[i] * sd[j];
  RateModel model;
  model.reaction = C12pg();
  model.sfactor = UncertainSFactor{{1.5E-3, 2.1E-3, -4E-3}, false, C, 0.1};
  const int n = 10000;
  std::vector<double> mean(3, 0.0), products(9, 0.0);
  double norm = 0, norm2 = 0;
  for (int s = 0; s < n; ++s) {
    const auto inputs = DrawSample(model, 11, static_cast<std::uint64_t>(s));
    ASSERT_TRUE(inputs);
    for (int i = 0; i < 3; ++i) {
      const double di = inputs->coef[i] - model.sfactor->coef[i];
      mean[i] += di / n;
      for (int j = 0; j < 3; ++j)
        products[i * 3 + j] += di * (inputs->coef[j] - model.sfactor->coef[j]) / n;
    }
    norm += inputs->normalisation / n;
    norm2 += inputs->normalisation * inputs->normalisation / n;
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(mean[i], 0.0, 0.04 * sd[i]) << i;
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(products[i * 3 + j], C[i * 3 + j], 0.04 * sd[i] * sd[j]) << i << "," << j;
  }
  // The normalisation factor: mean 1, standard deviation 0.1.
  EXPECT_NEAR(norm, 1.0, 0.004);
  EXPECT_NEAR(std::sqrt(norm2 - norm * norm), 0.1, 0.004);
}

TEST(RateUncertainty, PorterThomasWidthsStayBelowTheLimit) {
  // Medians of mean * z^2 (z standard normal) without a cut and cut at |z| <= b, i.e. at
  // mean * b^2; b < 1 and b > 1 take different drawing methods. The share of draws below the
  // closed-form median is binomial: 0.5 +- 0.005 for 10 000 draws, checked to 3 standard
  // deviations. The median itself scatters by 2.3 % (one standard deviation) for the uncut law
  // (density 0.471 at the median 0.455), so its 2 % check holds for this seed, not for every one;
  // the cut medians scatter by about 2 % (b = 0.5: z is nearly uniform on [0, b], sd of its
  // median b / (2 sqrt(n)), doubled for z^2) and are checked to 3 standard deviations.
  const double mean = 0.0045;
  struct Case {
    double limit;
    std::string key;
    double medianTolerance;
  };
  const std::vector<Case> cases = {{std::numeric_limits<double>::infinity(), "chi2_1_median", 0.02},
                                   {0.25 * mean, "chi2_1_median_cut_0.5", 0.06},
                                   {4.0 * mean, "chi2_1_median_cut_2", 0.06}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    std::vector<double> widths;
    for (std::uint64_t s = 0; s < 10000; ++s) {
      SampleStream stream(20100401, s);
      widths.push_back(SamplePorterThomas(stream, mean, c.limit));
    }
    const double median = Closed(c.key) * mean;
    int below = 0;
    for (const double w : widths) {
      ASSERT_LE(w, c.limit);
      below += w < median;
    }
    EXPECT_NEAR(below / 10000.0, 0.5, 0.015);
    std::nth_element(widths.begin(), widths.begin() + 5000, widths.end());
    EXPECT_LE(RelativeDifference(widths[5000], median), c.medianTolerance);
  }
}

TEST(RateUncertainty, UpperLimitResonanceNeverExceedsItsLimit) {
  RateModel model;
  model.reaction = C12pg();
  UncertainResonance r = Resonance(1, 3, 0.3, 1E-9, 1E-6, 1E-6, 4.5, -1.944, 1);
  r.gpUpperLimit = true;
  model.resonances = {r};
  int belowHalf = 0;
  for (std::uint64_t s = 0; s < 2000; ++s) {
    const auto inputs = DrawSample(model, 7, s);
    ASSERT_TRUE(inputs);
    ASSERT_LE(inputs->resonances[0].Gp, 1E-9 * (1 + 1E-12));
    ASSERT_GT(inputs->resonances[0].Gp, 0.0);
    if (inputs->resonances[0].Gp < 0.5E-9) ++belowHalf;
  }
  // The limit is far below the mean reduced width, so the cut law is nearly uniform in z:
  // P(z^2 < limit/2) = 1/sqrt(2) up to exp(-z^2/2) ~ 1.
  EXPECT_NEAR(belowHalf / 2000.0, std::sqrt(0.5), 0.03);
}

TEST(RateUncertainty, BimodalSamplesAreFlagged) {
  // A resonance known to 1 % and a second one whose strength spans four decades (f.u. 10) with
  // the same median: half of the samples pile up at the first resonance's rate, the others
  // spread far above it. ln rate is nothing like a normal law.
  RateModel model;
  model.reaction = C12pg();
  const double s = std::sqrt(std::exp(std::log(10.0) * std::log(10.0)) - 1.0);
  model.resonances = {Strength(0.4, 1E-6, 0.01),
                      Strength(0.4, 1E-6 * std::exp(0.5 * std::log(10.0) * std::log(10.0)), s)};
  const UncertaintyResult result = SampleRateUncertainty(model, {0.3});
  ASSERT_FALSE(result.failure);
  EXPECT_GT(result.rows[0].andersonDarling, 30.0);
  EXPECT_TRUE(result.rows[0].poorLognormal);
}

TEST(RateUncertainty, SameSeedSameNumbersOnAnyNumberOfThreads) {
  RateModel model;
  model.reaction = C12pg();
  model.sfactor = UncertainSFactor{{1.5E-3, 2.1E-3}, false, {1E-8, 2E-9, 2E-9, 4E-8}, 0.1};
  model.resonances = {Resonance(0, 1, 0.457, 0.0395, 6.7E-7, 0.0395, 4.5, -1.944, 1),
                      Resonance(1, 3, 0.3, 1E-9, 1E-6, 1E-6, 4.5, -1.944, 1)};
  UncertainResonance broad = Resonance(0, 1, 0.5, 0.03, 1E-6, 0.03 + 1E-6, 4.1, -1.944, 1);
  broad.treatment = ResonanceTreatment::Broad;
  broad.dEr = 0.005;
  broad.dGp = {0.2, true};
  model.resonances.push_back(broad);
  model.resonances[0].dEr = 0.001;
  model.resonances[0].dGg = {0.1, true};
  model.resonances[1].gpUpperLimit = true;
  const std::vector<double> T9 = {0.05, 0.2, 1};
  UncertaintySettings settings;
  settings.samples = 2000;
  settings.keepSamples = true;
  settings.threads = 1;
  const UncertaintyResult one = SampleRateUncertainty(model, T9, settings);
  settings.threads = 2;
  const UncertaintyResult two = SampleRateUncertainty(model, T9, settings);
  ASSERT_FALSE(one.failure);
  ASSERT_FALSE(two.failure);
  EXPECT_EQ(one.sampledRates, two.sampledRates);
  for (std::size_t i = 0; i < T9.size(); ++i) {
    const TemperatureUncertainty &a = one.rows[i], &b = two.rows[i];
    EXPECT_EQ(a.low, b.low);
    EXPECT_EQ(a.median, b.median);
    EXPECT_EQ(a.high, b.high);
    EXPECT_EQ(a.mu, b.mu);
    EXPECT_EQ(a.sigma, b.sigma);
    EXPECT_EQ(a.andersonDarling, b.andersonDarling);
    EXPECT_EQ(a.shareNonResonant, b.shareNonResonant);
    EXPECT_EQ(a.shareResonance, b.shareResonance);
  }
  // A different seed gives different numbers.
  settings.seed += 1;
  EXPECT_NE(SampleRateUncertainty(model, T9, settings).rows[1].median, one.rows[1].median);
}

// Beyond the samples it keeps, the sampler reads the quantiles from a histogram of ln rate: they
// agree with the quantiles of all the samples sorted (the same run keeping every sample) to 1E-3
// (the bins give 1E-4), mu and sigma to 1E-9, on any number of threads. Two resonances known by
// their strengths (f.u. 1.3 and 2) at a temperature where both count.
TEST(RateUncertainty, QuantilesOfManySamplesInBoundedMemory) {
  RateModel model;
  model.reaction = C12pg();
  model.resonances = {Strength(0.2, 1E-9, 0.27), Strength(0.25, 1E-8, 1.3)};
  const std::vector<double> T9 = {0.1, 0.3};
  UncertaintySettings settings;
  settings.samples = 60000;
  settings.keepSamples = true;
  const UncertaintyResult exact = SampleRateUncertainty(model, T9, settings);
  settings.keepSamples = false;
  settings.threads = 1;
  const UncertaintyResult one = SampleRateUncertainty(model, T9, settings);
  settings.threads = 2;
  const UncertaintyResult two = SampleRateUncertainty(model, T9, settings);
  ASSERT_FALSE(exact.failure);
  ASSERT_FALSE(one.failure);
  ASSERT_TRUE(one.sampledRates.empty());
  for (std::size_t i = 0; i < T9.size(); ++i) {
    const TemperatureUncertainty &e = exact.rows[i], &h = one.rows[i];
    EXPECT_LE(RelativeDifference(h.low, e.low), 1E-3) << T9[i];
    EXPECT_LE(RelativeDifference(h.median, e.median), 1E-3) << T9[i];
    EXPECT_LE(RelativeDifference(h.high, e.high), 1E-3) << T9[i];
    EXPECT_NEAR(h.mu, e.mu, 1E-9 * std::fabs(e.mu));
    EXPECT_NEAR(h.sigma, e.sigma, 1E-9 * e.sigma);
    EXPECT_EQ(h.low, two.rows[i].low);
    EXPECT_EQ(h.median, two.rows[i].median);
    EXPECT_EQ(h.high, two.rows[i].high);
    EXPECT_EQ(h.mu, two.rows[i].mu);
    EXPECT_EQ(h.sigma, two.rows[i].sigma);
  }
}

// A^2 is taken on the first 5000 samples: a sum of two lognormal terms (relative spreads 0.5, one
// ten times the other), close to a lognormal law (A^2 of 5000 samples below 1), keeps that A^2 at
// 60000 samples, where the A^2 of all of them would flag it (numpy/scipy give 0.4 and 6 for such
// sums).
TEST(RateUncertainty, AndersonDarlingDoesNotGrowWithTheSamples) {
  RateModel model;
  model.reaction = C12pg();
  model.resonances = {Strength(0.2, 1E-9, 0.5), Strength(0.2, 1E-8, 0.5)};
  const std::vector<double> T9 = {0.2};
  UncertaintySettings settings;
  settings.samples = 60000;
  settings.keepSamples = true;
  const UncertaintyResult run = SampleRateUncertainty(model, T9, settings);
  ASSERT_FALSE(run.failure);
  std::vector<double> all = run.sampledRates[0];
  std::vector<double> first(all.begin(), all.begin() + 5000);
  const double subset = SummariseRates(first).andersonDarling;
  const double everything = SummariseRates(all).andersonDarling;
  EXPECT_EQ(run.rows[0].andersonDarling, subset);
  EXPECT_LT(subset, 1.0);
  EXPECT_GT(everything, 1.0);
  EXPECT_FALSE(run.rows[0].poorLognormal);
}

TEST(RateUncertainty, SharesFollowTheTerms) {
  // Two narrow resonances known exactly: every sample has the central terms, whose ratio is
  // (omega gamma_2 / omega gamma_1) exp(-(E2 - E1)/kT).
  RateModel model;
  model.reaction = C12pg();
  model.resonances = {Strength(0.4, 1E-6, 0.0), Strength(0.5, 1E-5, 0.0)};
  const std::vector<double> T9 = {0.3, 1.0};
  UncertaintyResult result = SampleRateUncertainty(model, T9);
  ASSERT_FALSE(result.failure);
  for (std::size_t i = 0; i < T9.size(); ++i) {
    const double ratio = 10.0 * std::exp(-0.1 * 11.6049 / T9[i]);
    const TemperatureUncertainty &row = result.rows[i];
    EXPECT_NEAR(row.shareResonance[0], 1.0 / (1.0 + ratio), 1E-12);
    EXPECT_NEAR(row.shareResonance[1], ratio / (1.0 + ratio), 1E-12);
    EXPECT_EQ(row.shareNonResonant, 0.0);
    EXPECT_EQ(row.sigma, 0.0);
    EXPECT_EQ(row.factorUncertainty, 1.0);
    EXPECT_EQ(row.median, row.central);
  }
  // With spreads and a non-resonant part the shares still add up to 1, and the table's columns
  // carry them after the summary.
  model.resonances[0].dEr = 0.01;
  model.resonances[1].dGp = {0.5, true};
  model.sfactor = UncertainSFactor{{1E-3}, false, {1E-8}, 0.1};
  result = SampleRateUncertainty(model, T9);
  ASSERT_FALSE(result.failure);
  ASSERT_EQ(UncertaintyColumnNames(2).size(), 12u);
  for (const TemperatureUncertainty &row : result.rows) {
    EXPECT_NEAR(row.shareNonResonant + row.shareResonance[0] + row.shareResonance[1], 1.0, 1E-12);
    const std::vector<double> values = UncertaintyColumnValues(row);
    ASSERT_EQ(values.size(), 12u);
    EXPECT_EQ(values[3], row.median);
    EXPECT_EQ(values[11], row.shareResonance[1]);
  }
}

// The normalisation spread of a fit to several data sets is the mean of the sets' values weighted
// by their weights in the fit (hand calculations); sets without weight do not count.
TEST(RateUncertainty, FitNormalisationIsTheWeightedMeanOfItsSets) {
  struct Case {
    const char *what;
    std::vector<DataSetNormalisation> sets;
    double expected;
  } cases[] = {
      {"one set keeps its value", {{250, 0.08}}, 0.08},
      {"weights 1 and 3: (0.1 + 3 x 0.02)/4", {{1, 0.1}, {3, 0.02}}, 0.04},
      {"a set without a value pulls it down", {{2, 0.1}, {2, 0}}, 0.05},
      {"a set without weight is left out", {{0, 0.5}, {1E8, 0.03}}, 0.03},
      {"no set", {}, 0},
      {"no weight at all", {{0, 0.1}}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(FitNormalisation(c.sets), c.expected, 1E-15);
  }
}

TEST(RateUncertainty, RefusesInputsItCannotSample) {
  const std::vector<std::pair<UncertainResonance, std::string>> cases = {
      {[] {
         UncertainResonance r = Resonance(0, 1, 0.3, 1E-9, 1E-6, 1E-6, 0, 0, 1);
         r.gpUpperLimit = true;
         return r;
       }(),
       "Resonance 1: an upper limit of Gp needs a channel radius a > 0"},
      {[] {
         UncertainResonance r = Resonance(0, 1, 0.5, -1E-6, 0, 0, 4.1, 0, 1);
         r.treatment = ResonanceTreatment::Broad;
         return r;
       }(),
       "Resonance 1: a broad resonance needs Gp >= 0 and a channel radius a > 0"},
  };
  for (const auto &[resonance, message] : cases) {
    RateModel model;
    model.reaction = C12pg();
    model.resonances = {resonance};
    const UncertaintyResult result = SampleRateUncertainty(model, {0.1});
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->detail, message);
    EXPECT_TRUE(result.rows.empty());
  }
  RateModel model;
  model.reaction = C12pg();
  model.sfactor = UncertainSFactor{{1E-3, 1E-3}, false, {1E-8, 0, 0, -1E-8}, 0};
  EXPECT_TRUE(SampleRateUncertainty(model, {0.1}).failure);
}

TEST(RateUncertainty, RunContextReportsProgressAndStops) {
  RateModel model;
  model.reaction = C12pg();
  model.resonances = {Strength(0.4, 1E-6, 0.2)};
  std::vector<std::pair<int, int>> reports;
  RunContext progress;
  progress.progress = [&reports](int done, int total) { reports.emplace_back(done, total); };
  ASSERT_FALSE(SampleRateUncertainty(model, {0.1}, {}, &progress).failure);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), std::make_pair(10000, 10000));
  for (std::size_t i = 1; i < reports.size(); ++i)
    EXPECT_LE(reports[i - 1].first, reports[i].first);

  std::atomic<bool> cancel{true};
  RunContext stopped;
  stopped.cancel = &cancel;
  const UncertaintyResult result = SampleRateUncertainty(model, {0.1}, {}, &stopped);
  EXPECT_TRUE(result.cancelled);
  EXPECT_TRUE(result.rows.empty());
}

} // namespace
} // namespace tarvena
