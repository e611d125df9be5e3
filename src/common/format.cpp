/*
 * Writes numbers into the fixed-width patterns of result grids and reads numbers leniently from
 * typed text. formatPattern builds a signed mantissa and exponent, and fitWidth then pads or cuts
 * them to the grid's width; fmtGeneral is the free-width form. Val and IsNumber both measure
 * numbers with the same numberLength scanner, so the number IsNumber accepts is the one Val reads.
 */
#include "format.h"

#include "common/calcfault.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tarvena {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Length of the longest prefix of s (starting at pos) that is a decimal number.
std::size_t numberLength(std::string_view s, std::size_t pos) {
  std::size_t i = pos;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) {
    ++i;
    ++digits;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) {
      ++i;
      ++digits;
    }
  }
  // At least one digit must appear before or after the point: "+", "." and "-." give length 0, so
  // Val reads them as 0 and IsNumber rejects them.
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    // An exponent counts only when a digit follows the "e" and its sign. In "1.5e" or "2E+" the
    // number ends before the "e", so these read as 1.5 and 2.
    if (j < s.size() && isDigit(s[j])) {
      while (j < s.size() && isDigit(s[j])) ++j;
      i = j;
    }
  }
  return i - pos;
}

} // namespace

std::string formatPattern(double x, int decimals, bool scientific, std::string_view lead,
                          std::string_view trail) {
  if (!std::isfinite(x)) throw CalcFault("non-finite value to be written");
  // Negative zero gets no minus sign, so -0.0 is written like 0.0.
  const bool negative = std::signbit(x) && x != 0.0;
  // Decimal ties round away from zero: a value that is exactly halfway in binary is nudged up by
  // one unit in the last place, which changes no other rounding.
  const double ax =
      x == 0.0 ? 0.0 : std::nextafter(std::fabs(x), std::numeric_limits<double>::infinity());
  char buf[64];
  std::string body;
  if (scientific) {
    std::snprintf(buf, sizeof buf, "%.*e", decimals, ax);
    std::string s(buf);
    const auto e = s.find('e');
    std::string mantissa = s.substr(0, e);
    const int exponent = std::stoi(s.substr(e + 1));
    // The exponent is rewritten with at least two digits and a sign only when negative:
    // "1.500e+03" becomes "1.500E03" and "2.000e-07" becomes "2.000E-07".
    std::snprintf(buf, sizeof buf, "%s%02d", exponent < 0 ? "-" : "", std::abs(exponent));
    body = mantissa + "E" + buf;
  } else {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, ax);
    body = buf;
  }
  std::string out;
  if (negative) out += '-';
  out += lead;
  out += body;
  out += trail;
  return out;
}

std::string fitWidth(const std::string &text, std::size_t width) {
  // Example: fmtsci3(-1.5) builds "-" + "  " + "1.500E00" + " ", exactly 12 characters. A
  // three-digit exponent on a negative value makes 13, and the cut drops the trailing blank.
  if (text.size() >= width) return text.substr(0, width);
  return std::string(width - text.size(), ' ') + text;
}

std::string fmtsci3(double x) {
  return fitWidth(formatPattern(x, 3, true, "  ", " "), 12);
}
std::string fmtsci12(int n, double x) {
  return fitWidth(formatPattern(x, n, true, "  ", " "), 12);
}
std::string fmtfix8(int n, double x) {
  return fitWidth(formatPattern(x, n, false, "  ", ""), 8);
}
std::string fmtsci10(int n, double x) {
  return fitWidth(formatPattern(x, n, true, "", " "), 10);
}
std::string fmtfix6(int n, double x) {
  return fitWidth(formatPattern(x, n, false, "", ""), 6);
}

std::string fmtGeneral(double x) {
  if (!std::isfinite(x)) throw CalcFault("non-finite value to be written");
  if (x == 0.0) return "0";
  // At most 15 significant digits, as a user reads them: 0.02 + 2 * 0.05 shows as 0.12.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", x);
  std::string s(buf);
  const auto e = s.find('e');
  if (e != std::string::npos) {
    const std::string mantissa = s.substr(0, e);
    const int exponent = std::stoi(s.substr(e + 1));
    // "e-07" becomes "E-07" and "e+23" becomes "E+23". Here, unlike formatPattern, the plus sign
    // is kept.
    std::snprintf(buf, sizeof buf, "E%s%02d", exponent < 0 ? "-" : "+", std::abs(exponent));
    s = mantissa + buf;
  }
  return s;
}

double Val(std::string_view text) {
  // Blanks and tabs anywhere are ignored, as in the fixed-width texts "-  1.23E-05 " that the
  // program writes itself.
  std::string compact;
  compact.reserve(text.size());
  for (char c : text)
    if (!isBlank(c)) compact += c;
  const std::size_t len = numberLength(compact, 0);
  if (len == 0) return 0.0;
  std::string_view num = std::string_view(compact).substr(0, len);
  bool negative = false;
  // The sign is removed before from_chars, which does not accept a leading plus. The magnitude is
  // parsed alone and negated at the end, so an overflow under a minus gives negative infinity.
  if (num.front() == '+' || num.front() == '-') {
    negative = num.front() == '-';
    num.remove_prefix(1);
  }
  double value = 0.0;
  const auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), value);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    // Decide between underflow and overflow from the decimal exponent of the text.
    const auto e = num.find_first_of("eE");
    // A minus after the "e" marks underflow: "1e-400" reads as 0, while "1e400" and "-1e400" read
    // as plus and minus infinity.
    const bool tiny = e != std::string_view::npos && num.find('-', e) != std::string_view::npos;
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (ec != std::errc()) {
    value = 0.0;
  }
  return negative ? -value : value;
}

bool IsNumber(std::string_view text) {
  // Blanks are allowed only around the number, so "1 2" is not a number here, though Val reads it
  // as 12.
  std::size_t pos = 0;
  while (pos < text.size() && isBlank(text[pos])) ++pos;
  const std::size_t len = numberLength(text, pos);
  if (len == 0) return false;
  std::size_t end = pos + len;
  while (end < text.size() && isBlank(text[end])) ++end;
  return end == text.size();
}

std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i >= line.size()) break;
    std::size_t j = i;
    while (j < line.size() && !isBlank(line[j])) ++j;
    fields.emplace_back(line.substr(i, j - i));
    i = j;
  }
  return fields;
}

std::string Trim(std::string_view text) {
  auto strip = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t a = 0, b = text.size();
  while (a < b && strip(text[a])) ++a;
  while (b > a && strip(text[b - 1])) --b;
  return std::string(text.substr(a, b - a));
}

} // namespace tarvena
