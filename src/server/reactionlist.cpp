#include "server/reactionlist.h"

#include "common/format.h"
#include "reaction/nuclides.h"

#include <cmath>

namespace tarvena {

namespace {

// Lines split at LF; one CR before the LF is part of the line end.
std::vector<std::string_view> listLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

// The name as the user may see it in a message: control characters shown as ^X.
std::string printableName(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      out += '^';
      out += static_cast<char>(u == 0x7f ? '?' : u + 0x40);
    } else {
      out += c;
    }
  }
  return out;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

} // namespace

bool isSafeRemoteName(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

ReactionListParse parseReactionList(std::string_view text) {
  ReactionListParse result;
  const auto leftOut = [&result](std::string notice) {
    if (static_cast<int>(result.notices.size()) < kMaxListNotices)
      result.notices.push_back(std::move(notice));
    else
      ++result.moreNotices;
  };
  ServerReactionList &list = result.list;
  const std::vector<std::string_view> lines = listLines(text);
  bool categoryOpen = false;
  int lineNumber = 0;
  for (const std::string_view line : lines) {
    ++lineNumber;
    if (!line.empty() && line.front() == '-') {
      if (!categoryOpen) { // a "-" line right after another closes an empty category
        if (list.categoryCount() == kMaxListCategories) {
          result.error = "The reaction list holds more than " + std::to_string(kMaxListCategories) +
                         " categories.";
          return result;
        }
        list.CategoryStart.push_back(static_cast<int>(list.Names.size()));
        list.CategorySize.push_back(0);
      }
      categoryOpen = false;
      continue;
    }
    // Blank lines after the last category are the end of the file, not an entry.
    bool blank = true;
    for (const char c : line) blank = blank && isBlank(c);
    if (blank && !categoryOpen) continue;

    if (!categoryOpen) {
      if (list.categoryCount() == kMaxListCategories) {
        result.error = "The reaction list holds more than " + std::to_string(kMaxListCategories) +
                       " categories.";
        return result;
      }
      list.CategoryStart.push_back(static_cast<int>(list.Names.size()));
      list.CategorySize.push_back(0);
      categoryOpen = true;
    }
    // Only blanks and tabs separate fields: any other control character stays in its field,
    // where the name check finds it.
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && isBlank(line[i])) ++i;
      const std::size_t start = i;
      while (i < line.size() && !isBlank(line[i])) ++i;
      if (i > start) fields.emplace_back(line.substr(start, i - start));
    }
    if (static_cast<int>(fields.size()) > kMaxListFields) {
      result.error = "Line " + std::to_string(lineNumber) + " of the reaction list holds " +
                     std::to_string(fields.size()) + " fields, more than " +
                     std::to_string(kMaxListFields) + ".";
      return result;
    }
    const std::string name = fields.empty() ? std::string() : fields[0];
    if (!isSafeRemoteName(name)) {
      leftOut("The entry \"" + printableName(name) + "\" on line " + std::to_string(lineNumber) +
              " of the reaction list is not a valid file name; it was left out.");
      continue;
    }
    if (static_cast<int>(list.Names.size()) == kMaxListEntries) {
      result.error =
          "The reaction list holds more than " + std::to_string(kMaxListEntries) + " entries.";
      return result;
    }
    // The six reaction numbers and the two divisors get the checks of a local import: each
    // present field is a number that fits a double, and a divisor is not zero.
    std::array<double, 8> numbers{};
    std::string problem;
    for (std::size_t k = 0; k < numbers.size() && k + 2 < fields.size() && problem.empty(); ++k) {
      const std::string &field = fields[k + 2];
      numbers[k] = Val(field);
      if (!IsNumber(field))
        problem = "its field " + std::to_string(k + 3) + " (\"" + printableName(field) +
                  "\") is not a number";
      else if (!std::isfinite(numbers[k]))
        problem = "its field " + std::to_string(k + 3) + " holds a number too large for a double";
      else if (k >= 6 && numbers[k] == 0)
        problem = "its " + std::string(k == 6 ? "energy" : "S-factor") + " divisor is zero";
    }
    if (!problem.empty()) {
      leftOut("The entry \"" + name + "\" on line " + std::to_string(lineNumber) +
              " of the reaction list was left out: " + problem + ".");
      continue;
    }
    // The list gives mass numbers; the reaction record takes atomic masses (NUBASE2020).
    for (const std::size_t k : {std::size_t{0}, std::size_t{2}})
      if (IsMassNumberInPlaceOfMass(numbers[k], numbers[k + 1]))
        numbers[k] = FindNuclide(static_cast<int>(numbers[k]), static_cast<int>(numbers[k + 1]))
                         ->atomicMass;
    list.Names.push_back(name);
    list.Numbers.push_back(numbers);
    ++list.CategorySize.back();
  }
  if (categoryOpen) {
    result.error = "The reaction list ends inside a category (no closing \"-\" line).";
    return result;
  }
  if (list.categoryCount() == 0) result.error = "The reaction list holds no category.";
  return result;
}

} // namespace tarvena
