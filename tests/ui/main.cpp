#include <gtest/gtest.h>

#include "platform/qt/Application.h"

int main(int argc, char** argv) {
  // Headless unless a platform is asked for.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  // As the program starts: the fonts are set up while the display is connected.
  PrepareFonts();
  TApplication application(argc, argv);
  Application->Initialize();
  return RUN_ALL_TESTS();
}
