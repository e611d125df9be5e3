#include "cli/reaclib_commands.h"

#include "common/format.h"
#include "rate/reaclib_compare.h"
#include "rate/reaclib_nuclides.h"
#include "reaction/reaction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarvena::cli {

std::vector<reaclib::FitResonance> NarrowCandidates(const RateRequest &request) {
  const auto &r = request.reaction;
  const ReactionQuantities q = ReactionConstants(Val(r[0]), Val(r[2]), Val(r[1]), Val(r[3]),
                                                 Val(r[4]), Val(r[5]), PhysicalConstants{});
  std::vector<reaclib::FitResonance> candidates;
  for (std::size_t k = 0; k < request.resonanceRows.size(); ++k) {
    if (k >= request.resonanceSelected.size() || !request.resonanceSelected[k]) continue;
    const auto &row = request.resonanceRows[k];
    const double J = Val(row[1]), Er = Val(row[2]), Gp = Val(row[3]), Gg = Val(row[4]),
                 Gtot = Val(row[5]);
    if (!(Er > 0)) continue;
    // omega = (2J+1)/((2I1+1)(2I2+1)) with doubled spins; the other channels take what the total
    // width leaves of Gp and Gg.
    double strength = -Gp;
    if (Gp >= 0) {
      const double omega = (q.sJ * J + 1.0) / q.gI;
      const double other = std::max(Gtot - Gp - Gg, 0.0);
      const double widthSum = Gp + Gg + other;
      strength = widthSum > 0 ? omega * Gp * Gg / widthSum : 0.0;
    }
    if (strength > 0 && std::isfinite(strength)) candidates.push_back({Er, strength});
  }
  return candidates;
}

std::optional<std::string> AddReaclibColumn(ResultTable &table, std::size_t column,
                                            const std::vector<reaclib::ReaclibSet> &library,
                                            const std::string &libraryFile,
                                            const ReaclibReaction &reaction) {
  const auto match = reaclib::MatchReaclib(library, reaction.reactants, reaction.products);
  if (!match) return reaclib::NotFoundInReaclib(libraryFile, reaction.text());
  const auto &sets = match->sets;
  table.details.push_back({"REACLIB", match->names});
  table.details.push_back(
      {"REACLIB reaction", reaction.text() + ", " + std::to_string(sets.size()) +
                               (sets.size() == 1 ? " set of " : " sets of ") + libraryFile});
  column = std::min(column, table.columns.size());
  table.columns.insert(table.columns.begin() + static_cast<std::ptrdiff_t>(column),
                       Column{"REACLIB", "cm3 mol-1 s-1"});
  for (auto &row : table.rows) {
    std::optional<double> value;
    if (!row.empty() && row[0] && *row[0] > 0) value = reaclib::ReaclibRate(sets, *row[0]);
    if (value && !std::isfinite(*value)) value.reset();
    row.resize(std::max(row.size(), column));
    row.insert(row.begin() + static_cast<std::ptrdiff_t>(column), value);
  }
  return std::nullopt;
}

} // namespace tarvena::cli
