// The fault that ends a calculation inside an engine: a non-finite number to be written, an index
// beyond a table's bound, a division by zero. Engine code throws it where it finds the fault; the
// engine's entry point catches it and returns its result with the rows written so far and the
// fault flag set, which the window reports with the general failure message. It never leaves an
// engine: windows and window-side services neither throw nor catch it.
#pragma once

#include <stdexcept>

namespace tarvena {

class CalcFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

} // namespace tarvena
