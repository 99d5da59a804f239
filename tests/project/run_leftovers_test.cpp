#include "project/run_leftovers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/files.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

// Hidden temporaries of the project's own outputs are its run's; those of another project in the
// same folder (even one whose name starts alike), the outputs themselves, and a user's hidden
// files that look like temporaries but lack the program's mark are not.
TEST(RunLeftovers, OnlyHiddenTemporariesOfTheProjectsOwnOutputs) {
  const struct {
    const char* entry;
    bool left;
  } cases[] = {
      {".a.tmp.~run-quelmar-ab12cd34", true},
      {".a.kvx.~-quelmar-ab12cd34", true},
      {".a.dat.~-quelmar-ab12cd34", true},
      {".a.~mp.~-quelmar-ab12cd34", true},
      {".Ya.Y2p.~-quelmar-ab12cd34", true},
      {".DeembYa.y2p.~-quelmar-ab12cd34", true},
      {".DLYa.y3p.~-quelmar-ab12cd34", true},
      {".TmpDRYa.Y2p.~-quelmar-ab12cd34", true},
      {".TmpDLYa.Y2p.~run-quelmar-ab12cd34", true}, // a run's hidden standard
      {"..DeembYa.y2p.~-quelmar-ab12cd34.~-quelmar-ef56gh78",
       true}, // a writer's temporary of a staged output
      {"..a.tmp.~run-quelmar-ab12cd34.~-quelmar-ef56gh78", true},
      {"..Yb.Y2p.~-quelmar-ab12cd34.~-quelmar-ef56gh78", false}, // project "b"
      {"..a.kvx.~-quelmar-ab12cd3.~-quelmar-ef56gh78", false},
      {"a.kvx", false},
      {"Ya.Y2p", false},
      {".a.b.kvx.~-quelmar-ab12cd34", false}, // project "a.b"
      {".ab.kvx.~-quelmar-ab12cd34", false},  // project "ab"
      {".Ya.kvx.~-quelmar-ab12cd34", false},  // project "Ya"
      {".Ya.tmp.~run-quelmar-ab12cd34", false},
      {".a.kvx.~-quelmar-ab12cd3", false}, // not a writer's suffix
      {".a.kvx.~-quelmar-AB12CD34", false},
      {".a.txt.~-quelmar-ab12cd34", false},
      {".Ya.s2p.~-quelmar-ab12cd34", false},
      // A user's own hidden files: without the mark, whatever their shape.
      {".a.des.~backup01", false},
      {".a.gos.~12345678", false},
      {".a.tmp.~run20240101", false},
      {".Ya.Y2p.~ab12cd34", false},
      {"..a.kvx.~ab12cd34.~ef56gh78", false},
      {".a.des.~-Quelmar-ab12cd34", false},
      {".a.des.~quelmar-ab12cd34", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsLeftRunTemporary("/some/folder/a.kvx", c.entry), c.left) << c.entry;
  // What the program's writers name their temporaries.
  for (const char* tag : {".~", ".~run"})
    for (const char* output : {"a.kvx", "a.tmp", "Ya.Y2p", "TmpDLYa.Y2p"})
      EXPECT_TRUE(IsLeftRunTemporary("/some/folder/a.kvx", ExtractFileName(PrivateSiblingName(
                                                               std::string("/some/folder/") + output, tag))))
          << output << tag;
}

// A long project name leaves no room for the whole of an output's name and the mark: the writers
// keep less of the name, and their temporaries are known as the project's all the same, and only
// as its: not as those of another project whose name differs only where the kept part leaves out.
TEST(RunLeftovers, TemporariesOfALongNameAreKnownByTheNameTheyWereMadeFor) {
  const std::string folder = "/some/folder/", base(240, 'n');
  std::string other = base;
  other[190] = 'm';
  for (const char* tag : {".~", ".~run"})
    for (const std::string& output :
         {base + ".kvx", base + ".tmp", "Y" + base + ".Y2p", "TmpDLY" + base + ".Y2p"}) {
      SCOPED_TRACE(output.substr(0, 8) + "..." + tag);
      const std::string entry = ExtractFileName(PrivateSiblingName(folder + output, tag));
      // And a writer's temporary of it, as a staged output has.
      const std::string nested = ExtractFileName(PrivateSiblingName(folder + entry, ".~"));
      for (const std::string& made : {entry, nested}) {
        EXPECT_EQ(made.size(), 255u);
        EXPECT_TRUE(IsLeftRunTemporary(folder + base + ".kvx", made));
        EXPECT_FALSE(IsLeftRunTemporary(folder + other + ".kvx", made));
      }
    }
}

TEST(RunLeftovers, RemovesThemFromTheProjectsFolder) {
  TempFolder folder;
  for (const char* name : {".a.tmp.~run-quelmar-ab12cd34", ".Ya.Y2p.~-quelmar-ab12cd34", "a.kvx", "Ya.Y2p",
                           ".a.des.~backup01", ".b.tmp.~run-quelmar-ab12cd34"})
    ASSERT_EQ(SaveFileAtomically(folder.Path(name), "x"), 0);
  EXPECT_EQ(RemoveLeftRunTemporaries(folder.Path("a.kvx")), 2);
  std::set<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(folder.Dir()))
    left.insert(e.path().filename().string());
  EXPECT_EQ(left,
            (std::set<std::string>{"a.kvx", "Ya.Y2p", ".a.des.~backup01", ".b.tmp.~run-quelmar-ab12cd34"}));
}

} // namespace
} // namespace quelmar
