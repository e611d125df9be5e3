/*
 * Checks the rate window's text boxes before a rate is computed and returns the first refusal
 * message, or nothing when all are usable. CheckRateInputs checks the six reaction-record boxes
 * first, then the temperature grid, then only the boxes the chosen method reads. Each step returns
 * at the first unusable box, so the user sees one message at a time. The helpers test text with
 * IsNumber and Val, and refusal quotes the trimmed box contents back in the message.
 */
#include "rate/rate_inputs.h"

#include "common/format.h"
#include "reaction/reaction.h"

#include <cmath>

namespace tarvena {

namespace {

// "NAME accepts WHAT; it holds "TEXT"."
std::string refusal(const std::string &box, const std::string &accepts, const std::string &text) {
  return "\"" + box + "\" accepts " + accepts + "; it holds \"" + Trim(text) + "\".";
}

// The range is inclusive at both ends and the floor test rejects fractions, so with low 1 the text
// "2.5" fails while "3" passes; isfinite is tested first so an infinite value never reaches the
// comparisons.
bool isWholeNumberIn(const std::string &text, double low, double high) {
  if (!IsNumber(text)) return false;
  const double v = Val(text);
  return std::isfinite(v) && v == std::floor(v) && v >= low && v <= high;
}

// Strictly above 0, so "0" is refused while a fraction such as "0.05" passes.
bool isPositiveNumber(const std::string &text) {
  if (!IsNumber(text)) return false;
  const double v = Val(text);
  return std::isfinite(v) && v > 0;
}

// An empty box reads as 0, as it always has; text that is no number is refused.
bool isNumberOrEmpty(const std::string &text) {
  // Whitespace-only text counts as empty because of Trim.
  return Trim(text).empty() || (IsNumber(text) && std::isfinite(Val(text)));
}

std::optional<std::string> checkGrid(const RateRequest &request) {
  // A standard grid ignores the three grid boxes entirely, whatever they hold.
  if (request.standardGrid) return std::nullopt;
  const std::string maxCount = std::to_string(kMaxTemperatures);
  if (!isWholeNumberIn(request.gridCount, 1, kMaxTemperatures))
    return refusal("Number of T9", "a whole number from 1 to " + maxCount, request.gridCount);
  if (!isPositiveNumber(request.gridStart))
    return refusal("initial T9", "a temperature T9 greater than 0", request.gridStart);
  // Val(gridCount) is a whole number here because the count check passed; with a count of 1 the
  // step is never read, so an empty step box is accepted.
  if (Val(request.gridCount) > 1 && !isPositiveNumber(request.gridStep))
    return refusal("step", "a T9 step greater than 0", request.gridStep);
  return std::nullopt;
}

std::optional<std::string> checkNonResonant(const RateRequest &request) {
  if (!isPositiveNumber(request.widths))
    return refusal("Number of widths", "a number of Gamow widths greater than 0", request.widths);
  // At least 2 integration points are required.
  if (!isWholeNumberIn(request.points, 2, kMaxIntegrationPoints))
    return refusal(
        "Number of points",
        "a whole number of integration points from 2 to " + std::to_string(kMaxIntegrationPoints),
        request.points);
  // A fit of degree d has d + 1 coefficients, so the highest degree is kMaxFitCoefficients - 1.
  if (!isWholeNumberIn(request.degree, 0, kMaxFitCoefficients - 1))
    return refusal("Degree of fit",
                   "a whole number from 0 to " + std::to_string(kMaxFitCoefficients - 1),
                   request.degree);
  return std::nullopt;
}

std::optional<std::string> checkSimple(const RateRequest &request) {
  // Name and pointer pairs let one loop check all three boxes and report the failing box by its
  // label.
  const std::pair<const char *, const std::string *> boxes[] = {
      {"S0(MeV.b)=", &request.S0}, {"S'0(b)=", &request.S1}, {"S\"0(MeV-1.b)=", &request.S2}};
  for (const auto &[name, text] : boxes)
    if (!isNumberOrEmpty(*text)) return refusal(name, "a number", *text);
  // S(0) carries the approximation: left empty it would read as 0 and give a rate of 0 at every
  // temperature. S'(0) and S''(0) may stay empty (0).
  if (Trim(request.S0).empty())
    return std::string(
        "\"S0(MeV.b)=\" is empty: the simple approximation needs S(0) in MeV b (type 0 for a "
        "rate from S'(0) and S''(0) alone).");
  return std::nullopt;
}

} // namespace

std::optional<std::string> CheckRateInputs(RateMethod method, const RateRequest &request) {
  // Text in a record box would read as 0 and pass for a charge or a spin.
  for (std::size_t i = 0; i < 6; ++i) {
    if (isNumberOrEmpty(request.reaction[i])) continue;
    return std::string(i >= 4 ? kSpinsMessage : kMassesMessage);
  }
  // The grid is checked before the method, for every method.
  if (auto message = checkGrid(request)) return message;
  switch (method) {
    case RateMethod::Simple: return checkSimple(request);
    case RateMethod::NonResonant: return checkNonResonant(request);
    // Total needs both the non-resonant boxes and at least one resonance row, so it falls through
    // to the Resonant check.
    case RateMethod::Total:
      if (auto message = checkNonResonant(request)) return message;
      [[fallthrough]];
    case RateMethod::Resonant:
      if (request.resonanceRows.empty())
        return std::string(
            "The \"Resonant data\" grid holds no resonance: type or import at least "
            "one before computing a resonant rate.");
      return std::nullopt;
  }
  // Reached only for a method value outside the listed enumerators.
  return std::nullopt;
}

} // namespace tarvena
