// tarvena: the workbench.
#include "shellwindows.h"

#include <QApplication>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tarvena");
  QApplication::setOrganizationName("Tarvena");
  QApplication::setApplicationVersion("1.0.10");
  tarvena::RegisterAllWindows();
  const bool splash = !QApplication::arguments().contains("--no-splash");
  tarvena::Main(splash);
  return QApplication::exec();
}
