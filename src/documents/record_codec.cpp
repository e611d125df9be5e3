/*
 * Encodes and decodes the comma-separated record lines of documents. RecordField holds one value
 * together with its text; encodeField, encodeRecord and RecordWriter turn fields into lines, while
 * RecordReader splits a text back into records field by field. Numbers keep the text they were
 * read with, so a field read and written again keeps its spelling, and a number too large or too
 * small for a double still reads as a number field, marked outOfRange. The reader stops for good
 * at the first malformed record.
 */
#include "documents/record_codec.h"

#include "common/format.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tarvena {

namespace {

constexpr std::string_view kTrue = "#TRUE#";
constexpr std::string_view kFalse = "#FALSE#";

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::size_t digitRun(std::string_view s, std::size_t pos) {
  std::size_t n = 0;
  while (pos + n < s.size() && isDigit(s[pos + n])) ++n;
  return n;
}

// True when the whole of s follows the number syntax of an unquoted field.
} // namespace

RecordField RecordField::fromString(std::string value) {
  RecordField f;
  f.kind = Kind::String;
  f.text = std::move(value);
  return f;
}

// The text is set as well, so it holds the Boolean's spelling even though encodeField writes
// Booleans from the flag.
RecordField RecordField::fromBool(bool value) {
  RecordField f;
  f.kind = Kind::Boolean;
  f.boolean = value;
  f.text = std::string(value ? kTrue : kFalse);
  return f;
}

std::optional<RecordField> RecordField::fromNumber(double value) {
  const auto text = encodeNumber(value);
  if (!text) return std::nullopt;
  RecordField f;
  f.kind = Kind::Number;
  f.number = value;
  f.text = *text;
  return f;
}

// std::to_string writes the plain digits, so a large integer never gets an exponent.
RecordField RecordField::fromInteger(long long value) {
  RecordField f;
  f.kind = Kind::Number;
  f.number = static_cast<double>(value);
  f.text = std::to_string(value);
  return f;
}

// For example 3.0 passes, while 3.5 and 3e10 fail, the latter being beyond the int range.
bool RecordField::isInteger() const {
  return kind == Kind::Number && std::floor(number) == number &&
         number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
}

std::optional<std::string> encodeNumber(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  if (value == 0) return "0"; // also -0, which would otherwise be written "-0"
  char buf[64];
  // std::to_chars with no format gives the shortest text that reads back to the same double,
  // independent of the locale; 1e300 comes out as "1e+300" and is stored as "1E+300".
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, end);
  const auto e = text.find('e');
  if (e != std::string::npos) text[e] = 'E';
  return text;
}

// Scans sign, integer digits, point and fraction digits, then an optional exponent, and requires
// that the scan ends exactly at the end of the text. "1." and ".5" pass, while ".", "1e" and "1,5"
// fail, and an empty text fails too.
bool hasNumberSyntax(std::string_view s) {
  std::size_t pos = 0;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
  const std::size_t whole = digitRun(s, pos);
  pos += whole;
  std::size_t fraction = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    fraction = digitRun(s, pos);
    pos += fraction;
  }
  if (whole + fraction == 0) return false;
  if (pos < s.size() && (s[pos] == 'E' || s[pos] == 'e')) {
    ++pos;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
    const std::size_t exponent = digitRun(s, pos);
    if (exponent == 0) return false;
    pos += exponent;
  }
  return pos == s.size();
}

std::optional<double> decodeNumber(std::string_view text) {
  if (!hasNumberSyntax(text)) return std::nullopt;
  // std::from_chars does not accept a leading '+', so it is removed after the syntax check; "+2"
  // decodes as 2.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports an error for a magnitude beyond the double range, so "1e400" gives nothing
  // here even though its syntax is valid.
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// Numbers are written as the text they carry, not re-encoded from `number`. Strings double every
// quote, so say "hi" is written "say ""hi""".
std::string encodeField(const RecordField &field) {
  switch (field.kind) {
    case RecordField::Kind::Boolean: return std::string(field.boolean ? kTrue : kFalse);
    case RecordField::Kind::Number: return field.text;
    case RecordField::Kind::String: break;
  }
  std::string out = "\"";
  for (const char c : field.text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string encodeRecord(const Record &record) {
  std::string out;
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (i > 0) out += ',';
    out += encodeField(record[i]);
  }
  return out;
}

void RecordWriter::write(const Record &record) {
  text_ += encodeRecord(record);
  text_ += kRecordLineEnd;
}

void RecordReader::skipBlanks() {
  while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
}

bool RecordReader::atLineEnd() const {
  // A lone CR is not a line end; only LF, or CR directly followed by LF, ends a record.
  return pos_ >= text_.size() || text_[pos_] == '\n' ||
         (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n');
}

void RecordReader::consumeLineEnd() {
  if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
  if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  // The line number advances even when the text is exhausted, so line() then refers to the line
  // after the last one.
  ++line_;
}

std::optional<RecordField> RecordReader::readQuoted() {
  std::string value;
  ++pos_; // opening quote
  while (pos_ < text_.size()) {
    const char c = text_[pos_++];
    // A line end inside quotes belongs to the string but still counts for line(), so messages
    // point at the right line.
    if (c == '\n') ++line_;
    if (c != '"') {
      value += c;
      continue;
    }
    // A doubled quote is one quote character; any other quote closes the string, and what follows
    // it is checked by next().
    if (pos_ < text_.size() && text_[pos_] == '"') {
      value += '"';
      ++pos_;
      continue;
    }
    return RecordField::fromString(std::move(value));
  }
  return std::nullopt; // no closing quote
}

std::optional<RecordField> RecordReader::readUnquoted() {
  const std::size_t start = pos_;
  while (pos_ < text_.size() && text_[pos_] != ',' && !atLineEnd()) ++pos_;
  const std::string_view field = trimBlanks(text_.substr(start, pos_ - start));
  if (field == kTrue) return RecordField::fromBool(true);
  if (field == kFalse) return RecordField::fromBool(false);
  const auto number = decodeNumber(field);
  // A field with valid number syntax that does not decode, such as "1e400", is kept as a number
  // with outOfRange set and value 0. Anything else, including an empty field, fails the reader.
  if (!number && !hasNumberSyntax(field)) return std::nullopt;
  RecordField f;
  f.kind = RecordField::Kind::Number;
  f.outOfRange = !number;
  f.number = number ? *number : 0;
  f.text = std::string(field);
  return f;
}

std::optional<RecordField> RecordReader::readField() {
  skipBlanks();
  if (pos_ < text_.size() && text_[pos_] == '"') {
    auto field = readQuoted();
    // Blanks after the closing quote are skipped, so `"a" ,` is still accepted.
    skipBlanks();
    return field;
  }
  return readUnquoted();
}

std::optional<Record> RecordReader::next() {
  // A text ending in its line end gives no extra empty record, because atEnd() is already true.
  if (failed_ || atEnd()) return std::nullopt;
  Record record;
  skipBlanks();
  if (atLineEnd()) { // an empty line is a record without fields
    consumeLineEnd();
    return record;
  }
  for (;;) {
    auto field = readField();
    if (!field) break;
    record.push_back(std::move(*field));
    if (atLineEnd()) {
      consumeLineEnd();
      return record;
    }
    // After each field only a comma or a line end may follow, so `"a"b` fails. A trailing comma as
    // in `1,` fails as well, because the empty field after it is refused by readUnquoted.
    if (text_[pos_] != ',') break; // text after a closing quote
    ++pos_;
  }
  // The failure is sticky: every later call returns nothing and failed() stays true.
  failed_ = true;
  return std::nullopt;
}

} // namespace tarvena
