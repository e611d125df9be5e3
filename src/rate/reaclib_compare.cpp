/*
 * Finds a reaction's sets in a parsed REACLIB library, refuses a library whose sets overflow at
 * the run's temperatures, and adds the sets' summed rate as a column to a rate result.
 * MatchReaclib collects the sets from FindSets and drops exact repeats. OverflowRefusal wraps
 * OverflowingSet's text in the refusal message. InsertReaclibColumn then evaluates the kept sets
 * at each row's temperature. The text helpers build the reaction and not-found messages that
 * callers print.
 */
#include "rate/reaclib_compare.h"

#include "common/format.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tarvena::reaclib {

namespace {
std::string joined(const std::vector<std::string> &names, const char *separator) {
  std::string text;
  // The separator goes before every name but the first; an empty vector gives "".
  for (std::size_t i = 0; i < names.size(); ++i) text += (i ? separator : "") + names[i];
  return text;
}
} // namespace

std::optional<ReaclibMatch> MatchReaclib(const std::vector<ReaclibSet> &library,
                                         const std::vector<std::string> &reactants,
                                         const std::vector<std::string> &products) {
  ReaclibMatch match;
  // The set is taken by non-const reference so that it can be moved into match.sets.
  for (ReaclibSet &set : FindSets(library, reactants, products)) {
    // FindSets gives the sets of one reaction, so the same numbers mean the same set.
    const auto same = std::find_if(match.sets.begin(), match.sets.end(), [&set](const auto &kept) {
      // Comparison is exact on every number; sets that differ only in their line are equal, while
      // any different coefficient keeps both.
      return kept.label == set.label && kept.flag == set.flag && kept.reverse == set.reverse &&
             kept.Q == set.Q && kept.a == set.a;
    });
    if (same == match.sets.end()) {
      match.sets.push_back(std::move(set));
    } else {
      // The message names the line of the first kept copy.
      match.duplicates.push_back("the set of line " + std::to_string(set.line) +
                                 " repeats the set of line " + std::to_string(same->line) +
                                 " and is counted once");
    }
  }
  // No sets after FindSets gives no match.
  if (match.sets.empty()) return std::nullopt;
  std::vector<std::string> names;
  for (const auto &set : match.sets) {
    // A reverse set gets a trailing 'v'; several sets with the same label and flags are named
    // once, in first-seen order.
    std::string name = set.label + set.flag;
    if (set.reverse) name += 'v';
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  match.names = joined(names, ", ");
  return match;
}

std::optional<std::string> OverflowingSet(const std::vector<ReaclibSet> &sets,
                                          const std::vector<double> &T9) {
  // Sets form the outer loop, so the message names the first overflowing set in the given order at
  // its first failing temperature; temperatures of 0 or below are skipped.
  for (const ReaclibSet &set : sets)
    for (const double t : T9)
      if (t > 0 && !std::isfinite(ReaclibRate(set, t)))
        return "the set of line " + std::to_string(set.line) + " (" + set.label + set.flag +
               ", a0 = " + fmtGeneral(set.a[0]) + ") gives no finite rate at T9 = " +
               fmtGeneral(t);
  return std::nullopt;
}

std::optional<std::string> OverflowRefusal(const std::string &libraryFile,
                                           const std::vector<ReaclibSet> &sets,
                                           const std::vector<double> &T9) {
  const auto overflow = OverflowingSet(sets, T9);
  if (!overflow) return std::nullopt;
  return "The REACLIB library " + libraryFile + " was refused: " + *overflow + ".";
}

std::string ReactionText(const std::vector<std::string> &reactants,
                         const std::vector<std::string> &products) {
  return joined(reactants, " + ") + " -> " + joined(products, " + ");
}

std::string NotFoundInReaclib(const std::string &libraryFile, const std::string &reactionText) {
  return "not found in REACLIB " + libraryFile + ": " + reactionText + " (reactants in any order)";
}

int InsertReaclibColumn(RateResult &result, const std::vector<ReaclibSet> &sets) {
  const int column = result.rateColumn;
  // Column 1 holds the temperatures, so a rate column at or before it means there is no "Rate"
  // column.
  if (column <= 1) return 0;
  std::map<int, double> temperatures; // row -> T9
  for (auto &cell : result.cells) {
    // Row 1 is the header; numeric cells of column 1 from row 2 on give each row's T9. They are
    // read before shifting, and column 1 never shifts because column is at least 2.
    if (cell.column == 1 && cell.row >= 2 && cell.numeric) temperatures[cell.row] = cell.value;
    // Cells from the rate column on, including the "Rate" header, move one to the right.
    if (cell.column >= column) ++cell.column;
  }
  ++result.rateColumn;
  // The header goes in row 1 of the freed column.
  result.cells.push_back({1, column, "REACLIB", 0, false});
  for (const auto &[row, T9] : temperatures) {
    // Also skips a NaN temperature.
    if (!(T9 > 0)) continue;
    const double rate = ReaclibRate(sets, T9);
    // A non-finite summed rate leaves that row's cell empty.
    if (std::isfinite(rate)) result.cells.push_back({row, column, fmtsci12(2, rate), rate, true});
  }
  return column;
}

} // namespace tarvena::reaclib
