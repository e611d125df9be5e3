// The chart tests share one application object that lives exactly as long as main(), so that
// Qt's own objects are gone before the program's exit handlers run.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
  // These tests need no display; run offscreen unless the caller chose a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
