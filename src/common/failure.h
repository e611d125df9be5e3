// The one failure value every engine entry point returns when it cannot give its result: what
// went wrong (a code), which input it concerns ("Pole 2", "State 3", "Resonance 4", "Temperature
// grid"; empty when it concerns no single input) and the detail in words ("the reduced width is
// negative"). Windows show their general message and the reason on a second line; the command
// line prints the reason after the file name. Numerical routines below the engines keep their
// own status returns; an engine turns them into a Failure at its boundary.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tarvena {

enum class FailureCode {
  InvalidInput, // a value that cannot be used (not a number, negative width, empty grid)
  OutOfRange,   // a usable value beyond what the calculation holds (too many temperatures)
  NoSolution,   // the physics has no answer for these inputs (no bound state, singular fit)
  NotConverged, // an iteration stopped before it settled
  Numerical,    // a number that is not finite where one must be
  Cancelled,    // the user stopped the calculation
};

struct Failure {
  FailureCode code = FailureCode::InvalidInput;
  std::string input;  // the input it concerns, as the user names it; empty for none
  std::string detail; // what is wrong with it

  // "Pole 2: the reduced width is negative", or the detail alone when no input is named.
  std::string reason() const { return input.empty() ? detail : input + ": " + detail; }
};

// A message followed by the failure's reason on a second line (the reason alone when the
// message is empty, the message alone when the reason is).
inline std::string withReason(const std::string &message, const Failure &failure) {
  const std::string reason = failure.reason();
  if (message.empty()) return reason;
  if (reason.empty()) return message;
  return message + "\n" + reason;
}

// The result of an engine entry point: a value or the failure that prevented it.
template <class T>
class Outcome {
 public:
  Outcome(T value) : v_(std::move(value)) {}           // NOLINT: implicit by design
  Outcome(Failure failure) : v_(std::move(failure)) {} // NOLINT: implicit by design
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T &value() const & { return std::get<0>(v_); }
  T &value() & { return std::get<0>(v_); }
  T &&value() && { return std::get<0>(std::move(v_)); }
  const T &operator*() const & { return value(); }
  const T *operator->() const { return &value(); }
  const Failure &failure() const { return std::get<1>(v_); }

 private:
  std::variant<T, Failure> v_;
};

} // namespace tarvena
