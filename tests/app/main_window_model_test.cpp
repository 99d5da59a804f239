#include <gtest/gtest.h>

#include "config_dir_fixture.h"
#include "frame/main_window_model.h"
#include "frame/main_window_title.h"
#include "layout/state.h"

namespace quelmar {

TEST(MainWindowModel, DefaultArrangementOfAThousandBySevenHundredFrame) {
  // 1000 div 4 = 250, 700 div 3 = 233, 1400 div 3 - 70 = 396, 3000 div 4 - 15 = 735.
  DefaultArrangementGeometry g = DefaultArrangement(1000, 700);
  EXPECT_EQ(g.View3D, (WindowGeometry{250, 233, 735, 0}));
  EXPECT_EQ(g.DataBrowser, (WindowGeometry{250, 396, 735, 233}));
  EXPECT_EQ(g.Editor, (WindowGeometry{735, 630, 0, 0}));
  // Divisions truncate: 1003 div 4 = 250, 701 div 3 = 233, 1402 div 3 = 467.
  DefaultArrangementGeometry odd = DefaultArrangement(1003, 701);
  EXPECT_EQ(odd.View3D, (WindowGeometry{250, 233, 738, 0}));
  EXPECT_EQ(odd.DataBrowser.Height, 397);
  EXPECT_EQ(odd.Editor.Width, 737);
}

TEST(MainWindowModel, HelpFolderIsTheFirstLineOfHelpPathElseTheProgramFolder) {
  ScopedConfigDir config;
  EXPECT_EQ(ReadHelpFolder(), ExecutableFolder());
  config.Write("HELPPATH.CFG", "");
  EXPECT_EQ(ReadHelpFolder(), ExecutableFolder());
  config.Write("HELPPATH.CFG", "/opt/orlix/help/\r\nsecond line\r\n");
  FmMainWindow.FormCreate();
  EXPECT_EQ(HelpFolder, "/opt/orlix/help/");
  EXPECT_EQ(ApplicationHelpFile, "/opt/orlix/help/ELECTROMAGNETIC.CHM");
}

} // namespace quelmar

namespace quelmar {

// The caption names the open project whatever the application title says at the moment.
TEST(MainWindowModel, TitleNamesTheOpenProject) {
  struct Case {
    std::string title, project, want;
  };
  const std::string c = std::string(MainWindowCaption) + " \u2014 ";
  const Case cases[] = {
      {" ORLIX: stub.kvx", "/p/stub.kvx", c + "ORLIX: stub.kvx"},
      {"Orlix: Done", "/p/stub.kvx", c + "stub.kvx \u2014 Orlix: Done"},
      {"", "/p/stub.kvx", c + "stub.kvx \u2014 Orlix 12"},
      {" ORLIX : /home/u/Untitled.KVX", "/home/u/Untitled.KVX", c + "ORLIX : /home/u/Untitled.KVX"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(MainWindowTitle(k.title, k.project), k.want) << k.title;
  // Results held for a structure edited since say so.
  EXPECT_EQ(MainWindowTitle(" ORLIX: stub.kvx", "/p/stub.kvx", true),
            c + "ORLIX: stub.kvx" + ResultsOutOfDateMark);
}

} // namespace quelmar
