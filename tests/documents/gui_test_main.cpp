// The test program's entry: one QApplication for every test, created before and destroyed after
// them (a function-local static would be torn down among the exit handlers, after parts of Qt).
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
  // Tests need no display, whatever the runner passes on.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
