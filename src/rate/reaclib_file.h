// Seven-parameter rate sets as nucleosynthesis networks read them, and the text files that hold
// them.
//
// One set gives
//   lambda(T9) = exp(a0 + a1/T9 + a2 T9^(-1/3) + a3 T9^(1/3) + a4 T9 + a5 T9^(5/3) + a6 ln T9)
// in the units of the rate (cm^3 mol^-1 s^-1 for two reactants, s^-1 for one); the rate of a
// reaction is the sum of its sets (a non-resonant set and one set per resonance, typically).
//
// The file is fixed-column text, 74 characters a line. A set takes three lines:
//   line 1: columns 6-35 six nuclide names of 5 characters, right-justified, reactants first;
//           44-47 label; 48 flag n (non-resonant, also blank), r (resonant) or w (weak);
//           49 "v" for a rate derived from its reverse reaction by detailed balance;
//           53-64 Q in MeV (E12.5);
//   line 2: a0 ... a3, 13 characters each (E13.6), from column 1;
//   line 3: a4 ... a6, the same.
// The chapter number (1-11) tells how many of the names are reactants:
//   chapter   1    2    3    4    5    6    7    8    9    10   11
//   reaction  1->1 1->2 1->3 2->1 2->2 2->3 2->4 3->1 3->2 4->2 1->4
// Two layouts are read. In the newer one a line with the chapter number (in columns 1-2)
// precedes every set; in the older one the chapter number is followed by two blank lines and all
// sets of the chapter. The older layout has only chapters 1-8, and its chapter 8 also holds the
// three-body reactions with two products. Fields may touch ("-1.369200e+01-2.308810e-01"), so
// every field is sliced by its columns, never split on blanks.
//
// Use:
//   auto read = ReadReaclibFile(path);            // read.failure names the damaged line
//   auto sets = FindSets(read.sets, {"p", "c12"}, {"n13"});
//   double rate = ReaclibRate(sets, 0.1);
//   std::string text = WriteReaclib(sets).text;    // newer layout, lines of 74 characters
// Nothing here throws; a file that cannot be read or a set that cannot be written comes back
// as a failure value.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvena::reaclib {

inline constexpr int kLineWidth = 74;

struct ReaclibSet {
  std::vector<std::string> reactants; // library names, as in the file
  std::vector<std::string> products;
  int chapter = 0;           // 1 ... 11; the writer derives it from the counts above
  std::string label;         // up to 4 characters
  char flag = 'n';           // 'n' non-resonant, 'r' resonant, 'w' weak
  bool reverse = false;      // "v": from the reverse rate by detailed balance
  double Q = 0.0;            // MeV
  std::array<double, 7> a{}; // a0 ... a6
  int line = 0;              // the file line of the set's first line (from 1), 0 if not read
};

struct ReaclibFailure {
  enum class Code { CannotOpen, DamagedLine, CannotWrite };
  Code code = Code::DamagedLine;
  int line = 0;       // the damaged line (reading) or the index of the refused set from 0 (writing)
  std::string detail; // e.g. "line 7: a3 is not a number"
};

struct ReaclibReadResult {
  std::vector<ReaclibSet> sets; // in file order; empty when failure is set
  std::optional<ReaclibFailure> failure;
};

// Reads the text of a file in either layout (line ends LF or CRLF).
ReaclibReadResult ReadReaclib(std::string_view text);
ReaclibReadResult ReadReaclibFile(const std::string &path);

// The number of reactants and products of a chapter, nothing for a chapter outside 1 ... 11.
struct ChapterCounts {
  int reactants = 0;
  int products = 0;
};
std::optional<ChapterCounts> CountsOfChapter(int chapter);
// The chapter of a reaction with these counts, 0 when no chapter has them.
int ChapterOf(int reactants, int products);

// Why `label` (UTF-8 text) cannot label a set, for a message; empty when it can. A label has 1 to
// 4 characters, none a blank or a control character, and all of them ASCII: the columns of a
// library hold bytes, and a character of several bytes would shift every field after it.
// Characters are counted as characters, not bytes ("é" is one).
std::string LabelRefusal(std::string_view label);

// The rate of one set, and of a sum of sets, at T9 > 0.
double ReaclibRate(const ReaclibSet &set, double T9);
double ReaclibRate(const std::vector<ReaclibSet> &sets, double T9);

// The sets of a reaction: reactants in any order, products in any order, names compared through
// CanonicalNuclideName ("h1" finds "p"). Forward and reverse ("v") sets alike, in file order.
std::vector<ReaclibSet> FindSets(const std::vector<ReaclibSet> &library,
                                 const std::vector<std::string> &reactants,
                                 const std::vector<std::string> &products);

// The labels of the sets, each once, in order of first appearance, e.g. "ls09".
std::vector<std::string> LabelsOf(const std::vector<ReaclibSet> &sets);

struct ReaclibWriteResult {
  std::string text; // empty when failure is set
  std::optional<ReaclibFailure> failure;
};

// Writes sets in the newer layout: a chapter line before every set, each line blank-padded to
// 74 characters and ended by "\n"; Q as E12.5 and the coefficients as E13.6 (" 1.714820e+01",
// a blank in place of the plus sign). The chapter comes from the counts of reactants and
// products. Refused: counts that no chapter has, names longer than 5 characters or holding a
// blank, a label longer than 4 characters, a flag other than n, r, w, a non-finite number, or a
// number whose exponent needs three digits (|x| >= 1E100; magnitudes below 1E-99 are written 0).
ReaclibWriteResult WriteReaclib(const std::vector<ReaclibSet> &sets);

} // namespace tarvena::reaclib
