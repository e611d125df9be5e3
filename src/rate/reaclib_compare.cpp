#include "rate/reaclib_compare.h"

#include "common/format.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tarvena::reaclib {

namespace {
std::string joined(const std::vector<std::string> &names, const char *separator) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) text += (i ? separator : "") + names[i];
  return text;
}
} // namespace

std::optional<ReaclibMatch> MatchReaclib(const std::vector<ReaclibSet> &library,
                                         const std::vector<std::string> &reactants,
                                         const std::vector<std::string> &products) {
  ReaclibMatch match;
  match.sets = FindSets(library, reactants, products);
  if (match.sets.empty()) return std::nullopt;
  std::vector<std::string> names;
  for (const auto &set : match.sets) {
    std::string name = set.label + set.flag;
    if (set.reverse) name += 'v';
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  match.names = joined(names, ", ");
  return match;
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
  if (column <= 1) return 0;
  std::map<int, double> temperatures; // row -> T9
  for (auto &cell : result.cells) {
    if (cell.column == 1 && cell.row >= 2 && cell.numeric) temperatures[cell.row] = cell.value;
    if (cell.column >= column) ++cell.column;
  }
  ++result.rateColumn;
  result.cells.push_back({1, column, "REACLIB", 0, false});
  for (const auto &[row, T9] : temperatures) {
    if (!(T9 > 0)) continue;
    const double rate = ReaclibRate(sets, T9);
    if (std::isfinite(rate)) result.cells.push_back({row, column, fmtsci12(2, rate), rate, true});
  }
  return column;
}

} // namespace tarvena::reaclib
