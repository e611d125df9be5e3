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

// Runs the subcommand named by args[1] (args[0] is the program). std::nullopt only when there is
// no argument at all: the caller then starts the workbench. An argument that names no command is
// a usage error (exit 2) with the usage and a guess of the command meant.
std::optional<int> RunCommandLine(const std::vector<std::string> &args);

// The command line most likely meant by a first argument that is no command ("tarvena rate" for
// "rates", "tarvena rate doc.ttp" for "doc.ttp"); empty when nothing is close.
std::string GuessCommand(const std::string &word);

} // namespace tarvena::cli
