// The sequential record format of documents: one record a line, fields separated by commas,
// lines ended by CR LF. Strings are enclosed in double quotes, Booleans are #TRUE# and #FALSE#,
// numbers are unquoted with a decimal point, integers without one.
//
// A double quote inside a string cannot be told from the closing quote in the classic form; it
// is written doubled ("say ""hi""") and a doubled quote inside a string reads back as one. A
// string may contain line ends (the text of a multi-line box): a record ends only at a line end
// outside quotes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvena {

struct RecordField {
  enum class Kind { String, Boolean, Number };
  Kind kind = Kind::String;
  std::string text; // the string, or the number as it stands in the file
  bool boolean = false;
  double number = 0;
  // An unquoted field written as a number whose magnitude lies beyond the range of a double
  // (1e400, 1e-400): read so that the control it is meant for can refuse it by name.
  bool outOfRange = false;

  static RecordField fromString(std::string value);
  static RecordField fromBool(bool value);
  // std::nullopt for a non-finite value, which the format cannot hold.
  static std::optional<RecordField> fromNumber(double value);
  static RecordField fromInteger(long long value);

  bool isString() const { return kind == Kind::String; }
  bool isBoolean() const { return kind == Kind::Boolean; }
  bool isNumber() const { return kind == Kind::Number; }
  // A number with no fractional part that fits an int.
  bool isInteger() const;
  int toInt() const { return static_cast<int>(number); }
};

using Record = std::vector<RecordField>;

inline constexpr std::string_view kRecordLineEnd = "\r\n";

// The text of one field or of one record (without its line end).
std::string encodeField(const RecordField &field);
std::string encodeRecord(const Record &record);

// The shortest text of a finite number that reads back to the same double: a point as decimal
// separator whatever the locale, "E" and a signed exponent for large and small magnitudes;
// std::nullopt for a value that is not finite.
std::optional<std::string> encodeNumber(double value);

// Strict number syntax of an unquoted field: optional sign, digits with an optional point (a
// leading zero may be missing), optional exponent (E or e, optional sign, digits). A number whose
// magnitude lies beyond the range of a double, above or below, gives std::nullopt.
std::optional<double> decodeNumber(std::string_view text);
// True when `text` has that syntax, whatever its magnitude.
bool hasNumberSyntax(std::string_view text);

// Appends records, each followed by CR LF.
class RecordWriter {
 public:
  void write(const Record &record);
  const std::string &text() const { return text_; }

 private:
  std::string text_;
};

// Reads records one after another. Accepts CR LF and LF line ends, blanks around fields, and a
// last line without its line end. A malformed record (an unclosed quote, text after a closing
// quote, an unquoted field that is neither a number nor a Boolean) stops the reader: next()
// returns nothing and failed() is true. A well-formed number beyond the range of a double is
// no malformed record: it reads as a number field marked outOfRange.
class RecordReader {
 public:
  explicit RecordReader(std::string_view text) : text_(text) {}
  std::optional<Record> next();
  bool atEnd() const { return pos_ >= text_.size(); }
  bool failed() const { return failed_; }
  // 1-based line number where the next record starts (for messages).
  int line() const { return line_; }

 private:
  std::optional<RecordField> readField();
  std::optional<RecordField> readQuoted();
  std::optional<RecordField> readUnquoted();
  void skipBlanks();
  bool atLineEnd() const;
  void consumeLineEnd();

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  bool failed_ = false;
};

} // namespace tarvena
