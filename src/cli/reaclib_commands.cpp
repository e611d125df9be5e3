#include "cli/reaclib_commands.h"

#include "common/format.h"
#include "rate/reaclib_compare.h"
#include "rate/reaclib_nuclides.h"
#include "reaction/reaction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarvena::cli {

ReaclibColumn AddReaclibColumn(ResultTable &table, std::size_t column,
                               const std::vector<reaclib::ReaclibSet> &library,
                               const std::string &libraryFile, const ReaclibReaction &reaction) {
  ReaclibColumn added;
  const auto match = reaclib::MatchReaclib(library, reaction.reactants, reaction.products);
  if (!match) {
    added.notices.push_back(reaclib::NotFoundInReaclib(libraryFile, reaction.text()));
    return added;
  }
  for (const std::string &repeat : match->duplicates)
    added.notices.push_back("REACLIB " + libraryFile + ": " + repeat + ".");
  std::vector<double> T9;
  for (const auto &row : table.rows)
    if (!row.empty() && row[0]) T9.push_back(*row[0]);
  added.refusal = reaclib::OverflowRefusal(libraryFile, match->sets, T9);
  if (added.refusal) return added;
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
  return added;
}

} // namespace tarvena::cli
