// Nuclide names of the seven-parameter rate libraries used by nucleosynthesis networks: "n", "p",
// "d", "t" for the neutron and the hydrogen isotopes, otherwise the lower-case element symbol
// followed by the mass number ("he4", "c12", "al26").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvena::reaclib {

// Mass number A and charge number Z of a nuclide.
struct Nuclide {
  int A = 0;
  int Z = 0;
  bool operator==(const Nuclide &) const = default;
};

// The lower-case element symbol of Z = 1 ... 118 from the NUBASE2020 table (reaction/nuclides.h),
// nothing outside that range.
std::optional<std::string> ElementSymbol(int Z);

// The library name of (A, Z); nothing for A < 1, Z < 0, Z > 118, Z > A or a bare neutron
// cluster (Z = 0 with A > 1).
std::optional<std::string> NuclideName(int A, int Z);

// (A, Z) of a library name, case and surrounding blanks ignored; "h1", "h2", "h3" and "n1" are
// read as "p", "d", "t" and "n". Nothing for a name that is not an element symbol followed by a
// mass number (isomer names such as "al-6" included).
std::optional<Nuclide> ParseNuclideName(std::string_view name);

// The name a set is looked up by: NuclideName of a parsed name, otherwise the name in lower case
// without blanks.
std::string CanonicalNuclideName(std::string_view name);

// The names of a radiative capture from the reaction record of a calculation window (masses in
// u, charges): the two nuclei as reactants, the compound nucleus as the product. The mass number
// is Int(A + 0.1), the record's own convention for masses typed slightly below a whole number.
// Nothing when a charge is not a whole number or a nuclide has no name.
struct CaptureNames {
  std::vector<std::string> reactants; // nucleus 1, nucleus 2
  std::vector<std::string> products;  // the compound nucleus
};
std::optional<CaptureNames> CaptureReactionNames(double A1, double Z1, double A2, double Z2);

} // namespace tarvena::reaclib
