/*
 * Reads the two rate compilations from text into entry vectors, finds an entry by its entrance
 * channel and names a channel for display. LoadCompilationLists reads both files through a bounded
 * read and parses each with its own parser. Only when both succeed does it move them into the
 * caller's CompilationLists, such as the shared one from compilationLists(). The Find functions
 * scan those vectors in file order and compare each entry's stored charges and masses with the
 * caller's rounded numbers through sameEntrance.
 */
#include "compilations.h"

#include "common/boundedread.h"
#include "common/format.h"

#include <cmath>

namespace tarvena {

namespace {

// Splits on '\n' and drops one trailing '\r' per line, so "a\r\nb\n" gives {"a", "b"}. A final
// newline adds no empty line because the loop stops once start reaches the end. Blank lines inside
// the text are kept and reach the parsers as records.
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  // Blank lines at the end of a file are not records.
  while (!lines.empty() && Trim(lines.back()).empty()) lines.pop_back();
  return lines;
}

std::string lineError(std::size_t lineIndex, const std::string &what) {
  return "line " + std::to_string(lineIndex + 1) + ": " + what;
}

} // namespace

namespace {

// The caller's numbers are rounded with std::nearbyint, which takes halves to even in the default
// rounding mode. The entry's numbers are compared exactly, so an entry holding a non-whole A or Z
// never matches. The exchanged test lets p + 14N find an entry listed as 14N + p.
bool sameEntrance(double entryA1, double entryZ1, double entryA2, double entryZ2, double A1,
                  double Z1, double A2, double Z2) {
  A1 = std::nearbyint(A1);
  Z1 = std::nearbyint(Z1);
  A2 = std::nearbyint(A2);
  Z2 = std::nearbyint(Z2);
  const bool direct = entryA1 == A1 && entryZ1 == Z1 && entryA2 == A2 && entryZ2 == Z2;
  const bool exchanged = entryA1 == A2 && entryZ1 == Z2 && entryA2 == A1 && entryZ2 == Z1;
  return direct || exchanged;
}

std::string nucleusLabel(double A, double Z) {
  static const char *const symbols[] = {
      "n",  "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al",
      "Si", "P",  "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co",
      "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr"};
  // lround rounds halves away from zero, unlike the matching above. The light particles are tested
  // first, so A = 4, Z = 2 shows as "a". A = 14, Z = 7 indexes the symbols and gives "14N". Z = 0
  // with A other than 1, a negative Z, or a Z past the last symbol gives the numeric form.
  const long a = std::lround(A), z = std::lround(Z);
  if (a == 1 && z == 0) return "n";
  if (a == 1 && z == 1) return "p";
  if (a == 2 && z == 1) return "d";
  if (a == 3 && z == 1) return "t";
  if (a == 4 && z == 2) return "a";
  if (z >= 1 && z < static_cast<long>(std::size(symbols))) return std::to_string(a) + symbols[z];
  return "(A=" + std::to_string(a) + " Z=" + std::to_string(z) + ")";
}

std::string wholeNumber(double x) {
  return std::isfinite(x) ? std::to_string(std::lround(x)) : std::string("?");
}

} // namespace

const CA88Entry *FindCA88Entry(const CompilationLists &lists, double A1, double Z1, double A2,
                               double Z2) {
  // The entry stores Z before A, so A1, Z1, A2, Z2 sit at indexes 2, 1, 4, 3.
  for (const CA88Entry &e : lists.ca88)
    if (sameEntrance(e.nuclei[2], e.nuclei[1], e.nuclei[4], e.nuclei[3], A1, Z1, A2, Z2)) return &e;
  return nullptr;
}

const KestoEntry *FindKestoEntry(const CompilationLists &lists, double A1, double Z1, double A2,
                                 double Z2) {
  for (const KestoEntry &e : lists.kesto)
    if (sameEntrance(e.scaled[2], e.scaled[1], e.scaled[4], e.scaled[3], A1, Z1, A2, Z2)) return &e;
  return nullptr;
}

std::string EntranceChannelLabel(double A1, double Z1, double A2, double Z2) {
  // A non-finite number skips the symbols and prints only the four numbers, so nucleusLabel never
  // rounds NaN or infinity.
  if (!std::isfinite(A1) || !std::isfinite(Z1) || !std::isfinite(A2) || !std::isfinite(Z2))
    return "A1=" + wholeNumber(A1) + " Z1=" + wholeNumber(Z1) + ", A2=" + wholeNumber(A2) +
           " Z2=" + wholeNumber(Z2);
  return nucleusLabel(A1, Z1) + " + " + nucleusLabel(A2, Z2) + " (A1=" + wholeNumber(A1) +
         " Z1=" + wholeNumber(Z1) + ", A2=" + wholeNumber(A2) + " Z2=" + wholeNumber(Z2) + ")";
}

CompilationLists &compilationLists() {
  static CompilationLists lists;
  return lists;
}

std::optional<std::vector<CA88Entry>> ParseCA88List(std::string_view text, std::string &error) {
  const auto lines = splitLines(text);
  if (lines.empty()) {
    error = "the list is empty";
    return std::nullopt;
  }
  // There is one record per line, so the line count is the record count, checked before any field
  // is parsed.
  if (lines.size() > kMaxCA88Entries) {
    error = "the list holds " + std::to_string(lines.size()) + " lines, more than " +
            std::to_string(kMaxCA88Entries);
    return std::nullopt;
  }
  std::vector<CA88Entry> entries;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto fields = SplitFields(lines[i]);
    // 68 = name + Q value + 6 nuclei + 60 rates: fields[2..7] fill nuclei[1..6] and fields[8..67]
    // fill rate[1..60]. Only the rates are tested with IsNumber.
    if (fields.size() != 68) {
      error = lineError(i, "expected 68 fields (name, value, 6 coefficients, 60 rates), found " +
                               std::to_string(fields.size()));
      return std::nullopt;
    }
    CA88Entry e;
    e.name = fields[0];
    e.qValue = Val(fields[1]);
    for (int j = 1; j <= 6; ++j) e.nuclei[j] = Val(fields[1 + j]);
    for (int j = 1; j <= 60; ++j) {
      if (!IsNumber(fields[7 + j])) {
        error = lineError(i, "rate " + std::to_string(j) + " is not a number");
        return std::nullopt;
      }
      e.rate[j] = Val(fields[7 + j]);
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

std::optional<std::vector<KestoEntry>> ParseKestoList(std::string_view text, std::string &error) {
  const auto lines = splitLines(text);
  if (lines.empty()) {
    error = "the list is empty";
    return std::nullopt;
  }
  // A record is a header plus three rate lines, so a 10-line text fails here before any record is
  // read.
  if (lines.size() % 4 != 0) {
    error = "the list ends inside a record: " + std::to_string(lines.size()) +
            " lines is not a whole number of four-line records";
    return std::nullopt;
  }
  if (lines.size() / 4 > kMaxKestoEntries) {
    error = "the list holds more than " + std::to_string(kMaxKestoEntries) + " records";
    return std::nullopt;
  }
  std::vector<KestoEntry> entries;
  for (std::size_t r = 0; r < lines.size(); r += 4) {
    const auto header = SplitFields(lines[r]);
    if (header.size() < 10) {
      error =
          lineError(r, "a record header needs 10 fields, found " + std::to_string(header.size()));
      return std::nullopt;
    }
    KestoEntry e;
    e.name = header[0];
    e.qValue = Val(header[1]);
    e.lowestT9 = Val(header[2]);
    const double n = Val(header[3]);
    // The rate arrays hold indexes 1..60, so n of 2.5 or 61 is refused.
    if (n < 1 || n > 60 || n != static_cast<int>(n)) {
      error = lineError(r, "the number of temperatures must be a whole number from 1 to 60");
      return std::nullopt;
    }
    e.n = static_cast<int>(n);
    std::array<double, 10> f{};
    for (int k = 4; k <= 9; ++k) f[k] = Val(header[k]);
    // Each number is a header field times another: fields 6 and 5 by field 4, fields 9 and 8 by
    // field 7. With fields 4, 5, 6 = 2, 4, 2 the first nucleus gets Z1 = 4 and A1 = 8.
    e.scaled[1] = f[6] * f[4];
    e.scaled[2] = f[5] * f[4];
    e.scaled[3] = f[9] * f[7];
    e.scaled[4] = f[8] * f[7];
    for (int m = 1; m <= 3; ++m) {
      const auto values = SplitFields(lines[r + m]);
      // Values past the first n on a rate line are ignored, and rate[m][j] for j above n stays
      // zero.
      if (values.size() < static_cast<std::size_t>(e.n)) {
        error = lineError(r + m, "expected " + std::to_string(e.n) + " rates, found " +
                                     std::to_string(values.size()));
        return std::nullopt;
      }
      for (int j = 1; j <= e.n; ++j) {
        if (!IsNumber(values[j - 1])) {
          error = lineError(r + m, "rate " + std::to_string(j) + " is not a number");
          return std::nullopt;
        }
        e.rate[m][j] = Val(values[j - 1]);
      }
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

std::string LoadCompilationLists(const std::string &folder, CompilationLists &lists) {
  // Bounded before they are read whole: the folder is the user's choice.
  auto readFile = [](const std::string &path, std::string &text) {
    BoundedRead file = readFileBounded(path);
    if (!file.ok()) return false;
    text = std::move(file.bytes);
    return true;
  };
  const std::string ca88Path = folder + "/list_ca88";
  const std::string kestoPath = folder + "/list_kesto";
  std::string text, error;
  // Both files are read and parsed before either list is stored, so any failure returns with
  // `lists` as it was. CA88 goes first, so when both are bad its error is the one reported.
  if (!readFile(ca88Path, text)) return "The compilation list " + ca88Path + " cannot be read.";
  auto ca88 = ParseCA88List(text, error);
  if (!ca88) return "The compilation list " + ca88Path + " is malformed (" + error + ").";
  if (!readFile(kestoPath, text)) return "The compilation list " + kestoPath + " cannot be read.";
  auto kesto = ParseKestoList(text, error);
  if (!kesto) return "The compilation list " + kestoPath + " is malformed (" + error + ").";
  lists.ca88 = std::move(*ca88);
  lists.kesto = std::move(*kesto);
  return {};
}

} // namespace tarvena
