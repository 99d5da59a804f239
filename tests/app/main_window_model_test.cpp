#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "config_dir_fixture.h"
#include "frame/main_window_model.h"
#include "frame/main_window_title.h"
#include "frame/window_arrangement.h"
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

// The windows the arrangement does not place, in a row along the bottom of the band it gives them
// (the row), up to the area's right edge (1000 here) when they must.
TEST(MainWindowModel, TheOtherWindowsShareARowAndEveryTitleShowsItsStart) {
  const struct {
    const char* what;
    std::vector<RowWindow> windows;
    WindowGeometry row;
    std::vector<RowPlace> want; // in the order brought to the front
  } cases[] = {
      {"room: their own widths, ending at the row's right",
       {{400, 100, 50}, {300, 100, 50}},
       {1000, 300, 0, 400},
       {{0, {400, 300, 300, 400}}, {1, {300, 300, 700, 400}}}},
      // 480 + 900 + 560 in 1185: the graph stays at its minimum 836, the others share the 349
      // left as their own widths do (161 and 187), the field view then at its minimum 218 and
      // the description the 131 left.
      {"narrower, none below its minimum",
       {{480, 120, 117}, {900, 836, 285}, {560, 218, 224}},
       {1185, 390, 0, 587},
       {{0, {131, 390, 0, 587}}, {1, {836, 390, 131, 587}}, {2, {218, 390, 967, 587}}}},
      // The minimums need 1174 of 945: from the widest to the narrowest, each over the one
      // before; the narrowest whole at the row's right (825), the others showing the same share
      // of the 825 left: the field view at 825 * 836 / (836 + 218) = 654. The row's height grows
      // to the graph's minimum.
      {"overlapping when the minimums do not fit",
       {{480, 120, 117}, {900, 836, 285}, {560, 218, 224}},
       {945, 270, 0, 400},
       {{1, {836, 285, 0, 385}}, {2, {218, 285, 654, 385}}, {0, {120, 285, 825, 385}}}},
      // The graph's minimum is wider than the row (735): the windows reach to its right (836),
      // the description at 716, the field view at 716 * 836 / 1054 = 567.
      {"a minimum wider than the row",
       {{480, 120, 117}, {900, 836, 285}, {560, 218, 224}},
       {735, 270, 0, 400},
       {{1, {836, 285, 0, 385}}, {2, {218, 285, 567, 385}}, {0, {120, 285, 716, 385}}}},
      // The log as well: it and the description, one above the other (117 + 98 of the 285), share
      // a column by their minimum heights (155 and 130).
      {"the small ones one above the other",
       {{480, 120, 117}, {900, 836, 285}, {560, 218, 224}, {640, 120, 98}},
       {735, 270, 0, 400},
       {{1, {836, 285, 0, 385}},
        {2, {218, 285, 567, 385}},
        {0, {120, 155, 716, 385}},
        {3, {120, 130, 716, 540}}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ArrangeInRow(c.windows, c.row, 1000), c.want) << c.what;
}

// The log needs 320 pixels to show its lines, the description 240: where the row holds those
// whole with every other window more than half in sight, the two stand whole at the row's right,
// in front (one above the other when the row's height holds them so); without a window covering
// another where the row has room for all. Where it does not, the row is the same as without those
// needs.
TEST(MainWindowModel, WindowsGetTheWidthTheyNeedWhereTheRowHoldsIt) {
  const RowWindow description{480, 120, 117, 240}, graph{900, 836, 285}, field{560, 218, 224},
      log{640, 120, 98, 320};
  const std::vector<RowWindow> windows = {description, graph, field, log};
  std::vector<RowWindow> noNeeds = windows;
  for (RowWindow& w : noNeeds)
    w.NeedWidth = 0;
  const struct {
    int width, rightLimit;
    bool kept, sideBySide;
  } rows[] = {
      {1614, 1614, true, true}, // side by side
      {1900, 1900, true, true},
      {1400, 1400, true, true}, // the two small ones one above the other (98 + 117 of 285)
      {1374, 1374, true, true},
      // Held to 1000: the small ones' column (320) whole at 680, the field view whole before it,
      // the graph behind it showing 462 of its 836.
      {1373, 1000, true, false},
      {1185, 1000, true, false},
      {735, 1000, false, false}, // the graph would show 298 of 836
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.width);
    const WindowGeometry row{r.width, 285, 0, 400};
    const std::vector<RowPlace> places = ArrangeInRow(windows, row, r.rightLimit);
    if (!r.kept) {
      EXPECT_EQ(places, ArrangeInRow(noNeeds, row, r.rightLimit));
      continue;
    }
    std::vector<WindowGeometry> backToFront;
    for (const RowPlace& p : places)
      backToFront.push_back(p.At);
    const std::vector<WindowSight> seen = SightOf(backToFront, r.width, 685, 0);
    for (std::size_t i = 0; i < places.size(); ++i) {
      const std::size_t k = places[i].Window;
      EXPECT_GE(places[i].At.Width, std::max(windows[k].MinWidth, windows[k].NeedWidth)) << k;
      if (windows[k].NeedWidth > 0 || r.sideBySide)
        EXPECT_DOUBLE_EQ(seen[i].Body, 1.0) << k;
      else
        EXPECT_GT(seen[i].Body, 0.5) << k;
    }
  }

  // The default arrangement reaches over the data browser for it from 1400 pixels up; on a frame
  // of 1000 it arranges as before.
  const auto widthOf = [](const std::vector<RowPlace>& places, std::size_t window) {
    for (const RowPlace& p : places)
      if (p.Window == window) return p.At.Width;
    return 0;
  };
  for (const auto& [W, H] :
       {std::pair{1400, 900}, std::pair{1600, 1000}, std::pair{1920, 1080}, std::pair{1000, 680}}) {
    SCOPED_TRACE(W);
    const DefaultArrangementGeometry g = DefaultArrangement(W, H);
    OthersInput in;
    in.AreaWidth = W - 4;
    in.AreaHeight = H - 60;
    in.Editor = g.Editor;
    in.EditorBars = 60;
    in.TitleHeight = 22;
    in.Placed = {g.View3D, g.DataBrowser};
    in.Others = windows;
    const OthersArrangement arranged = ArrangeOthers(in);
    if (W >= 1400) {
      EXPECT_GE(widthOf(arranged.Places, 3), 320);
    } else {
      in.Others = noNeeds;
      EXPECT_EQ(arranged.Places, ArrangeOthers(in).Places);
    }
  }
}

// Window > Default with the windows as the desktop makes them (own width, minimum width and
// height, the width needed to be read), on the frames users have: the log shows 320 pixels and
// the description 240 of their width wherever the row can hold them, with or without a Smith
// chart (whose minimum height raises the band); every window keeps its title and more than half
// of itself in sight. On a frame of 1000 x 680 the row cannot: the arrangement is the one without
// those needs.
TEST(MainWindowModel, TheLogAndTheDescriptionAreReadableWhateverChartsAreOpen) {
  enum { kDescription, kLog, kGraph, kCurrentView, kSmith };
  const std::vector<RowWindow> desktop = {
      {480, 120, 117, 240}, {640, 120, 98, 320}, {900, 836, 285, 0}, {560, 218, 224, 0}, {443, 451, 423, 0}};
  for (const bool smith : {true, false})
    for (const auto& [W, H] :
         {std::pair{1000, 680}, std::pair{1400, 880}, std::pair{1600, 1000}, std::pair{1920, 1080}}) {
      SCOPED_TRACE(std::to_string(W) + (smith ? " with a Smith chart" : " without"));
      const DefaultArrangementGeometry g = DefaultArrangement(W, H);
      OthersInput in;
      in.AreaWidth = W; // the frame's area below its menu bar, as measured
      in.AreaHeight = H - 38;
      in.Editor = g.Editor;
      in.EditorBars = 89;
      in.TitleHeight = 24;
      in.Placed = {g.View3D, g.DataBrowser};
      in.Others.assign(desktop.begin(), desktop.end() - (smith ? 0 : 1));
      const OthersArrangement arranged = ArrangeOthers(in);
      ASSERT_EQ(arranged.Places.size(), in.Others.size());
      std::vector<WindowGeometry> stack = in.Placed;
      stack.push_back({g.Editor.Width, arranged.EditorHeight, g.Editor.Left, g.Editor.Top});
      for (const RowPlace& p : arranged.Places)
        stack.push_back(p.At);
      const std::vector<WindowSight> seen = SightOf(stack, in.AreaWidth, in.AreaHeight, in.TitleHeight);
      double shown[5] = {};
      for (std::size_t i = 0; i < arranged.Places.size(); ++i)
        shown[arranged.Places[i].Window] = arranged.Places[i].At.Width * seen[in.Placed.size() + 1 + i].Body;
      if (W == 1000) {
        std::vector<RowWindow> noNeeds = in.Others;
        noNeeds[kDescription].NeedWidth = noNeeds[kLog].NeedWidth = 0;
        OthersInput without = in;
        without.Others = noNeeds;
        const OthersArrangement before = ArrangeOthers(without);
        EXPECT_EQ(arranged.Places, before.Places);
        EXPECT_EQ(arranged.EditorHeight, before.EditorHeight);
        continue;
      }
      EXPECT_GE(shown[kLog], 320);
      EXPECT_GE(shown[kDescription], 240);
      for (std::size_t k = 0; k < seen.size(); ++k) {
        EXPECT_GE(seen[k].Title, 0.5) << k;
        EXPECT_GT(seen[k].Body, 0.5) << k;
      }
      (void)kGraph, (void)kCurrentView, (void)kSmith;
    }
}

// What of each window (back to front) the windows in front of it and the area's edges leave in
// sight; a title whose start is covered counts as unseen. Titles are 20 pixels high here.
TEST(MainWindowModel, SightOfOverlappingWindows) {
  const struct {
    const char* what;
    std::vector<WindowGeometry> windows;
    std::vector<double> body, title;
  } cases[] = {
      {"the right half covered", {{100, 100, 0, 0}, {100, 100, 50, 0}}, {0.5, 1}, {0.5, 1}},
      // 20 x 20 of the 100 x 100 covered, over the title's start.
      {"the title's start covered", {{100, 100, 0, 0}, {20, 20, 0, 0}}, {0.96, 1}, {0, 1}},
      // The front one covers the back one's body below its title: 100 x 80 of 100 x 100.
      {"all but the title covered", {{100, 100, 0, 0}, {100, 80, 0, 20}}, {0.2, 1}, {1, 1}},
      {"half past the area's right edge (1000)", {{200, 100, 900, 0}}, {0.5}, {0.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<WindowSight> seen = SightOf(c.windows, 1000, 700, 20);
    ASSERT_EQ(seen.size(), c.windows.size());
    for (std::size_t k = 0; k < seen.size(); ++k) {
      EXPECT_DOUBLE_EQ(seen[k].Body, c.body[k]) << k;
      EXPECT_DOUBLE_EQ(seen[k].Title, c.title[k]) << k;
    }
  }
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
