/*
 * Tests the record codec of the documents. RecordReader turns text into records of typed fields:
 * quoted strings, #TRUE#/#FALSE# Booleans and numbers. RecordWriter writes fields back in the same
 * convention, and encodeNumber/decodeNumber carry doubles between text and value. Reader tests
 * give one string to a reader, call next() once per record, and then check atEnd(), failed() and
 * line(). Writer tests compare the whole output text and check that every encoded number decodes
 * to the very same double.
 */
#include "documents/record_codec.h"

#include "common/format.h"

#include <gtest/gtest.h>

#include <limits>

namespace tarvena {
namespace {

using Kind = RecordField::Kind;

// One field as the reader should give it. text is compared for every kind, including the spelling
// of a Boolean; number is checked only for Number fields and boolean only for Boolean fields, so
// the defaults stand in for the other kinds.
struct Expected {
  Kind kind;
  std::string text;
  double number = 0;
  bool boolean = false;
};

struct DecodeCase {
  const char *name;
  std::string line;
  std::vector<Expected> fields;
};

TEST(RecordReader, DecodesTheFieldKindsOfTheWriteConvention) {
  const std::vector<DecodeCase> cases = {
      {"text and visible flag",
       "\"0.2\",#TRUE#\r\n",
       {{Kind::String, "0.2"}, {Kind::Boolean, "#TRUE#", 0, true}}},
      {"comma inside quotes",
       "\"a, b\",#FALSE#\r\n",
       {{Kind::String, "a, b"}, {Kind::Boolean, "#FALSE#", 0, false}}},
      {"grid cell with integers",
       "12,3,\"Ref.\"\r\n",
       {{Kind::Number, "12", 12}, {Kind::Number, "3", 3}, {Kind::String, "Ref."}}},
      {"no leading zero", ".5\r\n", {{Kind::Number, ".5", 0.5}}},
      {"negative without leading zero", "-.25\n", {{Kind::Number, "-.25", -0.25}}},
      {"exponent notation",
       "1.5E-03,2E+20,3e7\r\n",
       {{Kind::Number, "1.5E-03", 1.5e-3},
        {Kind::Number, "2E+20", 2e20},
        {Kind::Number, "3e7", 3e7}}},
      {"LF only", "\"x\",7\n", {{Kind::String, "x"}, {Kind::Number, "7", 7}}},
      {"last line without end", "\"x\"", {{Kind::String, "x"}}},
      {"blanks around fields",
       "  1 , \"a\" ,#TRUE# \r\n",
       {{Kind::Number, "1", 1}, {Kind::String, "a"}, {Kind::Boolean, "#TRUE#", 0, true}}},
      {"empty string",
       "\"\",#FALSE#\r\n",
       {{Kind::String, ""}, {Kind::Boolean, "#FALSE#", 0, false}}},
      {"doubled quote", "\"say \"\"hi\"\"\"\r\n", {{Kind::String, "say \"hi\""}}},
      {"line end inside quotes",
       "\"one\r\ntwo\",#TRUE#\r\n",
       {{Kind::String, "one\r\ntwo"}, {Kind::Boolean, "#TRUE#", 0, true}}},
  };
  // Each case holds exactly one record, so after one next() the reader must be at its end without
  // failing. As "last line without end" shows, the final line end is optional.
  for (const DecodeCase &c : cases) {
    SCOPED_TRACE(c.name);
    RecordReader reader(c.line);
    const auto record = reader.next();
    ASSERT_TRUE(record.has_value());
    ASSERT_EQ(record->size(), c.fields.size());
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
      EXPECT_EQ((*record)[i].kind, c.fields[i].kind) << "field " << i;
      EXPECT_EQ((*record)[i].text, c.fields[i].text) << "field " << i;
      if (c.fields[i].kind == Kind::Number) {
        EXPECT_DOUBLE_EQ((*record)[i].number, c.fields[i].number);
      }
      if (c.fields[i].kind == Kind::Boolean) {
        EXPECT_EQ((*record)[i].boolean, c.fields[i].boolean);
      }
    }
    EXPECT_TRUE(reader.atEnd());
    EXPECT_FALSE(reader.failed());
  }
}

TEST(RecordReader, RefusesMalformedRecords) {
  const std::vector<std::pair<const char *, std::string>> cases = {
      {"unclosed quote", "\"abc,#TRUE#\r\n"},
      {"text after closing quote", "\"abc\"x,1\r\n"},
      {"word without quotes", "abc\r\n"},
      {"empty unquoted field", "1,,2\r\n"},
      {"trailing comma", "1,2,\r\n"},
      {"number with junk", "1.2.3\r\n"},
      {"exponent without digits", "1E+\r\n"},
      {"lower-case Boolean", "#true#\r\n"},
      {"bare sign", "-\r\n"},
  };
  // Malformed input makes next() return nothing and sets failed().
  for (const auto &[name, line] : cases) {
    SCOPED_TRACE(name);
    RecordReader reader(line);
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_TRUE(reader.failed());
    // A second call must not resume after the bad record.
    EXPECT_FALSE(reader.next().has_value()) << "a failed reader stays failed";
  }
}

// A well-formed number beyond the range of a double is no malformed record: it is read as a
// number marked out of range, so that the control it is meant for can refuse it by name.
TEST(RecordReader, NumbersBeyondADoubleAreReadAndMarked) {
  // 1E999 overflows and -1e-400 lies below the smallest subnormal. 2.5 and 4.9E-324 fit, so only
  // the first two are marked out of range.
  RecordReader reader("1E999,-1e-400,2.5,4.9E-324\r\n");
  const auto record = reader.next();
  ASSERT_TRUE(record.has_value());
  ASSERT_EQ(record->size(), 4u);
  const bool outOfRange[] = {true, true, false, false}; // 4.9E-324: the smallest subnormal
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE((*record)[i].isNumber()) << i;
    EXPECT_EQ((*record)[i].outOfRange, outOfRange[i]) << i;
  }
  // The out-of-range field keeps its original spelling, so a refusal can quote it.
  EXPECT_EQ((*record)[0].text, "1E999");
  EXPECT_FALSE(reader.failed());
}

// line() is the line on which the next record starts. After "1\r\n" it is 2. The quoted "a\nb"
// counts its inner line end as well as its own, giving 4. The bare "\r\n" is then an empty record,
// not a failure.
TEST(RecordReader, CountsLinesAcrossRecordsAndQuotedLineEnds) {
  RecordReader reader("1\r\n\"a\nb\"\r\n\r\n2\n");
  EXPECT_EQ(reader.line(), 1);
  ASSERT_TRUE(reader.next());
  EXPECT_EQ(reader.line(), 2);
  ASSERT_TRUE(reader.next());
  EXPECT_EQ(reader.line(), 4);
  const auto empty = reader.next();
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  ASSERT_TRUE(reader.next());
  EXPECT_TRUE(reader.atEnd());
}

// In the output, integers stay as they are and -2.0 loses its fraction. 1.5e-20 takes an
// upper-case E, and -0.0 is written as 0. Strings are quoted, with inner quotes doubled.
TEST(RecordWriter, WritesTheClassicConvention) {
  RecordWriter writer;
  writer.write({RecordField::fromString("12.5, with comma"), RecordField::fromBool(true)});
  writer.write({RecordField::fromBool(false)});
  // fromNumber returns an optional; these values are finite, so dereferencing is expected to
  // succeed.
  writer.write({RecordField::fromInteger(3), RecordField::fromInteger(-12),
                *RecordField::fromNumber(0.5), *RecordField::fromNumber(-2.0),
                *RecordField::fromNumber(1.5e-20), *RecordField::fromNumber(-0.0)});
  writer.write({RecordField::fromString("say \"hi\"")});
  EXPECT_EQ(writer.text(),
            "\"12.5, with comma\",#TRUE#\r\n"
            "#FALSE#\r\n"
            "3,-12,0.5,-2,1.5E-20,0\r\n"
            "\"say \"\"hi\"\"\"\r\n");
}

// The values include the largest double and the smallest subnormal, so a short or rounded encoding
// would change them.
TEST(RecordWriter, NumbersReadBackToTheSameDouble) {
  const double values[] = {0.1,
                           1.0 / 3.0,
                           6.0221e23,
                           2.99792458e23,
                           931.49386,
                           -1e-300,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min(),
                           123456789012345.0};
  for (const double x : values) {
    const std::string text = encodeNumber(x).value_or("");
    // A comma in the text would split the number into two fields.
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    const auto back = decodeNumber(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, x) << text;
  }
  // Infinity and NaN have no encoding, and fromNumber refuses them as well.
  EXPECT_FALSE(encodeNumber(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(encodeNumber(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(RecordField::fromNumber(-std::numeric_limits<double>::infinity()));
}

} // namespace
} // namespace tarvena
