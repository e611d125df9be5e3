// tarvena: the workbench.
#include "app/ui/shellwindows.h"
#include "cli/command_line.h"

#include <QApplication>

#include <clocale>

int main(int argc, char *argv[]) {
  // A subcommand (tarvena rate|rmatrix|potential FILE) runs without any window or display.
  if (const auto status = tarvena::cli::RunCommandLine({argv, argv + argc})) return *status;
  QApplication app(argc, argv);
  // Numbers are written and read with a decimal point whatever the desktop's language.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName("Tarvena");
  QApplication::setOrganizationName("Tarvena");
  QApplication::setApplicationVersion(TARVENA_VERSION);
  tarvena::RegisterAllWindows();
  const bool splash = !QApplication::arguments().contains("--no-splash");
  tarvena::Main(splash);
  return QApplication::exec();
}
