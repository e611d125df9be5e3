// The total rate: the non-resonant rate of the chosen S-factor curve plus every resonance. Its
// central value against the separate methods' rates, its columns, and its sampled uncertainty
// against an independent numpy Monte Carlo of the same model
// (tests/data/uncertainty/total_rate_reference.py).
#include "rate/rate_adapter.h"
#include "rate/rate_engine.h"
#include "rate/uncertainty.h"
#include "rate/uncertainty_model.h"
#include "reaction/compilations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace tarvena {
namespace {

// Difference of a from b, scaled by b. For example, Relative(1.01, 1.0) gives 0.01. A zero b gives
// an infinite or NaN result, and any EXPECT_LE against it fails.
double Relative(double a, double b) {
  return std::abs(a - b) / std::abs(b);
}

// Builds the engine input through RateInputOf. A refusal is recorded as a test failure carrying
// the first notice, and a default RateInput is returned so the test can go on and fail on its own
// checks.
RateInput InputOf(RateMethod method, const RateRequest &request, const FitRegistry &fits) {
  std::vector<std::string> notices;
  const auto input = RateInputOf(method, request, fits, PhysicalConstants{}, notices);
  EXPECT_TRUE(input.has_value()) << (notices.empty() ? "" : notices.front());
  return input.value_or(RateInput{});
}

// p + 12C with a narrow resonance with its tail, a broad one, a subthreshold state, a strength
// entered directly and an integrated d-wave level: every kind of resonance term.
RateRequest C12pgRequest() {
  RateRequest request;
  request.reaction = {"1", "1", "12", "6", "1", "0"};
  request.resonanceRows = {{"0", "1", "0.457", "0.0395", "6.7E-7", "0.0395", "4.5", "-1.944", "1"},
                           {"1", "3", "1.558", "0.050", "5E-7", "0.05", "4.5", "-1.944", "1"},
                           {"0", "1", "-0.2", "0.1", "1E-6", "0.1", "4.5", "-1.944", "1"},
                           {"2", "5", "1.2", "-2E-6", "0", "0", "0", "0", "0"},
                           {"2", "5", "0.9", "1E-4", "2E-6", "0.0002", "5.0", "-1.5", "2"}};
  // The fourth row is marked false here, so the request mixes selected and unselected rows.
  request.resonanceSelected = {true, true, true, false, true};
  request.resonanceShapes = {"", "", "", "", "narrow"};
  return request;
}

TEST(TotalRate, IsTheSumOfTheNonResonantAndResonantRatesTermByTerm) {
  SFactorFit fit;
  fit.coef = {1.5E-3, 2.1E-3, -4E-4};
  fit.order = 3;
  FitRegistry fits;
  // The first fit added gets index 1. So fitIndex 1 picks this polynomial, and 0 picks the linear
  // interpolation of dataRows.
  ASSERT_EQ(fits.add(fit), 1);
  for (const int curve : {1, 0}) {
    SCOPED_TRACE(curve == 1 ? "polynomial fit" : "linear interpolation");
    RateRequest request = C12pgRequest();
    request.fitIndex = curve;
    // Four points, which the linear interpolation reads when curve is 0.
    request.dataRows = {{"0.1", "1.4E-3", "1E-4"}, {"0.3", "1.9E-3", "1E-4"},
                        {"0.6", "2.4E-3", "1E-4"}, {"1.5", "3.0E-3", "2E-4"}};
    // The same request goes through each method separately, so their per-temperature rows line up
    // index by index with the total's.
    const RateOutput nonResonant =
        ComputeRates(InputOf(RateMethod::NonResonant, request, fits), CompilationLists{});
    const RateOutput resonant =
        ComputeRates(InputOf(RateMethod::Resonant, request, fits), CompilationLists{});
    const RateInput totalInput = InputOf(RateMethod::Total, request, fits);
    const RateOutput total = ComputeRates(totalInput, CompilationLists{});
    ASSERT_FALSE(nonResonant.failure);
    ASSERT_FALSE(resonant.failure);
    ASSERT_FALSE(total.failure);
    // One row per temperature of the standard 60-point grid.
    ASSERT_EQ(total.rows.size(), 60u);
    ASSERT_EQ(total.resonanceColumns.size(), resonant.resonanceColumns.size());
    for (std::size_t i = 0; i < total.rows.size(); ++i) {
      const RateRow &row = total.rows[i];
      const double sum = *nonResonant.rows[i].rate + *resonant.rows[i].rate;
      // A bound of 1E-12 leaves room only for rounding in the addition.
      EXPECT_LE(Relative(*row.rate, sum), 1E-12) << "T9 = " << row.T9;
      // Exact equality: the total carries the non-resonant rate itself, not a recomputation of it.
      EXPECT_EQ(*row.nonResonant, *nonResonant.rows[i].rate);
      ASSERT_EQ(row.resonances.size(), resonant.rows[i].resonances.size());
      for (std::size_t k = 0; k < row.resonances.size(); ++k) {
        EXPECT_EQ(row.resonances[k].tail, resonant.rows[i].resonances[k].tail);
        EXPECT_EQ(row.resonances[k].narrow, resonant.rows[i].resonances[k].narrow);
      }
    }

    // The grid: "Non-resonant" after "Accuracy", then the resonances' terms; the columns add up
    // to "Rate".
    const RateResult cells = RateCells(totalInput, total);
    ASSERT_FALSE(cells.fault);
    using Cell = std::pair<int, int>;
    std::map<Cell, CellText> at;
    // Keys cells by (row, column). Reading a missing key through operator[] inserts a default
    // CellText rather than throwing.
    for (const CellText &cell : cells.cells) at[Cell(cell.row, cell.column)] = cell;
    const int c = cells.rateColumn;
    EXPECT_EQ(at[Cell(1, c)].text, "Rate");
    // The terms start three columns after "Rate". The first resonance column is headed "Tail "
    // with its trailing space.
    EXPECT_EQ(at[Cell(1, c + 3)].text, "Non-resonant");
    EXPECT_EQ(at[Cell(1, c + 4)].text, "Tail ");
    // Row 1 holds the headers, and rows 2 to 61 hold the 60 temperatures.
    for (int r = 2; r <= 61; ++r) {
      double columns = 0;
      // Sums from the non-resonant column rightward and stops at the first absent cell. It checks
      // with count() so the scan does not insert cells into the map.
      for (int k = c + 3; at.count(Cell(r, k)) != 0; ++k) columns += at[Cell(r, k)].value;
      EXPECT_LE(Relative(columns, at[Cell(r, c)].value), 1E-12) << "row " << r;
    }
  }
}

TEST(TotalRate, RefusesWhatEitherPartRefuses) {
  FitRegistry fits;
  RateRequest request = C12pgRequest();
  std::vector<std::string> notices;
  // No S-factor curve chosen.
  EXPECT_FALSE(RateInputOf(RateMethod::Total, request, fits, PhysicalConstants{}, notices));
  ASSERT_FALSE(notices.empty());
  // An S-factor curve but no resonance.
  notices.clear();
  // Index 0 chooses the interpolation of the two data rows. With the resonances cleared next, only
  // the resonant part is left to refuse.
  request.fitIndex = 0;
  request.dataRows = {{"0.1", "1.4E-3", "1E-4"}, {"0.3", "1.9E-3", "1E-4"}};
  request.resonanceRows.clear();
  request.resonanceSelected.clear();
  request.resonanceShapes.clear();
  EXPECT_FALSE(RateInputOf(RateMethod::Total, request, fits, PhysicalConstants{}, notices));
  // Exactly one notice, which names the missing part.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("Resonant data"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// The sampled total against numpy.

struct Reference {
  std::map<std::string, double> central; // "nonres", "res1", "res2", "total"
  std::map<std::string, std::pair<double, double>> sampled; // value, noise of 20000 samples
};

std::map<double, Reference> ReadReference() {
  // If the file is missing, the table is empty and the size assertion of the test fails.
  std::ifstream in(std::string(TARVENA_TEST_DATA_DIR) + "/uncertainty/total_rate_reference.txt");
  std::map<double, Reference> table;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string word, key;
    double T9 = 0, value = 0;
    // Each line reads as a word that is skipped, a temperature, a key and a value. The temperature
    // becomes the map key, so later lookups must use the same parsed doubles.
    fields >> word >> T9 >> key >> value;
    Reference &ref = table[T9];
    std::string next;
    // A fifth token "noise" marks a sampled line. Its value and noise are stored as a pair.
    if (fields >> next && next == "noise") {
      double noise = 0;
      fields >> noise;
      ref.sampled[key] = {value, noise};
    } else {
      // "nonres a res1 b res2 c total t"
      ref.central[key] = value;
      double v = 0;
      std::string k = next;
      // Stops when a value or the key after it is missing. If the line had only one pair, the
      // failed read of next leaves the stream failed, so nothing more is stored.
      while (fields >> v) {
        ref.central[k] = v;
        if (!(fields >> k)) break;
      }
    }
  }
  return table;
}

TEST(TotalRate, SampledTotalAgreesWithAnIndependentMonteCarlo) {
  const std::map<double, Reference> reference = ReadReference();
  // Three reference temperatures.
  ASSERT_EQ(reference.size(), 3u);

  // Constant S = 1.5E-3 MeV b (normalisation f.u. of relative sd 0.25) and two strengths
  // (relative sd 0.4 and 0.15): three independent lognormal terms.
  SFactorFit fit;
  fit.coef = {1.5E-3};
  fit.order = 1;
  FitRegistry fits;
  ASSERT_EQ(fits.add(fit), 1);
  RateRequest request;
  request.reaction = {"1", "1", "12", "6", "1", "0"};
  request.fitIndex = 1;
  // A window wide and fine enough for the integral over all energies of the reference.
  request.widths = "6";
  request.points = "2000";
  request.resonanceRows = {{"0", "1", "0.15", "-1.5E-11", "0", "0", "0", "0", "0"},
                           {"0", "1", "0.30", "-5E-9", "0", "0", "0", "0", "0"}};
  request.resonanceSelected = {true, true};
  RateInput input = InputOf(RateMethod::Total, request, fits);
  // The standard grid is replaced by the reference's temperatures. They come in ascending order
  // because std::map sorts its keys, and central.rows[i] matches input.T9[i].
  input.T9.clear();
  for (const auto &entry : reference) input.T9.push_back(entry.first);

  const RateOutput central = ComputeRates(input, CompilationLists{});
  ASSERT_FALSE(central.failure);
  for (std::size_t i = 0; i < input.T9.size(); ++i) {
    const Reference &ref = reference.at(input.T9[i]);
    SCOPED_TRACE("T9 = " + std::to_string(input.T9[i]));
    const RateRow &row = central.rows[i];
    // The non-resonant term is an integral over the energy window, so its bound is looser than the
    // 1E-9 of the resonance terms.
    EXPECT_LE(Relative(*row.nonResonant, ref.central.at("nonres")), 1E-6);
    EXPECT_LE(Relative(row.resonances[0].narrow, ref.central.at("res1")), 1E-9);
    EXPECT_LE(Relative(row.resonances[1].narrow, ref.central.at("res2")), 1E-9);
    EXPECT_LE(Relative(*row.rate, ref.central.at("total")), 1E-6);
  }

  InputUncertainties spreads;
  // Keyed by the fit's registry index, 1.
  spreads.fits[1].normalisation = 0.25;
  spreads.resonances[1].dGp = {0.4, true};
  spreads.resonances[2].dGp = {0.15, true};
  const auto model = UncertaintyModelOf(input, spreads);
  // On failure, the model's detail text is printed.
  ASSERT_TRUE(model) << model.failure().detail;
  ASSERT_TRUE(model->model.sfactor);
  ASSERT_EQ(model->model.resonances.size(), 2u);
  UncertaintySettings settings;
  // The same sample count as the noise column of the reference was computed for.
  settings.samples = 20000;
  const UncertaintyResult result = SampleRateUncertainty(model->model, input.T9, settings);
  ASSERT_FALSE(result.failure);
  ASSERT_EQ(result.rows.size(), input.T9.size());
  for (std::size_t i = 0; i < input.T9.size(); ++i) {
    const Reference &ref = reference.at(input.T9[i]);
    const TemperatureUncertainty &row = result.rows[i];
    SCOPED_TRACE("T9 = " + std::to_string(row.T9));
    // The sampler's central value must equal the deterministic total above.
    EXPECT_LE(Relative(row.central, ref.central.at("total")), 1E-6);
    ASSERT_EQ(row.shareResonance.size(), 2u);
    const std::pair<const char *, double> values[] = {
        {"low", row.low},
        {"median", row.median},
        {"high", row.high},
        {"fu", row.factorUncertainty},
        {"share_nonres", row.shareNonResonant},
        {"share_res1", row.shareResonance[0]},
        {"share_res2", row.shareResonance[1]}};
    // Five standard deviations of a 20000-sample estimate (the reference's own noise, from 4E6
    // samples, is 14 times smaller).
    for (const auto &[key, value] : values) {
      const auto [expected, noise] = ref.sampled.at(key);
      EXPECT_NEAR(value, expected, 5 * noise) << key;
    }
    // Three independent lognormal terms are expected to stay close enough to lognormal that this
    // flag is not raised.
    EXPECT_FALSE(row.poorLognormal);
  }
}

} // namespace
} // namespace tarvena
