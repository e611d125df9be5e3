// The entry of every GUI test program: one QApplication for all tests, created before and
// destroyed after them (a function-local static would be torn down among the exit handlers,
// after parts of Qt). Windows are closed and reopened by the tests, so closing the last one must
// not quit the application.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
  // ctest runs these tests on the offscreen platform; so does a direct run unless the caller
  // chose a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
