/*
 * Checks the reaction-input layer against fixed expectations. CheckNuclei turns the six reaction
 * boxes (A1, Z1, A2, Z2, I1, I2) into a bad flag and an ordered message list. T9Grid supplies the
 * temperature grid, and ReactionConstants derives eight reaction quantities plus the factors gI
 * and sJ, compared against an mpmath-written table. The compilation-list parsers read the shipped
 * CA88 and KESTO lists, or refuse malformed text with an error that names the line or file. The
 * list tests read files under TARVENA_SOURCE_DIR.
 */
#include "reaction/reaction.h"

#include "reaction/compilations.h"
#include "support/reference_table.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tarvena;

// Each case gives the six box texts, the expected bad flag and the exact message list; when both
// checks fail, the masses message must come before the spins message.
TEST(CheckNucleiTest, MessagesInOrder) {
  const std::string masses = kMassesMessage, spins = kSpinsMessage;
  struct Case {
    const char *what;
    std::array<std::string, 6> texts;
    bool bad;
    std::vector<std::string> messages;
  } cases[] = {
      {"p + 12C passes", {"1", "1", "12", "6", "1", "0"}, false, {}},
      {"I1 = 1.5 gives only the spin message", {"1", "1", "12", "6", "1.5", "0"}, true, {spins}},
      {"A2 = 0 and I2 = 0.5 give both, masses first",
       {"1", "1", "0", "6", "1", "0.5"},
       true,
       {masses, spins}},
      {"Z1 = -1 gives the masses message only", {"1", "-1", "12", "6", "1", "0"}, true, {masses}},
      {"empty A1 fails the mass test", {"", "1", "12", "6", "1", "0"}, true, {masses}},
      {"empty charge and spin boxes pass", {"1", "", "12", "", "", ""}, false, {}},
      {"a neutron passes", {"1", "0", "12", "6", "1", "0"}, false, {}},
      {"text that is not a number counts as 0", {"abc", "1", "12", "6", "1", "0"}, true, {masses}},
  };
  for (const auto &c : cases) {
    const NucleiCheck check = CheckNuclei(c.texts);
    EXPECT_EQ(check.bad, c.bad) << c.what;
    EXPECT_EQ(check.messages, c.messages) << c.what;
  }
}

// Exact equality is used, so the grid must hold these literal values rather than sums built by
// repeated addition; the loop's strict ascent also rules out duplicate temperatures.
TEST(T9GridTest, SixtyTemperaturesFromAThousandthToTen) {
  const auto &g = T9Grid();
  EXPECT_EQ(g.front(), 0.001);
  EXPECT_EQ(g[16], 0.018);
  EXPECT_EQ(g[45], 1.0);
  EXPECT_EQ(g.back(), 10.0);
  for (std::size_t i = 1; i < g.size(); ++i) EXPECT_LT(g[i - 1], g[i]) << "index " << i;
}

// Against tests/data/reaction/reaction_constants.txt, written by make_reaction_constants.py with
// mpmath from the physical definitions.
TEST(ReactionConstantsTest, MatchIndependentValues) {
  int cases = 0;
  for (const auto &row :
       tarvena::testing::ReadReferenceTable("reaction/reaction_constants.txt", 1)) {
    const std::string &name = row.labels[0];
    // Each row holds 16 numbers: the six inputs, the eight expected quantities in the order of got
    // below, then gI and sJ.
    ASSERT_EQ(row.values.size(), 16u) << "line " << row.line;
    const auto &v = row.values;
    const double A1 = v[0], Z1 = v[1], A2 = v[2], Z2 = v[3], I1 = v[4], I2 = v[5];
    const double *expected = &v[6];
    const double gI = v[14], sJ = v[15];
    const ReactionQuantities q = ReactionConstants(A1, A2, Z1, Z2, I1, I2, PhysicalConstants{});
    const double got[8] = {q.mu, q.Kh, q.Ceta, q.C2pieta, q.CE0, q.Cnr, q.Cnar, q.Csim};
    const char *names[8] = {"mu", "Kh", "Ceta", "C2pieta", "CE0", "Cnr", "Cnar", "Csim"};
    for (int k = 0; k < 8; ++k) {
      // A zero reference is compared exactly, because the relative test below would divide by
      // zero.
      if (expected[k] == 0)
        EXPECT_EQ(got[k], 0.0) << name << " " << names[k];
      else
        EXPECT_NEAR(got[k] / expected[k], 1.0, 1e-13) << name << " " << names[k];
    }
    // gI and sJ must match exactly, not within a tolerance.
    EXPECT_EQ(q.gI, gI) << name;
    EXPECT_EQ(q.sJ, sJ) << name;
    ++cases;
  }
  EXPECT_EQ(cases, 3);
}

// The mass number comes from rounding the typed mass, so a value just under a whole number must
// not be truncated down.
TEST(ReactionConstantsTest, MassNumberToleratesMassesTypedBelowAWholeNumber) {
  // 12.95 is mass number 13 (odd): spin taken as doubled; 11.95 is 12 (even).
  const auto q = ReactionConstants(1.008, 12.95, 1, 6, 1, 3, PhysicalConstants{});
  // 1.008 rounds to A = 1 (odd), so I1 = 1 is 2J and gives 2J+1 = 2; 12.95 rounds to 13 (odd), so
  // I2 = 3 gives 4; the product is 8.
  EXPECT_EQ(q.gI, (1 + 1) * (3 + 1));
  EXPECT_EQ(q.sJ, 2); // 1 + 13 even
  // 0.98 rounds to 1 (odd), so I1 = 1 gives 2; 11.95 rounds to 12 (even), so I2 = 1 is J itself
  // and gives 2*1+1 = 3.
  const auto r = ReactionConstants(0.98, 11.95, 1, 6, 1, 1, PhysicalConstants{});
  EXPECT_EQ(r.gI, (1 + 1) * (2 * 1 + 1));
}

TEST(CompilationListsTest, ShippedListsLoad) {
  CompilationLists lists;
  const std::string error = LoadCompilationLists(std::string(TARVENA_SOURCE_DIR) + "/data", lists);
  ASSERT_EQ(error, "");
  // The counts pin the number of entries in each shipped list; adding or removing a reaction from
  // the data folder changes them.
  EXPECT_EQ(lists.ca88.size(), 61u);
  EXPECT_EQ(lists.kesto.size(), 81u);
  // 12C(p,g)13N: CA88 rate 2.0706E-05 at T9 = 0.1 (grid index 27) and KESTO header
  // "c12(p,g)n13 1.944 0.007 54 1 12 6 1 1 1" as the list's README shows.
  const auto ca = std::find_if(lists.ca88.begin(), lists.ca88.end(),
                               [](const CA88Entry &e) { return e.name == "c12(p,g)n13"; });
  ASSERT_NE(ca, lists.ca88.end());
  EXPECT_DOUBLE_EQ(ca->rate[27], 2.0706E-05);
  const auto k = std::find_if(lists.kesto.begin(), lists.kesto.end(),
                              [](const KestoEntry &e) { return e.name == "c12(p,g)n13"; });
  ASSERT_NE(k, lists.kesto.end());
  EXPECT_EQ(k->n, 54);
  EXPECT_DOUBLE_EQ(k->lowestT9, 0.007);
  EXPECT_EQ(k->scaled[1], 6);  // Z1 = f6 * f4
  EXPECT_EQ(k->scaled[2], 12); // A1 = f5 * f4
  EXPECT_EQ(k->scaled[3], 1);
  EXPECT_EQ(k->scaled[4], 1);
}

TEST(CompilationListsTest, MalformedListsAreRefusedNamingTheFile) {
  // A well-formed CA88 line: the name, seven header numbers and 60 rates, 68 fields in all.
  const std::string ca88Line = [] {
    std::string s = "c12(p,g)n13 1.944 6 12 1 1 7 13";
    for (int j = 0; j < 60; ++j) s += " 1.0E-05";
    return s;
  }();
  std::string error;
  EXPECT_TRUE(ParseCA88List(ca88Line + "\n", error));
  EXPECT_FALSE(ParseCA88List(ca88Line.substr(0, ca88Line.size() - 8) + "\n", error)); // 67 fields
  EXPECT_NE(error.find("line 1"), std::string::npos);
  EXPECT_FALSE(ParseCA88List("", error));

  // The header has n = 2; the accepted body is three lines of two numbers, and each refused case
  // below removes a line or a number from it.
  const std::string header = "c12(p,g)n13 1.944 0.007 2 1 12 6 1 1 1\n";
  EXPECT_TRUE(ParseKestoList(header + "1 2\n3 4\n5 6\n", error));
  EXPECT_FALSE(ParseKestoList(header + "1 2\n3 4\n", error));                // record cut short
  EXPECT_FALSE(ParseKestoList(header + "1\n3 4\n5 6\n", error));             // a rate missing
  // n = 61 exceeds the 60 temperatures of the grid.
  EXPECT_FALSE(ParseKestoList("x 1 0.1 61 1 12 6 1 1 1\n1\n1\n1\n", error)); // n above 60

  CompilationLists lists;
  // A missing folder yields a message naming the list path it tried, built from the folder plus
  // "/list_ca88".
  const std::string message = LoadCompilationLists("/nonexistent-folder", lists);
  EXPECT_NE(message.find("/nonexistent-folder/list_ca88"), std::string::npos);
}
