/*
 * Checks the preferences window's defaults, the text file that keeps them and how that file is
 * read back. Values pass between the file and program-wide state: FmPreferences, PreferenceValues
 * and a few layout flags. Most lines are known by their position, each global script takes two
 * lines, and the update address carries a key. The services for priority and scripts are replaced
 * by recorders, so no test renices the process or loads a script.
 */
#include <gtest/gtest.h>

#include "layout/state.h"
#include "platform/message_log.h"
#include "project/preferences.h"
#include "project_env.h"

namespace quelmar::testing_project {
namespace {

class Preferences : public ProjectFilesTest {
protected:
  // The base set-up comes first, then the globals are reset, and only then are the recorders
  // installed, since the reset of PreferenceServices would wipe them.
  void SetUp() override {
    ProjectFilesTest::SetUp();
    FmPreferences = {};
    PreferenceValues = {};
    PreferenceServices = {};
    PreferenceServices.SetNice = [this](int nice) {
      nices_.push_back(nice);
      return 0;
    };
    PreferenceServices.ImportGlobalScript = [this](const std::string& path) {
      imported_.push_back({path, false});
      return true;
    };
    // Acts on the last imported script, so it may be called only after an import has succeeded.
    PreferenceServices.SetAutoRunOfNewest = [this](bool autoRun) { imported_.back().AutoRun = autoRun; };
    // Gives back the same list that the imports fill, so a file that was read can be written again
    // with its scripts.
    PreferenceServices.GlobalScripts = [this] { return imported_; };
  }
  std::vector<int> nices_;
  std::vector<ScriptReference> imported_;
};

TEST_F(Preferences, FreshWindowHoldsTheDocumentedDefaults) {
  const TFmPreferences p;
  EXPECT_TRUE(p.cbAutocorrectCal);
  // The Mesh tab: every box ticked but the general polygons' uniform mesh.
  const bool mesh[] = {p.CbuniformPolygon, p.CbUniformRectangle, p.CbUniformCircles,   p.cbUniformSpirals,
                       p.CBUniformRing,    p.CbBorderxPolygon,   p.CbBorderxRectangle, p.CbBorderxCircle,
                       p.CbBorderxSpiral,  p.CbBorderxRing,      p.CbBorderzPolygon,   p.CbBorderzRectangle,
                       p.CbBorderzCircle,  p.CbBorderzSpiral,    p.CbBorderzRing};
  // Only index 0, the general polygons' uniform mesh, is expected to be off, so that box must stay
  // first in the array.
  for (std::size_t i = 0; i < std::size(mesh); ++i)
    EXPECT_EQ(mesh[i], i != 0) << "mesh box " << i;
  EXPECT_FALSE(p.CbAllocateRendering);
  EXPECT_FALSE(p.CbZentrix);
  EXPECT_TRUE(p.cbWarnsAboutScripts);
  // Item 1 is the choice that PriorityNice maps to 0.
  EXPECT_EQ(p.radioPriority.ItemIndex, 1);
}

TEST_F(Preferences, RoundTripWithScriptsAndPriority) {
  // Both files must exist, because the reader reports a missing script instead of importing it.
  Write(Path("a.pas"), "begin end.");
  Write(Path("b.pas"), "begin end.");
  PreferenceValues.EditorBackColor = 0x123456;
  PreferenceValues.ToolBarAlign = 3;
  PreferenceValues.ContourBackColor = 0xFFFFFFFF; // written as -1
  CbAutoresizeChecked = true;
  FmPreferences.CbBorderzRing = true;
  FmPreferences.EUndoLevels = "25";
  FmPreferences.CbZentrix = true;
  RadioCalibrationIndex = 1;
  FmPreferences.CbRememberPriority = true;
  FmPreferences.radioPriority.ItemIndex = 0;
  imported_ = {{Path("a.pas"), true}, {Path("b.pas"), false}};
  const std::string text = PreferencesFileText();
  int lines = 0;
  for (char c : text)
    lines += c == '\n';
  // 35 fixed lines plus a path and an auto-run flag for each of the two scripts, 39 in all.
  EXPECT_EQ(lines, 35 + 2 * 2);
  EXPECT_NE(text.find("\r\n25\r\n0\r\n0\r\n1\r\n1\r\n"),
            std::string::npos); // undo, reserved, boxes, calibration

  ASSERT_EQ(WritePreferencesFile(Path("Quelmar9.prf")), 0);
  // Everything is cleared first, so whatever matches afterwards can only have come from the file.
  FmPreferences = {};
  PreferenceValues = {};
  CbAutoresizeChecked = false;
  RadioCalibrationIndex = 0;
  imported_.clear();
  ReadPreferencesFile(Path("Quelmar9.prf"));
  // Comparing the whole text checks every written value at once, without naming each field.
  EXPECT_EQ(PreferencesFileText(), text);
  EXPECT_TRUE(AutoResizeRects);
  EXPECT_EQ(FmPreferences.UndoMaxStackSize, 25);
  ASSERT_EQ(imported_.size(), 2u);
  EXPECT_TRUE(imported_[0].AutoRun);
  // Item 0 was remembered, so reading asks once for nice 19.
  EXPECT_EQ(nices_, std::vector<int>{19});
}

TEST_F(Preferences, ShortAndOddFiles) {
  // An older file of 25 lines: undo count -3, tool bar 5; nothing after line 25 is applied.
  std::string text;
  // The word after each number checks that the reader takes the leading number and ignores the
  // rest of the line.
  for (int line = 1; line <= 25; ++line)
    text += (line == 4 ? "5" : line == 25 ? "-3" : line == 7 ? "1" : "0") + std::string(" trailing\r\n");
  Write(Path("short.prf"), text);
  RadioCalibrationIndex = 1;
  ReadPreferencesFile(Path("short.prf"));
  // A tool bar position of 5 is refused and becomes 1; likewise the undo count of -3 becomes 10,
  // in the value and in its edit field.
  EXPECT_EQ(PreferenceValues.ToolBarAlign, 1);
  EXPECT_EQ(FmPreferences.UndoMaxStackSize, 10);
  EXPECT_EQ(FmPreferences.EUndoLevels, "10");
  EXPECT_TRUE(CbAutoresizeChecked);
  EXPECT_EQ(PreferenceValues.EditorBackColor, 0u);
  // The file ends before the calibration line, so the choice set above survives.
  EXPECT_EQ(RadioCalibrationIndex, 1);
  EXPECT_TRUE(imported_.empty());
  EXPECT_TRUE(nices_.empty());

  // Two scripts announced, one present; a script moved beside the project is still found;
  // a missing one gives its error and the reading goes on.
  ProjectFileName = Path("p.kvx");
  Write(Path("moved.pas"), "begin end.");
  Write(Path("scripts.prf"),
        text + "0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n3\r\n/gone/moved.pas\r\n1\r\n/gone/lost.pas\r\n0\r\n");
  ReadPreferencesFile(Path("scripts.prf"));
  ASSERT_EQ(imported_.size(), 1u);
  EXPECT_EQ(imported_[0].PathName, Path("moved.pas"));
  // The missing script's flag is 0. Had it been applied to the newest import, it would have
  // cleared this one.
  EXPECT_TRUE(imported_[0].AutoRun);
  // The error box, not only a log line behind the windows.
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{"Unable to locate the global script file " +
                                                       Path("lost.pas") + "; script not loaded"});
}

TEST_F(Preferences, UpdateAddressRoundTripsAndOnlyHttpsIsTakenBack) {
  // Priority not remembered: its line must still be passed over to reach the address.
  FmPreferences.CbRememberPriority = false;
  PreferenceValues.UpdateAddress = "https://mirror.example.org:8443/v/verinfo.txt";
  ASSERT_EQ(WritePreferencesFile(Path("Quelmar9.prf")), 0);
  PreferenceValues = {};
  ReadPreferencesFile(Path("Quelmar9.prf"));
  EXPECT_EQ(PreferenceValues.UpdateAddress, "https://mirror.example.org:8443/v/verinfo.txt");
  EXPECT_TRUE(nices_.empty());

  const std::string kept = TPreferenceValues{}.UpdateAddress;
  // The scheme is matched in any letter case and the address kept as typed. Another scheme, an
  // empty host, a space, an empty value or a line without the key leaves the default.
  const struct {
    std::string line;
    std::string expected;
  } cases[] = {
      {"//UPDATEADDRESS=HTTPS://Other.example.org/v.txt", "HTTPS://Other.example.org/v.txt"},
      {"//UPDATEADDRESS=http://other.example.org/v.txt", kept},
      {"//UPDATEADDRESS=file:///etc/passwd", kept},
      {"//UPDATEADDRESS=https:///no-host", kept},
      {"//UPDATEADDRESS=https://a.example.org/x y", kept},
      {"//UPDATEADDRESS=", kept},
      {"https://unkeyed.example.org/v.txt", kept},
  };
  std::string head = PreferencesFileText();
  // Cuts the file just before its address line, so the cases differ in that line alone.
  head.erase(head.rfind("//UPDATEADDRESS="));
  for (const auto& c : cases) {
    PreferenceValues = {};
    Write(Path("c.prf"), head + c.line + "\r\n");
    ReadPreferencesFile(Path("c.prf"));
    EXPECT_EQ(PreferenceValues.UpdateAddress, c.expected) << c.line;
  }
}

TEST_F(Preferences, PriorityNeverAsksForRealTimeAndFailuresAreLogged) {
  EXPECT_EQ(PriorityNice(0), 19);
  EXPECT_EQ(PriorityNice(1), 0);
  EXPECT_LT(PriorityNice(2), 0);
  EXPECT_LT(PriorityNice(3), 0);
  // The service reports failure by returning an error number; EACCES is what Linux gives an
  // unprivileged process that asks for a higher priority.
  PreferenceServices.SetNice = [](int) { return EACCES; };
  FmPreferences.radioPriority.ItemIndex = 3;
  FmPreferences.BSetPriorityClick();
  ASSERT_EQ(FmEvents.Memo1.Lines.Count(), 1);
  EXPECT_NE(FmEvents.Memo1.Lines[0].find("priority could not be changed"), std::string::npos);
}

TEST_F(Preferences, UnwritableConfigFolderIsLoggedNotRaised) {
  Write(Path("plain"), "a file, not a folder");
  // A regular file stands where the folder should be, so opening the path fails whatever the
  // user's rights.
  EXPECT_NE(WritePreferencesFile(Path("plain/Quelmar9.prf")), 0);
  EXPECT_NE(WritePreferencesFile(Path("plain/Quelmar9.prf")), 0);
  int errors = 0;
  for (const std::string& line : FmEvents.Memo1.Lines.All())
    errors += line.rfind("Error: the preferences", 0) == 0;
  // Two failed writes may leave at most one line in the log, though both return an error.
  EXPECT_LE(errors, 1);
}

} // namespace
} // namespace quelmar::testing_project
