#include "common/decimalcomma.h"

#include "common/format.h"

#include <cctype>
#include <cmath>

namespace tarvena {

namespace {
bool isDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
} // namespace

bool HasDecimalComma(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ',') continue;
    const bool digitBefore = i > 0 && isDigit(text[i - 1]);
    const bool digitAfter = i + 1 < text.size() && isDigit(text[i + 1]);
    if (digitBefore || digitAfter) return true;
  }
  return false;
}

std::optional<std::string> DecimalCommaNotice(const std::vector<NamedText> &entries) {
  for (const NamedText &entry : entries) {
    if (!HasDecimalComma(entry.text)) continue;
    const std::string shown = Trim(entry.text);
    std::string corrected = shown;
    for (char &c : corrected)
      if (c == ',') c = '.';
    // The reading shown is the leading number before the comma; it may lie beyond the range of
    // a double ("1e400,5"), which the general format cannot write.
    const double reading = Val(shown);
    const std::string read = std::isfinite(reading)
                                 ? fmtGeneral(reading)
                                 : std::string("a number too large for a double");
    return entry.name + " holds \"" + shown + "\" with a decimal comma, which would be read as " +
           read + ". Please use a decimal point (\"" + corrected + "\").";
  }
  return std::nullopt;
}

} // namespace tarvena
