// tarvena: the command line and the door to the workbench. A subcommand (tarvena rate|rmatrix|
// potential FILE) runs here, in a program that loads no window library, so that a script's run
// costs the physics and not the start of a desktop toolkit; plain `tarvena`, with no argument at
// all, starts the workbench, tarvena-workbench beside this program.
#include "cli/command_line.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The folder of this program, from the kernel's link to the running executable.
std::string programFolder(const char *argv0) {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string self = n > 0 ? std::string(path, std::size_t(n)) : std::string(argv0);
  const std::size_t slash = self.rfind('/');
  return slash == std::string::npos ? std::string(".") : self.substr(0, slash);
}

} // namespace

int main(int argc, char *argv[]) {
  if (const auto status = tarvena::cli::RunCommandLine({argv, argv + argc})) return *status;
  const std::string workbench = programFolder(argv[0]) + "/tarvena-workbench";
  std::vector<char *> args{const_cast<char *>(workbench.c_str()), nullptr};
  execv(workbench.c_str(), args.data());
  std::fprintf(stderr, "tarvena: cannot start the workbench %s: %s\n", workbench.c_str(),
               std::strerror(errno));
  return 1;
}
