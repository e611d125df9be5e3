/*
 * Translates between (A, Z) and the lower-case library names of nuclides, in both directions. A
 * table of lower-case element symbols is built once from ElementSymbolOfZ and backs ElementSymbol,
 * NuclideName and ParseNuclideName. CanonicalNuclideName parses a name and rebuilds it, so that
 * differently written names of one nuclide give one key. CaptureReactionNames applies NuclideName
 * to the two nuclei and to their sum.
 */
#include "rate/reaclib_nuclides.h"

#include "reaction/nuclides.h"

#include <array>
#include <cctype>
#include <cmath>

namespace tarvena::reaclib {

namespace {

// The lower-case element symbols of the NUBASE2020 table, index Z = 1 ... 118 (0 unused).
const std::array<std::string, 119> &symbols() {
  // Built by the lambda on the first call and kept for the program's life; a Z whose symbol is
  // absent stays an empty string, which ElementSymbol turns into nothing.
  static const std::array<std::string, 119> table = [] {
    std::array<std::string, 119> out;
    for (int Z = 1; Z <= 118; ++Z)
      for (const char c : ElementSymbolOfZ(Z).value_or(""))
        out[static_cast<std::size_t>(Z)].push_back(
            static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
  }();
  return table;
}

// Drops every blank, inner ones too, so "He 4" and "he4" read alike; tabs and other white space
// stay.
std::string lowerWithoutBlanks(std::string_view name) {
  std::string out;
  for (const char c : name)
    if (c != ' ') out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

} // namespace

std::optional<std::string> ElementSymbol(int Z) {
  if (Z < 1 || Z > 118 || symbols()[static_cast<std::size_t>(Z)].empty()) return std::nullopt;
  return symbols()[static_cast<std::size_t>(Z)];
}

std::optional<std::string> NuclideName(int A, int Z) {
  if (A < 1 || Z < 0 || Z > A) return std::nullopt;
  // Names made only of neutrons exist just for A = 1: Z = 0 with A = 2 gives nothing.
  if (Z == 0) return A == 1 ? std::optional<std::string>("n") : std::nullopt;
  // H-1, H-2 and H-3 get their one-letter names; from A = 4 on, hydrogen falls through to "h4" and
  // so on.
  if (Z == 1 && A <= 3) return std::string(A == 1 ? "p" : A == 2 ? "d" : "t");
  const auto symbol = ElementSymbol(Z);
  if (!symbol) return std::nullopt;
  return std::string(*symbol) + std::to_string(A);
}

std::optional<Nuclide> ParseNuclideName(std::string_view name) {
  const std::string s = lowerWithoutBlanks(name);
  if (s == "n") return Nuclide{1, 0};
  if (s == "p") return Nuclide{1, 1};
  if (s == "d") return Nuclide{2, 1};
  if (s == "t") return Nuclide{3, 1};
  // Counts the leading letters; the rest must be 1 to 3 digits without a leading zero, so A stays
  // below 1000 and "c012" is refused.
  std::size_t letters = 0;
  while (letters < s.size() && std::isalpha(static_cast<unsigned char>(s[letters]))) ++letters;
  if (letters == 0 || letters == s.size() || s.size() - letters > 3 || s[letters] == '0')
    return std::nullopt;
  int A = 0;
  for (std::size_t k = letters; k < s.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(s[k]))) return std::nullopt;
    A = 10 * A + (s[k] - '0');
  }
  const std::string_view symbol(s.data(), letters);
  // Checked before the symbol search, where "n" is nitrogen and "n1" would fail the A < Z test.
  if (symbol == "n" && A == 1) return Nuclide{1, 0};
  for (int Z = 1; Z <= 118; ++Z)
    if (symbols()[static_cast<std::size_t>(Z)] == symbol) {
      if (A < Z) return std::nullopt;
      return Nuclide{A, Z};
    }
  return std::nullopt;
}

std::string CanonicalNuclideName(std::string_view name) {
  if (const auto nuclide = ParseNuclideName(name))
    if (const auto canonical = NuclideName(nuclide->A, nuclide->Z)) return *canonical;
  // Names that cannot be parsed, such as isomer names, are still compared in one spelling.
  return lowerWithoutBlanks(name);
}

std::optional<CaptureNames> CaptureReactionNames(double A1, double Z1, double A2, double Z2) {
  const double values[] = {A1, Z1, A2, Z2};
  for (const double v : values)
    if (!std::isfinite(v) || v < 0 || v > 1000) return std::nullopt;
  if (Z1 != std::floor(Z1) || Z2 != std::floor(Z2)) return std::nullopt;
  // A mass typed as 3.95 becomes Int(4.05) = 4, and 12.0 stays 12; Z is already known to be a
  // whole number.
  const int a1 = static_cast<int>(A1 + 0.1), a2 = static_cast<int>(A2 + 0.1);
  const int z1 = static_cast<int>(Z1), z2 = static_cast<int>(Z2);
  const auto n1 = NuclideName(a1, z1), n2 = NuclideName(a2, z2);
  // Example: (12, 6) and (1, 1) give "c12" and "p", and the compound (13, 7) gives "n13".
  const auto compound = NuclideName(a1 + a2, z1 + z2);
  if (!n1 || !n2 || !compound) return std::nullopt;
  return CaptureNames{{*n1, *n2}, {*compound}};
}

} // namespace tarvena::reaclib
