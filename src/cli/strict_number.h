// The number of a command-line option or of a document's uncertainty field, read strictly: the
// whole text must be one finite decimal number (a leading '+' allowed), unlike the lenient parse
// of the window's boxes, which reads what it can and ignores the rest.
#pragma once

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>

namespace tarvena::cli {

inline std::optional<double> StrictNumber(const std::string &text) {
  double x = 0;
  const char *first = text.data(), *last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, x);
  if (ec != std::errc() || end != last || !std::isfinite(x)) return std::nullopt;
  return x;
}

} // namespace tarvena::cli
