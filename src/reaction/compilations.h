// The two published rate compilations that the rate window compares with: CA88 (one line per
// reaction, the rate on the standard grid) and KESTO (records of four lines: a header and the
// lower, adopted and upper rates from the entry's lowest temperature on). Both are read from the
// program's data folder every time the launcher acts.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvena {

struct CA88Entry {
  std::string name;
  double qValue = 0; // Q value, MeV
  std::array<double, 7>
      nuclei{}; // nuclei[1..6]: Z1 A1 Z2 A2 of the entrance channel, Z A of the product
  std::array<double, 61> rate{}; // rate[1..60]: N_A<sigma v> at T9Grid()[j-1]
};

struct KestoEntry {
  std::string name;
  double qValue = 0;              // Q value, MeV
  double lowestT9 = 0;            // Tmin: the lowest T9 of the tabulation
  std::array<double, 5> scaled{}; // scaled[1..4]: Z1 A1 Z2 A2 (multiplicities already applied)
  int n = 0;                      // number of tabulated temperatures, at most 60
  std::array<std::array<double, 61>, 4>
      rate{}; // rate[m][j]: m = 1 lower, 2 adopted, 3 upper; j = 1..n
};

struct CompilationLists {
  std::vector<CA88Entry> ca88;
  std::vector<KestoEntry> kesto;
};

// The lists loaded by the launcher, shared by every window.
CompilationLists &compilationLists();

// The largest lists the tables hold; shorter lists are valid.
inline constexpr std::size_t kMaxCA88Entries = 158;
inline constexpr std::size_t kMaxKestoEntries = 88;

// Parses the text of a list file. On failure returns nothing and sets `error` to a sentence
// naming the offending line (the caller adds the file name).
std::optional<std::vector<CA88Entry>> ParseCA88List(std::string_view text, std::string &error);
std::optional<std::vector<KestoEntry>> ParseKestoList(std::string_view text, std::string &error);

// The entries of a reaction: the first in file order whose entrance channel is (A1, Z1) on
// (A2, Z2), in either order, each number rounded to the nearest integer (halves to even), as the
// rate window's comparison and its chart and export match them. Null when the list holds no such entry.
const CA88Entry *FindCA88Entry(const CompilationLists &lists, double A1, double Z1, double A2,
                               double Z2);
const KestoEntry *FindKestoEntry(const CompilationLists &lists, double A1, double Z1, double A2,
                                 double Z2);

// The entrance channel as a reader names it: "p + 14N (A1=1 Z1=1, A2=14 Z2=7)"; the light
// particles n, p, d, t and a (alpha) by their letters, other nuclei by mass number and symbol.
std::string EntranceChannelLabel(double A1, double Z1, double A2, double Z2);

// Reads "list_ca88" and "list_kesto" from `folder` into `lists`. Returns an empty string on
// success, otherwise a message naming the file; `lists` is then left as it was.
std::string LoadCompilationLists(const std::string &folder, CompilationLists &lists);

} // namespace tarvena
