// Widget tests run on Qt's offscreen platform, with the recorded headless dialogs, so no box
// ever waits for a click. Numbers stay in the C locale once the application exists, as in the
// program, whatever locale the user's environment names.
#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/number_text.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  quelmar::KeepNumbersInTheCLocale();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
