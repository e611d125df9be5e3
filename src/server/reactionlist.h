// The compilation server's list of reactions ("liste_ftp"): categories of entries, each category
// closed by a line whose first character is "-". An entry line holds blank-separated fields: the
// remote file name (also the name shown to the user), one field not used, then the six reaction
// numbers A1 Z1 A2 Z2 I1 I2 and the two divisors of the server file's columns (energy, S-factor).
// No Qt: the list is parsed and checked here, the windows only show it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tarvena {

// Bounds of the tables the windows keep.
inline constexpr int kMaxListCategories = 11;
inline constexpr int kMaxListEntries = 101;
inline constexpr int kMaxListFields = 10;
// Entries left out that are named one by one; the rest are counted.
inline constexpr int kMaxListNotices = 20;
// Categories with a menu in the server window: (p,g) (p,n) (p,d) (p,a) (a,g) (a,n) misc.
inline constexpr int kShownCategories = 7;

struct ServerReactionList {
  std::vector<std::string> Names;             // remote file name of each entry
  // A1 Z1 A2 Z2 I1 I2, energy and S-factor divisors. The list's mass numbers are replaced by the
  // atomic masses of NUBASE2020 for the nuclides of that table.
  std::vector<std::array<double, 8>> Numbers;
  std::vector<int> CategoryStart;             // index in Names of each category's first entry
  std::vector<int> CategorySize;              // entries in each category (0 for an empty one)

  int categoryCount() const { return static_cast<int>(CategoryStart.size()); }
};

struct ReactionListParse {
  ServerReactionList list;
  std::string error;                // the list cannot be used at all
  std::vector<std::string> notices; // entries left out, each named (the first kMaxListNotices)
  int moreNotices = 0;              // entries left out beyond those named
  bool ok() const { return error.empty(); }
};

// True when `name` can be sent in a transfer command and used as a file name: not empty, no
// path separator, no "..", no control character (CR and LF included).
bool isSafeRemoteName(std::string_view name);

// Parses the whole list. A list beyond the tables (more than 11 categories, 101 entries or 10
// fields on a line), or a text that holds no closed category, is refused with `error`. An entry
// whose name is not a safe remote name is left out of its category with a notice naming it.
ReactionListParse parseReactionList(std::string_view text);

} // namespace tarvena
