// The command line: `tarvena rate FILE.ttp`, `tarvena rmatrix FILE.trm`, `tarvena potential
// FILE.tpm` run the engine on a document and print its numbers, with no display and without any
// part of the graphical interface. Exit codes: 0 success, 1 input refused, 2 usage error.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvena::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRefused = 1;
inline constexpr int kExitUsage = 2;

// Runs the subcommand named by args[1] (args[0] is the program). std::nullopt when the arguments
// name no subcommand: the caller then starts the workbench.
std::optional<int> RunCommandLine(const std::vector<std::string> &args);

} // namespace tarvena::cli
