// The start of every in-process window test: messages logged instead of shown, no answer left
// queued by an earlier test, and no window left loaded.
#pragma once

#include "common/messages.h"
#include "common/windows.h"

namespace tarvena::testing {

inline void startHeadlessWindows() {
  Messages::setHeadless(true);
  Messages::clearLog();
  Messages::drainAnswers();
  WindowRegistry::reset();
}

} // namespace tarvena::testing
