// tarvena-workbench: the workbench, started by `tarvena` without a subcommand.
#include "app/ui/shellwindows.h"

#include <QApplication>

#include <clocale>

int main(int argc, char *argv[]) {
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
