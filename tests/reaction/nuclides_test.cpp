// The NUBASE2020 ground-state table: atomic masses against the mass excesses converted by hand
// (tests/data/reaction/make_nubase_masses.py), names of nuclides, the record's spin convention,
// and the effect of mass numbers on a rate against mpmath integrals
// (tests/data/rate/make_masses_cases.py).
#include "reaction/nuclides.h"
#include "support/reference_table.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvena {
namespace {

using tarvena::testing::ReadTable;

TEST(Nuclides, AtomicMassesAndSpinsAreNubase2020s) {
  int checked = 0;
  for (const auto &row : ReadTable("reaction/nubase_masses.txt")) {
    SCOPED_TRACE(row.fields[0]);
    const int A = std::stoi(row.fields[1]), Z = std::stoi(row.fields[2]);
    const auto byAZ = FindNuclide(A, Z);
    const auto byName = FindNuclide(row.fields[0]);
    ASSERT_TRUE(byAZ && byName);
    // The table keeps 11 decimals of u (0.01 eV).
    EXPECT_NEAR(byAZ->atomicMass, std::stod(row.fields[4]), 1e-11);
    EXPECT_EQ(byAZ->twoJ, std::stoi(row.fields[5]));
    EXPECT_EQ(byName->A, A);
    EXPECT_EQ(byName->Z, Z);
    ++checked;
  }
  EXPECT_EQ(checked, 9);
}

TEST(Nuclides, NamesInEitherOrderAndTheLightParticles) {
  struct Case {
    const char *name;
    int A, Z;
  };
  const Case cases[] = {{"14N", 14, 7},  {"n14", 14, 7}, {"N-14", 14, 7}, {" 14n ", 14, 7},
                        {"p", 1, 1},     {"n", 1, 0},    {"1n", 1, 0},    {"n1", 1, 0},
                        {"d", 2, 1},     {"t", 3, 1},    {"alpha", 4, 2}, {"a", 4, 2},
                        {"He4", 4, 2},   {"4he", 4, 2},  {"H1", 1, 1},    {"p31", 31, 15},
                        {"26Al", 26, 13}, {"og294", 294, 118}};
  for (const Case &c : cases) {
    const auto found = FindNuclide(c.name);
    ASSERT_TRUE(found) << c.name;
    EXPECT_EQ(found->A, c.A) << c.name;
    EXPECT_EQ(found->Z, c.Z) << c.name;
  }
  // Not nuclides of the table: no mass number, no symbol, unknown symbol, beyond the drip line,
  // isomer marks, garbage after the name.
  for (const char *bad : {"", "14", "Xe", "xx12", "12C3", "C1", "n2", "14N*", "14N m", "1.5C"})
    EXPECT_FALSE(FindNuclide(bad)) << '"' << bad << '"';
  EXPECT_FALSE(FindNuclide(1, 2));
}

TEST(Nuclides, ElementSymbolsAndTheRecordsSpinConvention) {
  EXPECT_EQ(ElementSymbolOfZ(2).value_or(""), "He");
  EXPECT_EQ(ElementSymbolOfZ(13).value_or(""), "Al");
  EXPECT_EQ(ElementSymbolOfZ(118).value_or(""), "Og");
  EXPECT_FALSE(ElementSymbolOfZ(0));
  EXPECT_FALSE(ElementSymbolOfZ(119));
  // Odd mass number: 2J (13N 1/2- -> 1); even: J (14N 1+ -> 1, 26Al 5+ -> 5, 4He 0+ -> 0).
  EXPECT_EQ(RecordSpin(*FindNuclide("13N")), 1);
  EXPECT_EQ(RecordSpin(*FindNuclide("14N")), 1);
  EXPECT_EQ(RecordSpin(*FindNuclide("26Al")), 5);
  EXPECT_EQ(RecordSpin(*FindNuclide("4He")), 0);
  EXPECT_EQ(RecordSpin(*FindNuclide("25Mg")), 5);
  // A nuclide whose ground-state spin the evaluation does not give.
  const auto unknown = FindNuclide(278, 113);
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(RecordSpin(*unknown));
}

// 12C is 12 u by definition; 14 for 14N and 1 for a neutron are mass numbers.
TEST(Nuclides, MassNumbersInPlaceOfMassesAndTheirEffectOnTheRate) {
  EXPECT_TRUE(IsMassNumberInPlaceOfMass(14, 7));
  EXPECT_TRUE(IsMassNumberInPlaceOfMass(1, 0));
  EXPECT_FALSE(IsMassNumberInPlaceOfMass(12, 6));
  EXPECT_FALSE(IsMassNumberInPlaceOfMass(14.003074, 7));
  EXPECT_FALSE(IsMassNumberInPlaceOfMass(14, 1)); // no such nuclide
  int checked = 0;
  for (const auto &row : ReadTable("rate/masses_rate_excess.txt")) {
    const double A1 = std::stod(row.fields[0]), Z1 = std::stod(row.fields[1]),
                 A2 = std::stod(row.fields[2]), Z2 = std::stod(row.fields[3]),
                 T9 = std::stod(row.fields[4]), want = std::stod(row.fields[5]);
    const auto got = MassNumberRateExcess(A1, Z1, A2, Z2, T9);
    ASSERT_TRUE(got) << "line " << row.line;
    // The Gamow-peak form against the exact integral ratio: 7E-7 apart at T9 = 0.1 for p + 12C.
    EXPECT_NEAR(*got, want, 1e-5) << "line " << row.line;
    ++checked;
  }
  EXPECT_EQ(checked, 6);
  EXPECT_FALSE(MassNumberRateExcess(1, 1, 14, 1, 0.1));
}

} // namespace
} // namespace tarvena
