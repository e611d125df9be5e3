// The reaction list of the compilation server: categories, entries and their numbers, the name
// checks and the bounds of the tables. Lists written by hand; the expected numbers are read off
// the text.
#include "server/reactionlist.h"

#include "server/ftptransfer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tarvena {
namespace {

TEST(ReactionList, CategoriesEntriesAndNumbers) {
  // (p,g) two entries, (p,n) empty, (p,d) one entry; CR LF line ends and a blank line at the end.
  const std::string text =
      "12C(p,g)13N 1.944 1 1 12 6 1 0 1000 1000\r\n"
      "14N(p,g)15O x 1 1 14 7 1 1 1 100\r\n"
      "-\r\n"
      "-\r\n"
      "9Be(p,d)8Be 0 1 1 9 4 1 3 1E3 1e3\r\n"
      "- end\r\n"
      "\r\n";
  const ReactionListParse parse = parseReactionList(text);
  ASSERT_TRUE(parse.ok()) << parse.error;
  EXPECT_TRUE(parse.notices.empty());
  const ServerReactionList &l = parse.list;
  EXPECT_EQ(l.Names, (std::vector<std::string>{"12C(p,g)13N", "14N(p,g)15O", "9Be(p,d)8Be"}));
  EXPECT_EQ(l.CategoryStart, (std::vector<int>{0, 2, 2}));
  EXPECT_EQ(l.CategorySize, (std::vector<int>{2, 0, 1}));
  // The list's mass numbers become NUBASE2020 atomic masses, A + (mass excess)/931494.10242 keV
  // (tests/data/reaction/nubase_masses.txt; 9Be: excess 11348.45 keV, by hand with mpmath);
  // 12C is 12 u by definition.
  const double H1 = 1.0078250318977473103, N14 = 14.003074004218127533, Be9 = 9.0121830615679873775;
  const std::array<std::array<double, 8>, 3> want = {{{H1, 1, 12, 6, 1, 0, 1000, 1000},
                                                      {H1, 1, N14, 7, 1, 1, 1, 100},
                                                      {H1, 1, Be9, 4, 1, 3, 1000, 1000}}};
  for (std::size_t e = 0; e < want.size(); ++e)
    for (std::size_t k = 0; k < 8; ++k)
      EXPECT_NEAR(l.Numbers[e][k], want[e][k], 1e-10) << "entry " << e << ", number " << k;
}

TEST(ReactionList, ShortLinesLeaveTheMissingNumbersAtZero) {
  const ReactionListParse parse = parseReactionList("only_a_name\n-\n");
  ASSERT_TRUE(parse.ok()) << parse.error;
  EXPECT_EQ(parse.list.Numbers[0], (std::array<double, 8>{}));
}

std::string repeated(const std::string &line, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += line;
  return out;
}

std::string entries(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += 'e';
    out += std::to_string(i);
    out += " 0 1 1 12 6 1 0 1 1\n";
  }
  return out;
}

TEST(ReactionList, ListsBeyondTheTablesOrUnclosedAreRefused) {
  struct Case {
    const char *what;
    std::string text;
    const char *error; // part of the expected error, empty when the list is accepted
  };
  const Case cases[] = {
      {"11 categories", repeated("a 0\n-\n", 11), ""},
      {"12 categories", repeated("a 0\n-\n", 12), "more than 11 categories"},
      {"12 categories, empty ones too", repeated("-\n", 12), "more than 11 categories"},
      {"101 entries", entries(101) + "-\n", ""},
      {"102 entries", entries(102) + "-\n", "more than 101 entries"},
      {"10 fields", "a 0 1 1 12 6 1 0 1 1\n-\n", ""},
      {"11 fields", "a 0 1 1 12 6 1 0 1 1 9\n-\n", "Line 1 of the reaction list holds 11 fields"},
      {"no closing line", "a 0 1 1 12 6 1 0 1 1\n-\nb 0\n", "no closing"},
      {"empty text", "", "no category"},
      {"an HTML error page", "<html>\n<body>Not found</body>\n</html>\n", "no closing"},
  };
  for (const Case &c : cases) {
    const ReactionListParse parse = parseReactionList(c.text);
    if (std::string(c.error).empty()) {
      EXPECT_TRUE(parse.ok()) << c.what << ": " << parse.error;
    } else {
      EXPECT_NE(parse.error.find(c.error), std::string::npos) << c.what << ": " << parse.error;
    }
  }
}

TEST(ReactionList, NamesThatCouldChangeACommandOrAPathAreLeftOutAndNamed) {
  struct Case {
    std::string name;
    const char *shown; // how the notice names it
  };
  const Case cases[] = {
      {"../etc/passwd", "\"../etc/passwd\""},
      {"..", "\"..\""},
      {"a/b", "\"a/b\""},
      {"a\\b", "\"a\\b\""},
      {"c:tempo", "\"c:tempo\""},
      {"evil\rDELE", "\"evil^MDELE\""},
      {"bell\x07", "\"bell^G\""},
  };
  for (const Case &c : cases) {
    const std::string text =
        "good 0 1 1 12 6 1 0 1 1\r\n" + c.name + " 0 1 1 12 6 1 0 1 1\r\n-\r\n";
    const ReactionListParse parse = parseReactionList(text);
    ASSERT_TRUE(parse.ok()) << c.shown << ": " << parse.error;
    EXPECT_EQ(parse.list.Names, std::vector<std::string>{"good"}) << c.shown;
    EXPECT_EQ(parse.list.CategorySize, std::vector<int>{1}) << c.shown;
    ASSERT_EQ(parse.notices.size(), 1u) << c.shown;
    EXPECT_NE(parse.notices[0].find(std::string("entry ") + c.shown), std::string::npos)
        << parse.notices[0];
    EXPECT_NE(parse.notices[0].find("line 2"), std::string::npos) << parse.notices[0];
    EXPECT_FALSE(isSafeRemoteName(c.name)) << c.shown;
  }
  for (const char *fine : {"12C(p,g)13N", "3He(3He,2p)4He", "a.b", "c12pg"})
    EXPECT_TRUE(isSafeRemoteName(fine)) << fine;
}

// Numbers of a list line are checked as a local import checks them: an entry whose reaction
// numbers or divisors do not fit is left out with its line named, the others stay.
TEST(ReactionList, EntriesWithNumbersThatDoNotFitAreLeftOutAndNamed) {
  struct Case {
    const char *line;
    const char *problem;
  };
  const Case cases[] = {
      {"bad 0 1e400 1 12 6 1 0 1 1", "field 3 holds a number too large for a double"},
      {"bad 0 1 1 12 6 1 0 1 -1e999", "field 10 holds a number too large for a double"},
      {"bad 0 1 1 12 6 1 0 1e400 1", "field 9 holds a number too large for a double"},
      {"bad 0 1 x 12 6 1 0 1 1", "field 4 (\"x\") is not a number"},
      {"bad 0 1 1 12 6 1 0 0 1", "energy divisor is zero"},
      {"bad 0 1 1 12 6 1 0 1 1e-400", "S-factor divisor is zero"},
  };
  for (const Case &c : cases) {
    const std::string text = std::string("good 0 1 1 12 6 1 0 1 1\n") + c.line + "\n-\n";
    const ReactionListParse parse = parseReactionList(text);
    ASSERT_TRUE(parse.ok()) << c.line << ": " << parse.error;
    EXPECT_EQ(parse.list.Names, std::vector<std::string>{"good"}) << c.line;
    ASSERT_EQ(parse.notices.size(), 1u) << c.line;
    EXPECT_NE(parse.notices[0].find("\"bad\" on line 2"), std::string::npos) << parse.notices[0];
    EXPECT_NE(parse.notices[0].find(c.problem), std::string::npos) << parse.notices[0];
  }
}

// No part of the user-info is ever shown, whatever characters the password holds: where the
// authority ends is ambiguous, so an "@" that may belong to a path is stripped with it.
// 200 000 refused names once made one message of 20 MB: the first 20 are named, the rest
// counted.
TEST(ReactionList, LeftOutEntriesAreNamedUpToTwentyThenCounted) {
  std::string text = "good 0 1 1 12 6 1 0 1 1\n";
  for (int i = 0; i < 200000; ++i) text += "../x 0 1 1 12 6 1 0 1 1\n";
  text += "-\n";
  const ReactionListParse parse = parseReactionList(text);
  ASSERT_TRUE(parse.ok()) << parse.error;
  EXPECT_EQ(parse.list.Names, std::vector<std::string>{"good"});
  ASSERT_EQ(parse.notices.size(), 20u);
  EXPECT_NE(parse.notices[19].find("line 21 "), std::string::npos) << parse.notices[19];
  EXPECT_EQ(parse.moreNotices, 200000 - 20);
}

TEST(Transfer, AddressesAreShownWithoutTheirAccount) {
  const std::pair<const char *, const char *> cases[] = {
      {"ftp://user:secret@host:2121/kesto", "ftp://host:2121/kesto"},
      {"ftp://tester:S3cr3t-PW/xyz@host/x", "ftp://host/x"},
      {"ftp://tester:pa?ss#wo@rd@host/x", "ftp://host/x"},
      {"ftps://tester:p%40ss@host", "ftps://host"},
      {"ftp://user@host/kesto", "ftp://host/kesto"},
      {"ftp:tester:S3cr3t@host/x", "ftp:host/x"},
      {"tester:S3cr3t@host", "host"},
      {"ftp://host/a@b", "ftp://b"}, // could be a password "host/a": stripped
      {"ftp://host:2121/kesto", "ftp://host:2121/kesto"},
      {"file:///data/server", "file:///data/server"},
      {"file:///data/a@b", "file:///data/a@b"},
  };
  for (const auto &[address, shown] : cases) EXPECT_EQ(displayAddress(address), shown) << address;
  for (const char *secret : {"S3cr3t", "secret", "p%40ss", "pa?ss", "xyz"})
    for (const auto &[address, shown] : cases)
      EXPECT_EQ(displayAddress(address).find(secret), std::string::npos) << address;
}

// The bundled mirror is read by the transfer code through a file: address. A name holding "%"
// must reach the disk as written, not as the character its escape would decode to.
TEST(Transfer, FileAddressesReadTheNamedFileAsWritten) {
  const auto root = std::filesystem::temp_directory_path() /
                    ("tarvena-transfer-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  std::ofstream(root / "a%41b") << "percent\n";
  std::ofstream(root / "aAb") << "decoded\n";
  std::ofstream(root / "12C(p,g)13N") << "title\n";
  const auto read = [](const std::filesystem::path &p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  RunContext context;
  TransferRequest request;
  request.serverUrl = "file://" + root.string();
  request.localPath = (root / "downloaded").string();
  struct Case {
    const char *name;
    TransferStatus status;
    const char *content;
  };
  const Case cases[] = {{"a%41b", TransferStatus::Ok, "percent\n"},
                        {"12C(p,g)13N", TransferStatus::Ok, "title\n"},
                        {"absent", TransferStatus::Missing, ""},
                        {"../downloaded", TransferStatus::BadName, ""}};
  for (const Case &c : cases) {
    request.remoteName = c.name;
    const TransferResult result = fetchFile(request, context);
    EXPECT_EQ(result.status, c.status) << c.name << ": " << result.message;
    if (c.status == TransferStatus::Ok)
      EXPECT_EQ(read(request.localPath), c.content) << c.name;
    else
      EXPECT_NE(result.message.find(c.name), std::string::npos) << result.message;
  }
  request.serverUrl = "http://example.invalid/";
  request.remoteName = "x";
  EXPECT_EQ(fetchFile(request, context).status, TransferStatus::BadAddress);
  std::filesystem::remove_all(root);
}

} // namespace
} // namespace tarvena
