// Seven-parameter rate files: reading both layouts against an independent column slicer
// (tests/data/reaclib/slice_rates.py), the published 12C(p,g)13N sets, damaged lines, lookup,
// nuclide names, and writing.
#include "rate/reaclib_file.h"

#include "rate/reaclib_nuclides.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvena::reaclib {
namespace {

// Fixture files and the slicer script live in the reaclib folder of the test data. The trailing
// slash lets a bare file name be appended directly.
const std::string kDataDir = std::string(TARVENA_TEST_DATA_DIR) + "/reaclib/";
// Four temperatures, one per decade from 0.01 to 10. The reference table's four rate columns
// follow this order, and sliceWithPython passes them to the slicer in the same order, so index t
// pairs a temperature with a slicer column everywhere.
const double kTemperatures[] = {0.01, 0.1, 1, 10};

// The slicer joins nuclei with '+', so "he4+he4+he4" becomes three entries and a single name
// becomes a one-element vector. An empty string gives an empty vector.
std::vector<std::string> splitPlus(const std::string &s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string name;
  while (std::getline(in, name, '+')) out.push_back(name);
  return out;
}

// One set as the slicer saw it.
struct SlicedSet {
  // The line number in the rate file where the set starts, as the slicer counts it. It is compared
  // with ReaclibSet::line.
  int line = 0;
  // Reactants and products keep the slicer's '+'-joined form until splitPlus. `reverse` is "v" for
  // a reverse set, and any other token otherwise.
  std::string reactants, products, label, flag, reverse;
  double Q = 0;
  // One rate per entry of kTemperatures, in that order.
  std::vector<double> rates;
};

// Each non-blank, non-'#' line holds an optional file-name column, then line number, reactants,
// products, label, flag, reverse marker, Q, and the rates. With `file` given, the first column is
// read and lines of other files are dropped. With it empty, no file column is expected, which is
// the form sliceWithPython receives for a single file. Sets keep their line order, so index k can
// be paired with the reader's k-th set.
std::vector<SlicedSet> parseSlicerLines(std::istream &in, const std::string &file = "") {
  std::vector<SlicedSet> sets;
  std::string text;
  while (std::getline(in, text)) {
    if (text.empty() || text[0] == '#') continue;
    std::istringstream f(text);
    // Only the combined reference table carries the file column.
    if (!file.empty()) {
      std::string name;
      f >> name;
      if (name != file) continue;
    }
    SlicedSet s;
    f >> s.line >> s.reactants >> s.products >> s.label >> s.flag >> s.reverse >> s.Q;
    std::string rate;
    while (f >> rate) s.rates.push_back(std::strtod(rate.c_str(), nullptr));
    sets.push_back(s);
  }
  return sets;
}

// Relative agreement; a reference below the smallest normal double must read as (nearly) 0.
void expectRate(double got, double expected, double tolerance, const std::string &what) {
  // The smallest normal double is about 2.2E-308, so 1E-300 sits safely above it. Below it, digits
  // are lost and a ratio means nothing, so the check becomes absolute: the computed rate must also
  // be under 1E-300.
  if (expected < 1E-300)
    EXPECT_LT(got, 1E-300) << what;
  else
    EXPECT_NEAR(got / expected, 1.0, tolerance) << what << ": " << got << " against " << expected;
}

TEST(ReaclibRead, EveryFixtureAsTheIndependentSlicerReadsIt) {
  // Both layouts, a weak set, a reverse set, chapter 8 of the older layout with three-body
  // reactions of one and two products, five-character names and coefficients that touch.
  for (const std::string file :
       {"v2_layout.reaclib", "v1_layout.reaclib", "touching_fields.reaclib"}) {
    // Reopened for each file because parseSlicerLines reads the stream to its end.
    std::ifstream table(kDataDir + "expected_rates.txt");
    const auto expected = parseSlicerLines(table, file);
    ASSERT_FALSE(expected.empty()) << file;
    const auto read = ReadReaclibFile(kDataDir + file);
    ASSERT_FALSE(read.failure) << file << ": " << read.failure->detail;
    // Equal counts are required because sets are paired by position. The reader must keep the
    // file's order.
    ASSERT_EQ(read.sets.size(), expected.size()) << file;
    for (std::size_t k = 0; k < expected.size(); ++k) {
      const auto &set = read.sets[k];
      const auto &ref = expected[k];
      const std::string what = file + " line " + std::to_string(ref.line);
      EXPECT_EQ(set.line, ref.line) << what;
      EXPECT_EQ(set.reactants, splitPlus(ref.reactants)) << what;
      EXPECT_EQ(set.products, splitPlus(ref.products)) << what;
      EXPECT_EQ(set.label, ref.label) << what;
      // ReaclibSet holds the flag as a char and the slicer as a one-character string.
      EXPECT_EQ(std::string(1, set.flag), ref.flag) << what;
      EXPECT_EQ(set.reverse, ref.reverse == "v") << what;
      // Both sides parse the same decimal text of Q, so agreement within a few ULPs is expected.
      EXPECT_DOUBLE_EQ(set.Q, ref.Q) << what;
      ASSERT_EQ(ref.rates.size(), 4u);
      for (int t = 0; t < 4; ++t)
        expectRate(ReaclibRate(set, kTemperatures[t]), ref.rates[t], 1E-12,
                   what + " T9 = " + std::to_string(kTemperatures[t]));
    }
  }
}

TEST(ReaclibRead, PublishedCarbonProtonCaptureSetsGiveThePublishedRates) {
  // The two ls09 sets of 12C(p,g)13N and their published sums, quoted to four digits.
  const double published[] = {1.504E-19, 2.630E-05, 8.005E+02, 2.984E+03};
  for (const std::string file : {"v1_layout.reaclib", "v2_layout.reaclib"}) {
    const auto read = ReadReaclibFile(kDataDir + file);
    ASSERT_FALSE(read.failure) << file;
    // The two sets are the non-resonant and resonant ones. ReaclibRate over a vector sums them,
    // which is what the published numbers are.
    const auto sets = FindSets(read.sets, {"c12", "p"}, {"n13"});
    ASSERT_EQ(sets.size(), 2u) << file;
    // Both sets carry ls09, and LabelsOf is expected to list it once.
    EXPECT_EQ(LabelsOf(sets), std::vector<std::string>{"ls09"});
    for (int t = 0; t < 4; ++t)
      EXPECT_NEAR(ReaclibRate(sets, kTemperatures[t]) / published[t], 1.0, 5E-4)
          << file << " T9 = " << kTemperatures[t];
  }
}

// Reactant order and spelling ("C12", "h1") must not matter. A wrong product, an extra reactant or
// another isotope finds nothing. The forward count is 2 for the non-resonant and resonant sets;
// n13 to c13 is the single weak decay.
TEST(ReaclibRead, LookupIgnoresOrderAndSpellingOfTheNuclei) {
  const auto read = ReadReaclibFile(kDataDir + "v2_layout.reaclib");
  ASSERT_FALSE(read.failure);
  struct Case {
    std::vector<std::string> reactants, products;
    std::size_t count;
  } cases[] = {
      {{"p", "c12"}, {"n13"}, 2}, {{"C12", "h1"}, {"n13"}, 2}, {{"n13"}, {"c12", "p"}, 1},
      {{"n13"}, {"c13"}, 1},      {{"p", "c12"}, {"n14"}, 0},  {{"p", "c12", "p"}, {"n13"}, 0},
      {{"p", "c13"}, {"n13"}, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FindSets(read.sets, c.reactants, c.products).size(), c.count)
        << c.reactants[0] << " ... -> " << c.products[0];
  // The reverse set is found and flagged.
  const auto reverse = FindSets(read.sets, {"n13"}, {"p", "c12"});
  ASSERT_EQ(reverse.size(), 1u);
  EXPECT_TRUE(reverse[0].reverse);
}

// A line of 74 characters from its non-blank start.
std::string padded(const std::string &s) {
  return s + std::string(74 - s.size(), ' ') + "\n";
}

TEST(ReaclibRead, DamagedLinesAreRefusedWithTheirNumber) {
  // Header and coefficient lines of the ls09n set. c1 holds a0 to a3 in four 13-column E13.6
  // fields, c2 holds a4 to a6, and Q takes columns 53-64 of the header.
  const std::string head = "         p  c12  n13                       ls09n     1.94300e+00";
  const std::string c1 = " 1.714820e+01 0.000000e+00-1.369200e+01-2.308810e-01";
  const std::string c2 = " 4.443620e+00-3.158980e+00-6.666670e-01";
  struct Case {
    const char *what;
    std::string text;
    int line;
    const char *says;
  } cases[] = {
      {"a letter in a3",
       padded("4") + padded(head) + padded(" 1.714820e+01 0.000000e+00-1.369200e+01-2.3088x0e-01") +
           padded(c2),
       3, "a3"},
      {"a6 missing", padded("4") + padded(head) + padded(c1) + padded(" 4.443620e+00-3.158980e+00"),
       4, "a6"},
      {"the third line missing", padded("4") + padded(head) + padded(c1), 2, "third line"},
      {"chapter 12", padded("12") + padded(head) + padded(c1) + padded(c2), 1, "chapter"},
      {"two names for chapter 4",
       padded("4") + padded("         p  c12                            ls09n     1.94300e+00") +
           padded(c1) + padded(c2),
       2, "chapter 4"},
      {"flag x",
       padded("4") + padded("         p  c12  n13                       ls09x     1.94300e+00") +
           padded(c1) + padded(c2),
       2, "flag"},
      {"Q not a number",
       padded("4") + padded("         p  c12  n13                       ls09n     1.94X00e+00") +
           padded(c1) + padded(c2),
       2, "Q"},
      {"a set before any chapter", padded(head) + padded(c1) + padded(c2), 1, "chapter"},
      {"a line shifted one column right",
       padded("4") + padded(head) + padded(" " + c1) + padded(c2), 3, "a1"},
      {"text past column 74",
       padded("4") + padded(head) + padded(c1) + c2 + std::string(40, ' ') + "x\n", 4, "74"},
      // Numbers cut short read as other numbers (" 3." as 3 instead of 0.333333): every field
      // must reach the last column of its E13.6 or E12.5 format.
      {"a6 cut short at the end of the file",
       padded("4") + padded(head) + padded(c1) + " 4.443620e+00-3.158980e+00 3.", 4,
       "a6 (columns 27-39) does not fill its columns as E13.6 defines: \"3.\""},
      {"a6 without its exponent",
       padded("4") + padded(head) + padded(c1) + padded(" 4.443620e+00-3.158980e+00-6.666670"), 4,
       "a6 (columns 27-39) does not fill"},
      {"Q cut to four digits",
       padded("4") + padded("         p  c12  n13                       ls09n     1.943") +
           padded(c1) + padded(c2),
       2, "Q (columns 53-64) does not fill"},
      {"a0 empty", padded("4") + padded(head) + padded(std::string(13, ' ') + c1.substr(13)) +
           padded(c2), 3, "a0 (columns 1-13) is empty"},
      {"damage in the second set",
       padded("4") + padded(head) + padded(c1) + padded(c2) + padded("4") + padded(head) +
           padded(c1) + padded(" 4.443620e+00-3.158980e+00-6.6666.0e-01"),
       8, "a6"},
  };
  for (const auto &c : cases) {
    const auto read = ReadReaclib(c.text);
    ASSERT_TRUE(read.failure) << c.what;
    EXPECT_EQ(read.failure->code, ReaclibFailure::Code::DamagedLine) << c.what;
    EXPECT_EQ(read.failure->line, c.line) << c.what << ": " << read.failure->detail;
    EXPECT_NE(read.failure->detail.find("line " + std::to_string(c.line)), std::string::npos)
        << c.what << ": " << read.failure->detail;
    EXPECT_NE(read.failure->detail.find(c.says), std::string::npos)
        << c.what << ": " << read.failure->detail;
    EXPECT_TRUE(read.sets.empty()) << c.what;
  }
  // The same sets, sound, with CRLF line ends and without trailing blanks, are read.
  const auto sound = ReadReaclib("4\r\n" + head + "\r\n" + c1 + "\r\n" + c2 + "\r\n");
  ASSERT_FALSE(sound.failure) << sound.failure->detail;
  EXPECT_EQ(sound.sets.size(), 1u);
  // A missing path is a CannotOpen failure, distinct from a damaged line.
  EXPECT_EQ(ReadReaclibFile(kDataDir + "no_such_file.reaclib").failure->code,
            ReaclibFailure::Code::CannotOpen);
}

// A library that cannot be read says why, and a FIFO that no program writes to is refused at
// once rather than read as an empty library.
TEST(ReaclibRead, UnreadableLibrariesSayWhy) {
  // The process id keeps concurrent test runs from sharing the folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("reaclib_unreadable_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string fifo = (dir / "pipe.reaclib").string();
  // No program opens the write end, so a plain blocking open for reading would wait. The reader
  // must detect this and refuse at once.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = (dir / "big.reaclib").string();
  std::ofstream(big).put('4');
  // 300 MB is above the 256 MB limit the reader reports.
  std::filesystem::resize_file(big, 300u * 1024u * 1024u); // sparse: no disk is spent
  const std::string locked = (dir / "locked.reaclib").string();
  std::ofstream(locked) << "4\n";
  // With no permission bits, opening fails with EACCES ("Permission denied") for a non-root user.
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  struct Case {
    std::string path;
    const char *says;
  } cases[] = {
      {(dir / "missing.reaclib").string(), "No such file or directory"},
      {dir.string(), "it is a folder"},
      {fifo, "FIFO (named pipe) that no program writes to"},
      {big, "larger than 256 MB"},
      {"/dev/null", "it is a device"},
      {"/dev/zero", "it is a device"},
      {locked, "Permission denied"},
  };
  for (const Case &c : cases) {
    // The root user bypasses file permission bits, so this case cannot fail there.
    if (c.path == locked && ::geteuid() == 0) continue; // root reads any file
    const auto read = ReadReaclibFile(c.path);
    ASSERT_TRUE(read.failure) << c.path;
    EXPECT_EQ(read.failure->code, ReaclibFailure::Code::CannotOpen) << c.path;
    // The detail must name the path as well as the reason.
    EXPECT_NE(read.failure->detail.find(c.path), std::string::npos) << read.failure->detail;
    EXPECT_NE(read.failure->detail.find(c.says), std::string::npos) << read.failure->detail;
  }
  // Ordinary permissions come back before the folder and its files are removed.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  std::filesystem::remove_all(dir);
}

TEST(ReaclibNuclides, NamesFromMassAndChargeAndBack) {
  struct Case {
    int A, Z;
    const char *name; // nullptr: no name
  } cases[] = {{1, 0, "n"},     {1, 1, "p"},        {2, 1, "d"},         {3, 1, "t"},
               {4, 2, "he4"},   {12, 6, "c12"},     {14, 7, "n14"},      {26, 13, "al26"},
               {31, 15, "p31"}, {107, 47, "ag107"}, {294, 118, "og294"}, {4, 1, "h4"},
               {2, 0, nullptr}, {0, 0, nullptr},    {5, 119, nullptr},   {1, 2, nullptr}};
  for (const auto &c : cases) {
    const auto name = NuclideName(c.A, c.Z);
    if (!c.name) {
      EXPECT_FALSE(name) << c.A << " " << c.Z;
      continue;
    }
    ASSERT_TRUE(name) << c.A << " " << c.Z;
    EXPECT_EQ(*name, c.name);
    // Every named nuclide must parse back to the same mass and charge.
    const auto back = ParseNuclideName(c.name);
    ASSERT_TRUE(back) << c.name;
    EXPECT_EQ(*back, (Nuclide{c.A, c.Z})) << c.name;
  }
  // Symbols at the ends and in the middle of the table of elements.
  EXPECT_EQ(ElementSymbol(1), "h");
  EXPECT_EQ(ElementSymbol(26), "fe");
  EXPECT_EQ(ElementSymbol(82), "pb");
  EXPECT_EQ(ElementSymbol(92), "u");
  EXPECT_EQ(ElementSymbol(118), "og");
  // Surrounding blanks are dropped, case is lowered and "h1" becomes "p". A string that is not a
  // nuclide name, like "al-6", is returned as given.
  EXPECT_EQ(CanonicalNuclideName(" H1 "), "p");
  EXPECT_EQ(CanonicalNuclideName("al-6"), "al-6");
  EXPECT_FALSE(ParseNuclideName("xx12"));
  EXPECT_FALSE(ParseNuclideName("c"));

  // Captures named from the reaction record: masses in u, the compound nucleus as product.
  struct Capture {
    double A1, Z1, A2, Z2;
    const char *names; // "reactant reactant product", or nullptr
  } captures[] = {{1.007825, 1, 12, 6, "p c12 n13"},
                  {4.002603, 2, 11.99999, 6, "he4 c12 o16"},
                  {1.008665, 0, 55.934936, 26, "n fe56 fe57"},
                  {1, 1, 14.003074, 7, "p n14 o15"},
                  {1, 1.5, 12, 6, nullptr},
                  {0, 0, 12, 6, nullptr},
                  {1, 1, 300, 118, nullptr}};
  for (const auto &c : captures) {
    const auto names = CaptureReactionNames(c.A1, c.Z1, c.A2, c.Z2);
    ASSERT_EQ(names.has_value(), c.names != nullptr) << c.A1 << " " << c.Z1;
    if (names) {
      EXPECT_EQ(names->reactants[0] + " " + names->reactants[1] + " " + names->products[0],
                c.names);
    }
  }
}

// The rates of a written file as the independent slicer reads them.
std::vector<SlicedSet> sliceWithPython(const std::string &path) {
  // The temperatures are appended with std::to_string, whose six fixed decimals represent all four
  // exactly.
  std::string command = "/usr/bin/python3 " + kDataDir + "slice_rates.py " + path;
  for (const double T9 : kTemperatures) command += " " + std::to_string(T9);
  FILE *pipe = popen(command.c_str(), "r");
  std::string output;
  // If popen fails, the output stays empty and no sets come back, so the caller's size assertion
  // reports it.
  if (pipe) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
  }
  std::istringstream in(output);
  // No file name is passed, because the slicer's output for a single file has no file column.
  return parseSlicerLines(in);
}

ReaclibSet makeSet(std::vector<std::string> reactants, std::vector<std::string> products, char flag,
                   double Q, std::array<double, 7> a) {
  ReaclibSet set;
  set.reactants = std::move(reactants);
  set.products = std::move(products);
  // A four-character label, the width the header gives the label before the flag. Tests that need
  // another label set it afterwards.
  set.label = "trva";
  set.flag = flag;
  set.Q = Q;
  set.a = a;
  return set;
}

TEST(ReaclibWrite, PublishedSetsComeOutColumnForColumn) {
  const auto read = ReadReaclibFile(kDataDir + "v1_layout.reaclib");
  ASSERT_FALSE(read.failure);
  const auto sets = FindSets(read.sets, {"p", "c12"}, {"n13"});
  // The sets appear in the order FindSets returns them, and that order fixes the expected text.
  const auto written = WriteReaclib(sets);
  ASSERT_FALSE(written.failure);
  // The published lines, blank-padded, each set after its own chapter line.
  const std::string expected =
      padded("4") + padded("         p  c12  n13                       ls09n     1.94300e+00") +
      padded(" 1.714820e+01 0.000000e+00-1.369200e+01-2.308810e-01") +
      padded(" 4.443620e+00-3.158980e+00-6.666670e-01") + padded("4") +
      padded("         p  c12  n13                       ls09r     1.94300e+00") +
      padded(" 1.754280e+01-3.778490e+00-5.107350e+00-2.241110e+00") +
      padded(" 1.488830e-01 0.000000e+00-1.500000e+00");
  EXPECT_EQ(written.text, expected);
}

TEST(ReaclibWrite, ReadBackByTheIndependentSlicer) {
  // A capture with a non-resonant and a resonant set, a reverse set with a negative Q, a weak
  // decay, a three-body set, and coefficients of every sign and size a fit can give.
  std::vector<ReaclibSet> sets = {
      makeSet({"p", "c12"}, {"n13"}, 'n', 1.9435,
              {17.1482, 0, -13.692, -0.230881, 4.44362, -3.15898, -2.0 / 3}),
      makeSet({"p", "c12"}, {"n13"}, 'r', 1.9435,
              {17.5428, -3.77849, -5.10735, -2.24111, 0.148883, 0, -1.5}),
      makeSet({"n13"}, {"p", "c12"}, 'n', -1.9435,
              {40.7328, -21.5826, -13.692, -0.230881, 4.44362, -3.15898, 5.0 / 6}),
      makeSet({"n13"}, {"c13"}, 'w', 2.22047, {std::log(std::log(2.0) / 597.9), 0, 0, 0, 0, 0, 0}),
      makeSet({"he4", "he4", "he4"}, {"c12"}, 'r', 7.27474,
              {-0.971052, 1.23456789e-7, -37.06, 29.3493, -115.507, -10, -4.0 / 3}),
      makeSet({"p", "al26"}, {"si27"}, 'r', 7.46316,
              {-123.456789, -0.0612345678, 98.7654321, -1E-12, 3.3333333e-5, 0, -1.5}),
  };
  sets[2].reverse = true;
  sets[3].label = "wc12";
  const auto written = WriteReaclib(sets);
  ASSERT_FALSE(written.failure) << written.failure->detail;
  std::istringstream lines(written.text);
  std::string line;
  int count = 0;
  // Each line must be exactly 74 columns. Each set takes four lines: chapter, header and two
  // coefficient lines.
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_EQ(line.size(), 74u) << "line " << count;
  }
  EXPECT_EQ(count, 4 * static_cast<int>(sets.size()));

  const auto path = std::filesystem::temp_directory_path() /
                    ("reaclib_write_" + std::to_string(::getpid()) + ".reaclib");
  std::ofstream(path) << written.text;
  const auto sliced = sliceWithPython(path.string());
  std::filesystem::remove(path);
  ASSERT_EQ(sliced.size(), sets.size());
  const char *chapters[] = {"p+c12 n13", "p+c12 n13",       "n13 p+c12",
                            "n13 c13",   "he4+he4+he4 c12", "p+al26 si27"};
  for (std::size_t k = 0; k < sets.size(); ++k) {
    EXPECT_EQ(sliced[k].reactants + " " + sliced[k].products, chapters[k]) << "set " << k;
    EXPECT_EQ(sliced[k].label, sets[k].label);
    EXPECT_EQ(sliced[k].flag, std::string(1, sets[k].flag));
    EXPECT_EQ(sliced[k].reverse == "v", sets[k].reverse);
    // Q is written as E12.5, five decimals of a mantissa from 1 to 10, so rounding moves it by at
    // most 5E-6 relative.
    EXPECT_NEAR(sliced[k].Q, sets[k].Q, 5E-6 * std::fabs(sets[k].Q)) << "set " << k;
    // What a network reads from the file is what this program reads back from it.
    const auto readBack = ReadReaclib(written.text);
    ASSERT_FALSE(readBack.failure);
    for (int t = 0; t < 4; ++t) {
      const double T9 = kTemperatures[t];
      const double back = ReaclibRate(readBack.sets[k], T9);
      // Rates that underflow give no meaningful ratio.
      if (back < 1E-300) continue;
      // Both sides read the same written digits, so only the arithmetic may differ.
      EXPECT_NEAR(sliced[k].rates[t] / back, 1.0, 1E-6) << "set " << k << " T9 = " << T9;
      // Against the unrounded coefficients the seven written digits of each a_i move ln(rate)
      // by at most half a unit of the last digit times its basis function.
      const auto &a = sets[k].a;
      const double t13 = std::cbrt(T9);
      // The terms' T9 dependences: constant, 1/T9, T9^(-1/3), T9^(1/3), T9, T9^(5/3) and ln T9.
      // The last is taken in magnitude, since the bound adds sizes.
      const double basis[7] = {
          1, 1 / T9, 1 / t13, t13, T9, T9 * t13 * t13, std::fabs(std::log(T9))};
      double bound = 1E-12;
      for (int i = 0; i < 7; ++i)
        if (a[i] != 0)
          bound += 0.5E-6 * std::pow(10.0, std::floor(std::log10(std::fabs(a[i])))) * basis[i];
      EXPECT_NEAR(std::log(sliced[k].rates[t] / ReaclibRate(sets[k], T9)), 0.0, bound)
          << "set " << k << " T9 = " << T9;
    }
  }
}

TEST(ReaclibWrite, RefusesWhatTheColumnsCannotHold) {
  // The sound weak set written first occupies position 0, so the reported 1 points at the refused
  // set. No text is produced even though the first set could be written.
  const std::array<double, 7> a = {1, 0, 0, 0, 0, 0, 0};
  struct Case {
    const char *what;
    ReaclibSet set;
    const char *says;
  } cases[] = {
      {"two reactants, no product", makeSet({"p", "c12"}, {}, 'n', 1, a), "chapter"},
      {"three reactants, three products", makeSet({"p", "p", "p"}, {"he3", "n", "n"}, 'n', 1, a),
       "chapter"},
      {"a six-character name", makeSet({"p", "ag1077"}, {"cd108"}, 'n', 1, a), "ag1077"},
      {"a flag s", makeSet({"p", "c12"}, {"n13"}, 's', 1, a), "flag"},
      {"Q not finite", makeSet({"p", "c12"}, {"n13"}, 'n', NAN, a), "Q"},
      {"a0 = 1E100", makeSet({"p", "c12"}, {"n13"}, 'n', 1, {1E100, 0, 0, 0, 0, 0, 0}), "a0"},
  };
  for (auto &c : cases) {
    const auto written = WriteReaclib({makeSet({"p"}, {"n"}, 'w', 0.78, a), c.set});
    ASSERT_TRUE(written.failure) << c.what;
    EXPECT_EQ(written.failure->line, 1) << c.what;
    EXPECT_NE(written.failure->detail.find(c.says), std::string::npos) << written.failure->detail;
    EXPECT_TRUE(written.text.empty());
  }
  ReaclibSet longLabel = makeSet({"p", "c12"}, {"n13"}, 'n', 1, a);
  // Five characters overrun the four-column label field.
  longLabel.label = "trvaX";
  EXPECT_TRUE(WriteReaclib({longLabel}).failure);
  // Every chapter, written and read back, keeps its counts.
  for (int chapter = 1; chapter <= 11; ++chapter) {
    const auto counts = CountsOfChapter(chapter);
    ASSERT_TRUE(counts);
    ReaclibSet set = makeSet(std::vector<std::string>(counts->reactants, "he4"),
                             std::vector<std::string>(counts->products, "n"), 'n', 0, a);
    const auto read = ReadReaclib(WriteReaclib({set}).text);
    ASSERT_FALSE(read.failure) << chapter;
    ASSERT_EQ(read.sets.size(), 1u);
    EXPECT_EQ(read.sets[0].chapter, chapter);
    EXPECT_EQ(read.sets[0].reactants.size(), static_cast<std::size_t>(counts->reactants));
    EXPECT_EQ(read.sets[0].products.size(), static_cast<std::size_t>(counts->products));
  }
}

} // namespace
} // namespace tarvena::reaclib
