/*
 * Parses the compiled-in ground-state table once into maps keyed by (A, Z) and by Z, and answers
 * lookups by numbers or by a typed name. RecordSpin turns a table spin into the reaction record's
 * convention. The mass-number helpers compare a rate with whole-number masses against one with the
 * table's atomic masses, computed through ReactionConstants.
 */
#include "reaction/nuclides.h"

#include "reaction/reaction.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

namespace tarvena {

// The text of data/nuclides/nubase2020_ground_states.txt, compiled in (nuclide_table_data.cpp is
// generated from it when the build is configured).
extern const char *const kNubaseGroundStates;

namespace {

// byAZ holds one entry per (A, Z). symbolOfZ holds the symbol of the first nuclide read for each
// Z; the neutron, with Z = 0, is left out.
struct Table {
  std::map<std::pair<int, int>, NuclideData> byAZ;
  std::map<int, std::string> symbolOfZ;
};

const Table &table() {
  static const Table t = [] {
    Table out;
    std::istringstream in(kNubaseGroundStates);
    std::string line;
    while (std::getline(in, line)) {
      // Comment lines, blank lines and lines without eight readable fields are skipped. For a
      // repeated (A, Z), emplace keeps the first line.
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      NuclideData d;
      std::string massQuality, spinQuality;
      if (!(fields >> d.A >> d.Z >> d.symbol >> d.atomicMass >> massQuality >> d.twoJ >>
            d.parity >> spinQuality))
        continue;
      d.massEstimated = massQuality == "s";
      d.spinTentative = spinQuality == "t" || spinQuality == "s";
      if (d.Z >= 1) out.symbolOfZ.emplace(d.Z, d.symbol);
      out.byAZ.emplace(std::make_pair(d.A, d.Z), std::move(d));
    }
    return out;
  }();
  return t;
}

std::string lower(std::string_view s) {
  std::string out;
  for (const char c : s)
    if (c != ' ' && c != '-') out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

// Z of a lower-case element symbol, given the mass number (the symbol "n" is the neutron for
// A = 1 and nitrogen otherwise).
std::optional<int> chargeOfSymbol(const std::string &symbol, int A) {
  if (symbol == "n" && A == 1) return 0;
  for (const auto &[Z, s] : table().symbolOfZ)
    if (lower(s) == symbol) return Z;
  return std::nullopt;
}

} // namespace

std::optional<NuclideData> FindNuclide(int A, int Z) {
  const auto &t = table().byAZ;
  const auto it = t.find({A, Z});
  if (it == t.end()) return std::nullopt;
  return it->second;
}

std::optional<NuclideData> FindNuclide(std::string_view name) {
  const std::string s = lower(name);
  if (s == "n") return FindNuclide(1, 0);
  if (s == "p") return FindNuclide(1, 1);
  if (s == "d") return FindNuclide(2, 1);
  if (s == "t") return FindNuclide(3, 1);
  if (s == "a" || s == "alpha") return FindNuclide(4, 2);
  // Mass number and symbol, in either order: "14n", "n14".
  std::string digits, letters;
  // take reads digits, or in letter mode only letters, from position k. The two calls split "14n"
  // or "n14" into "14" and "n". Anything left over, as in "14n15", leaves k short of the end and
  // the name fails. The limit of three digits keeps stoi in range.
  const bool digitsFirst = !s.empty() && std::isdigit(static_cast<unsigned char>(s[0]));
  std::size_t k = 0;
  auto take = [&](std::string &into, bool digit) {
    while (k < s.size() && (std::isdigit(static_cast<unsigned char>(s[k])) != 0) == digit &&
           (digit || std::isalpha(static_cast<unsigned char>(s[k]))))
      into.push_back(s[k++]);
  };
  take(digitsFirst ? digits : letters, digitsFirst);
  take(digitsFirst ? letters : digits, !digitsFirst);
  if (k != s.size() || digits.empty() || letters.empty() || digits.size() > 3) return std::nullopt;
  const int A = std::stoi(digits);
  const auto Z = chargeOfSymbol(letters, A);
  if (!Z) return std::nullopt;
  return FindNuclide(A, *Z);
}

std::optional<std::string> ElementSymbolOfZ(int Z) {
  const auto &symbols = table().symbolOfZ;
  const auto it = symbols.find(Z);
  if (it == symbols.end()) return std::nullopt;
  return it->second;
}

std::optional<int> RecordSpin(const NuclideData &nuclide) {
  if (nuclide.twoJ < 0) return std::nullopt;
  // Odd A keeps 2J and even A halves it: twoJ = 1 for A = 13 gives 1, and twoJ = 2 for A = 14
  // gives 1.
  return nuclide.A % 2 == 1 ? nuclide.twoJ : nuclide.twoJ / 2;
}

namespace {

// The rate's dependence on the reduced mass at T9 for a constant S-factor (see the header).
double massDependence(double A1, double A2, double Z1, double Z2, double T9) {
  // Uses default constants and zero spins, so the constants window does not affect it. tau is 3 E0
  // / kT, with E0 = CE0 T9^(2/3) and kT = T9 / invBoltzmann.
  const PhysicalConstants constants;
  const ReactionQuantities q = ReactionConstants(A1, A2, Z1, Z2, 0, 0, constants);
  if (Z1 * Z2 == 0) return 1.0 / std::sqrt(q.mu);
  const double tau = 3.0 * q.CE0 * std::cbrt(T9 * T9) * constants.invBoltzmann / T9;
  return std::exp(-tau) * (1.0 + 5.0 / (12.0 * tau)) / std::cbrt(q.mu);
}

} // namespace

std::optional<double> MassNumberRateExcess(double A1, double Z1, double A2, double Z2, double T9) {
  if (!(T9 > 0) || !(A1 > 0) || !(A2 > 0)) return std::nullopt;
  // Adding 0.1 before truncation turns a typed 13.9999 into mass number 14.
  const auto n1 = FindNuclide(static_cast<int>(A1 + 0.1), static_cast<int>(std::lround(Z1)));
  const auto n2 = FindNuclide(static_cast<int>(A2 + 0.1), static_cast<int>(std::lround(Z2)));
  if (!n1 || !n2) return std::nullopt;
  return massDependence(A1, A2, Z1, Z2, T9) /
             massDependence(n1->atomicMass, n2->atomicMass, Z1, Z2, T9) -
         1.0;
}

bool IsMassNumberInPlaceOfMass(double mass, double Z) {
  // Only whole masses from 1 to 400 with a whole Z qualify. Mass 12 with Z = 6 gives false because
  // the table's atomic mass for that nuclide is exactly 12.
  if (!(mass >= 1) || mass != std::floor(mass) || Z != std::floor(Z) || mass > 400) return false;
  const auto nuclide = FindNuclide(static_cast<int>(mass), static_cast<int>(Z));
  return nuclide && nuclide->atomicMass != mass;
}

} // namespace tarvena
