#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "project_env.h"

namespace quelmar::testing_project {
namespace {

using CutProjectFile = ProjectFilesTest;

// The two-port example, a 2.5D project with de-embedding planes and a grid, as the program wrote it.
std::string Example() {
  std::string text;
  EXPECT_EQ(ReadFileBytes(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx", text),
            0);
  return text;
}

// `text` up to `at` (which it holds) and `extra` more bytes.
std::string CutAt(const std::string& text, const std::string& at, std::size_t extra = 0) {
  const std::size_t where = text.find(at);
  EXPECT_NE(where, std::string::npos) << at;
  return text.substr(0, where + extra);
}

std::string LineOf(const std::string& cut) {
  const auto ends = static_cast<std::size_t>(std::count(cut.begin(), cut.end(), '\n'));
  return std::to_string(cut.back() == '\n' ? ends : ends + 1);
}

// A file of the current format that ends before the lines every save writes is refused, naming the
// line where it ends and the first line it lacks; the open project stays as it was, its unsaved work
// with it. A file that holds them all opens: one whose last line is whole, one a line of which was
// taken out by hand (the section's reader judges it), and a file of an older format, whose section
// ends after the layers by design.
TEST_F(CutProjectFile, AFileCutShortIsRefusedNamingTheLineWhereItEnds) {
  const std::string whole = Example();
  const std::string tail = "it was cut short, as by an interrupted copy or a full disk";
  const std::string afterLayers = CutAt(whole, "//WAVEGUIDEWIDTH=");
  const std::string insideOptions = CutAt(whole, "//Options= 2097680", 13);
  const std::string afterDembl = CutAt(whole, "/DEMBR=");
  const std::string before25D = CutAt(whole, "//2.5D_PROJECT=");
  const std::string insideLayers = CutAt(whole, "mu4=");
  const std::string lastLineEnd = whole.substr(0, whole.size() - 2);
  std::string olderFormat = afterLayers;
  olderFormat.replace(0, olderFormat.find('\r'), "ORLIX_90");
  std::string keyTakenOut = whole;
  keyTakenOut.erase(keyTakenOut.find("//HSTDBOXSIZE="),
                    keyTakenOut.find("//VSTDBOXSIZE=") - keyTakenOut.find("//HSTDBOXSIZE="));
  struct Case {
    const char* name;
    std::string text;
    std::string fault; // "": opened
  };
  const Case cases[] = {
      {"after the layers", afterLayers,
       "the file ends at line " + LineOf(afterLayers) + ", before its \"//WAVEGUIDEWIDTH=\" line: " + tail},
      {"inside //Options=", insideOptions,
       "the file ends inside line " + LineOf(insideOptions) +
           " (\"//Options= 20\"), before its \"//VIEWOPTIONS=\" line: " + tail},
      {"after /DEMBL=", afterDembl,
       "the file ends at line " + LineOf(afterDembl) + ", before its \"//Options=\" line: " + tail},
      {"before the 2.5D key", before25D,
       "the file ends at line " + LineOf(before25D) +
           ", before its \"//PORT_EX_AMPLITUDE[1]=\" line: " + tail},
      {"inside the layers", insideLayers,
       "the file ends at line " + LineOf(insideLayers) + ", before its \"mu4=\" line: " + tail},
      {"inside its last line", lastLineEnd,
       "the file ends inside line " + LineOf(lastLineEnd) + " (\"//PORT_EX_PHASE[2]=0\"): " + tail},
      {"whole", whole, ""},
      {"a line taken out by hand", keyTakenOut, ""},
      {"an older format", olderFormat, ""},
  };
  Write(Path("earlier.kvx"), RichProjectFile(Path("earlier.kvx")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(OpenFile(Path("earlier.kvx")));
    MarkProjectModified();
    const std::string before = ProjectFileText(services_);
    Write(Path("p.kvx"), c.text);
    dialogs_.Clear();
    EXPECT_EQ(OpenFile(Path("p.kvx")), c.fault.empty());
    if (c.fault.empty()) {
      EXPECT_EQ(ProjectFileName, Path("p.kvx"));
      continue;
    }
    EXPECT_EQ(dialogs_.Texts(),
              std::vector<std::string>{"Error encountered while reading " + Path("p.kvx") + ": " + c.fault});
    EXPECT_EQ(ProjectFileName, Path("earlier.kvx"));
    EXPECT_TRUE(ProjectModified());
    EXPECT_EQ(ProjectFileText(services_), before);
    EXPECT_EQ(Read(Path("p.kvx")), c.text);
  }
}

} // namespace
} // namespace quelmar::testing_project
