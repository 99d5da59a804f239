// The documents a project names by its load lines, on the desktop program's windows: a document
// the program could not open today is still the project's, and the project keeps naming it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop_fixture.h"
#include "netdata/circuit_window.h"
#include "netdata/data_browser.h"
#include "netdata/ui/data_browser_window.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/pascal_text.h"
#include "project/project_commands.h"
#include "scripthost/ui/script_window.h"

namespace quelmar {
namespace {

class ProjectLoadLinesTest : public DesktopTest {
protected:
  std::vector<WindowInstaller> Installers() const override {
    return {InstallChartsWindows, InstallNetdataWindows, InstallScripthostWindows};
  }
  void TearDown() override {
    // The document windows and their kinds go with the test's frame.
    FmDataBrowser.FormDestroy();
    for (const TDocumentKind kind : {TDocumentKind::CircuitSolver, TDocumentKind::SpiceExtractor,
                                     TDocumentKind::Script, TDocumentKind::Multimedia})
      FmDataBrowser.RegisterDocumentKind(kind, nullptr);
    DesktopTest::TearDown();
  }
  // The browser's node whose text is `text`.
  static TBrowserNode* Node(const std::string& text) {
    for (TBrowserNode* node : FmDataBrowser.Nodes())
      if (node->Text == text) return node;
    return nullptr;
  }
};

// How many of the questions asked so far hold `part`.
std::size_t Asked(const HeadlessDialogs& dialogs, const std::string& part) {
  const std::vector<std::string> texts = dialogs.Texts();
  return static_cast<std::size_t>(std::count_if(
      texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; }));
}

// The load lines of the saved project, sorted.
std::vector<std::string> SavedLoadLines(const std::string& project) {
  std::string text;
  EXPECT_EQ(ReadFileBytes(project, text), 0);
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find("\r\n", at), text.size());
    const std::string line = text.substr(at, end - at);
    if (line.rfind("//CMDLOAD", 0) == 0 || line.rfind("//CMDMACROMODEL=", 0) == 0) lines.push_back(line);
    at = end + 2;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Of every kind of load line, documents the program could not open: missing (a share not mounted
// today, a name spelt otherwise than the file) or refused (over a netlist's size, not what its
// kind reads, a folder). Each stays in the project through the browser's changes (a source
// removed, a script's mark set and cleared) and save after save; the one the user removed goes.
// The netlist the project opened was not edited: opening another project asks nothing about it.
TEST_F(ProjectLoadLinesTest, ALoadLineTheProgramCouldNotOpenStaysInTheProject) {
  const std::string project = CopyExample("microstrip_through");
  const std::string p = folder_.Path();
  const std::string touchstone = "# GHZ S RI R 50\r\n1 0 0 1 0 1 0 0 0\r\n2 0 0 1 0 1 0 0 0\r\n";
  for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"a.net", "R 1 0 50\nP 1\n"},
                                    {"ok.pas", "begin end.\n"},
                                    {"m1.s2p", touchstone},
                                    {"m2.s2p", touchstone},
                                    {"malformed.s2p", "not network data\r\n"},
                                    {"bad.amt", "not a material\r\n"}})
    ASSERT_EQ(SaveFileAtomically(p + name, bytes), 0) << name;
  std::ofstream(p + "big.net") << "R 1 0 50\n";
  std::filesystem::resize_file(p + "big.net", kMaxNetlistBytes + 1); // sparse: no disk used
  std::filesystem::create_directory(p + "dir.pas");
  const std::string removed = "//CMDLOADDATA=" + p + "m2.s2p";
  const std::vector<std::string> lines = {
      "//CMDLOADWGCALIBRATION=" + p + "gone.y2p",
      "//CMDLOADDATA=" + p + "m1.s2p",
      removed,
      "//CMDLOADDATA=" + p + "gone.s2p",
      "//CMDLOADDATA=" + p + "malformed.s2p",
      "//CMDLOADCIRCUIT=" + p + "a.net",
      "//CMDLOADCIRCUIT=" + p + "gone.net",
      "//CMDLOADCIRCUIT=" + p + "big.net",
      "//CMDLOADCIRCUIT=" + p + "A.NET",
      "//CMDLOADCIRCUIT=" + p + "a.net ",
      "//CMDLOADACOUSTICMAT=" + p + "gone.amt",
      "//CMDLOADACOUSTICMAT=" + p + "bad.amt",
      "//CMDLOADSCRIPT=" + p + "ok.pas",
      "//CMDLOADSCRIPT=" + p + "gone.pas",
      "//CMDLOADSCRIPT=" + p + "dir.pas",
      "//CMDLOADAUTORUNSCRIPT=" + p + "gone-auto.pas",
      "//CMDLOADMULTIMEDIADOC=" + p + "gone.avi",
      "//CMDMACROMODEL=" + p + "gone.mmd",
  };
  std::string text;
  ASSERT_EQ(ReadFileBytes(project, text), 0);
  for (const std::string& line : lines)
    text += line + "\r\n";
  ASSERT_EQ(SaveFileAtomically(project, text), 0);
  std::vector<std::string> kept = lines;
  std::erase(kept, removed);
  std::sort(kept.begin(), kept.end());

  ASSERT_TRUE(ToolBOpenClick(project));
  ASSERT_EQ(FmDataBrowser.List(TDocumentKind::CircuitSolver).size(), 1u);
  ASSERT_EQ(FmDataBrowser.List(TDocumentKind::Script).size(), 1u);
  FmDataBrowser.Selected = Node(p + "m2.s2p");
  ASSERT_NE(FmDataBrowser.Selected, nullptr);
  dialogs_.QueueAnswer(mrYes); // "Data Source ... will be removed; ... Are you sure?"
  FmDataBrowser.RemoveDataSource1Click();
  FmDataBrowser.Selected = FmDataBrowser.NodeOf(FmDataBrowser.List(TDocumentKind::Script).front().get());
  FmDataBrowser.AutoRun1Click();
  FmDataBrowser.AutoRun1Click();
  ASSERT_TRUE(Save2Click());
  EXPECT_EQ(SavedLoadLines(project), kept);

  dialogs_.Clear();
  ASSERT_TRUE(ToolBOpenClick(project));
  EXPECT_EQ(Asked(dialogs_, "not saved; save now?"), 0u);
  ASSERT_TRUE(Save2Click());
  EXPECT_EQ(SavedLoadLines(project), kept);
}

// Only an LF ends a line of the project file: a lone CR, a NUL or another control character is
// part of the text the line holds. Of every kind of load line, of a document that opened (a
// netlist whose name holds a CR) or not, and in a port's excitation and a layer's expression,
// the save writes the text as read, and the reopened project reads it and saves the same bytes.
// What follows an LF is a line of its own, passed over.
TEST_F(ProjectLoadLinesTest, ControlCharactersInALineAreSavedAsReadAndReadBack) {
  const std::string project = CopyExample("microstrip_through");
  const std::string p = folder_.Path();
  const std::string openedNetlist = p + "opened\r.net";
  ASSERT_EQ(SaveFileAtomically(openedNetlist, "R 1 0 50\nP 1\n"), 0);
  const std::vector<std::string> spellings = {"a\rb.x", "ab.x\r", std::string("a\0b.x", 5),
                                              "\x01\x1a\x1b\x7f\tab.x", "a\n/b.x"};
  std::vector<std::string> lines = {"//CMDLOADCIRCUIT=" + openedNetlist,
                                    "//CMDLOADWGCALIBRATION=" + p + std::string("cal\r\0.y2p", 9),
                                    "//CMDMACROMODEL=" + p + "model\x01\r.mmd"};
  for (const std::string key : {"//CMDLOADDATA=", "//CMDLOADCIRCUIT=", "//CMDLOADACOUSTICMAT=",
                                "//CMDLOADSCRIPT=", "//CMDLOADAUTORUNSCRIPT=", "//CMDLOADMULTIMEDIADOC="})
    for (const std::string& spelling : spellings)
      lines.push_back(key + p + key.substr(9, 4) + spelling);
  std::string text;
  ASSERT_EQ(ReadFileBytes(project, text), 0);
  const std::string eps = "\r\neps2= 1.02000000000000E+0001\r\n";
  ASSERT_NE(text.find(eps), std::string::npos);
  text.replace(text.find(eps), eps.size(), "\r\neps2=10.2+0*f\x01\r\r\n");
  for (const std::string& line : lines)
    text += line + "\r\n";
  text += "//PORT_EX_AMPLITUDE[1]=1\r\r\n" + std::string("//PORT_EX_PHASE[1]=0\0\r\n", 23);
  ASSERT_EQ(SaveFileAtomically(project, text), 0);
  std::vector<std::string> expected;
  for (const std::string& line : lines)
    expected.push_back(line.substr(0, line.find('\n')));
  std::sort(expected.begin(), expected.end());

  ASSERT_TRUE(ToolBOpenClick(project));
  ASSERT_EQ(FmDataBrowser.List(TDocumentKind::CircuitSolver).size(), 1u);
  ASSERT_TRUE(Save2Click());
  EXPECT_EQ(SavedLoadLines(project), expected);
  std::string saved;
  ASSERT_EQ(ReadFileBytes(project, saved), 0);
  for (const std::string& line :
       {std::string("\r\neps2=10.2+0*f\x01\r\r\n"), std::string("\r\n//PORT_EX_AMPLITUDE[1]=1\r\r\n"),
        std::string("\r\n//PORT_EX_PHASE[1]=0\0\r\n", 25)})
    EXPECT_NE(saved.find(line), std::string::npos) << ShowLineBreaks(line);

  ASSERT_TRUE(ToolBOpenClick(project));
  ASSERT_EQ(FmDataBrowser.List(TDocumentKind::CircuitSolver).size(), 1u);
  EXPECT_EQ(FmDataBrowser.List(TDocumentKind::CircuitSolver).front()->Circuit()->fileName, openedNetlist);
  ASSERT_TRUE(Save2Click());
  std::string again;
  ASSERT_EQ(ReadFileBytes(project, again), 0);
  EXPECT_EQ(ShowLineBreaks(again), ShowLineBreaks(saved));
}

} // namespace
} // namespace quelmar
