// Progress and cancellation for long engine calls (rate loops, minimisation, potential scans,
// transfers). No Qt: engines take a RunContext and never a widget. The callbacks are called on
// the thread that runs the engine; the background runner forwards them to the window.
#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace tarvena {

struct RunContext {
  // Counted progress: `done` of `total` steps finished (temperatures, energies, iterations).
  std::function<void(int done, int total)> progress;
  // A status text for the window's status line ("E=0.100 MeV - State 1", "Iteration 3 ...").
  std::function<void(const std::string &text)> status;
  // Set by the user's Stop; the engine stops after its current step and says so in its result.
  const std::atomic<bool> *cancel = nullptr;

  bool cancelled() const { return cancel != nullptr && cancel->load(std::memory_order_relaxed); }
  void report(int done, int total) const {
    if (progress) progress(done, total);
  }
  void say(const std::string &text) const {
    if (status) status(text);
  }
};

} // namespace tarvena
