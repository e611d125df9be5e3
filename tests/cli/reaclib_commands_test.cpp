// The strengths omega gamma that a resonant calculation hands to the seven-parameter fit, from
// the rows of the resonance table with doubled spins, against hand calculations
// (tests/data/cli/README.md).
#include "cli/reaclib_commands.h"

#include <gtest/gtest.h>

namespace {

using tarvena::RateRequest;

TEST(ReaclibCandidates, StrengthsFromTheResonanceRows) {
  // p + 12C: I1 = 1 (spin 1/2 doubled), I2 = 0, so (2I1+1)(2I2+1) = 2.
  RateRequest request;
  request.reaction = {"1", "1", "12", "6", "1", "0"};
  struct Row {
    std::array<std::string, 9> cells; // l, J, Er, Gp, Gg, Gtot, a, Ef, lambda
    bool selected;
  };
  const std::vector<Row> rows = {
      // J = 1/2: omega = 1; Gtot = Gp, so no other channel: Gp Gg / (Gp + Gg).
      {{"0", "1", "0.4224", "0.0335", "0.67E-6", "0.0335", "4.1", "-1.944", "1"}, true},
      // Gp < 0 gives the strength itself.
      {{"2", "5", "1.56", "-8.4E-6", "0", "0", "0", "0", "0"}, true},
      // J = 3/2: omega = 2; other channels Gtot - Gp - Gg = 0.009.
      {{"1", "3", "0.9", "0.01", "0.001", "0.02", "4", "-1.944", "1"}, true},
      // Below threshold: a tail only, no narrow set.
      {{"1", "3", "-0.3", "0.02", "1E-6", "0", "4.1", "-1.944", "1"}, true},
      // Not selected in the list.
      {{"0", "1", "2.0", "0.1", "1E-3", "0.1", "4", "-1.944", "1"}, false},
  };
  for (const Row &r : rows) {
    request.resonanceRows.push_back(r.cells);
    request.resonanceSelected.push_back(r.selected);
  }
  const auto candidates = tarvena::cli::NarrowCandidates(request);
  ASSERT_EQ(candidates.size(), 3u);
  const double expected[3][2] = {{0.4224, 6.6998660e-7}, {1.56, 8.4E-6}, {0.9, 1.0E-3}};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(candidates[k].energy, expected[k][0]) << "candidate " << k;
    EXPECT_NEAR(candidates[k].strength / expected[k][1], 1, 1E-7) << "candidate " << k;
  }
}

} // namespace
