#include "project/run_leftovers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/files.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

// Hidden temporaries of the project's own outputs are its run's; those of another project in the
// same folder (even one whose name starts alike), and the outputs themselves, are not.
TEST(RunLeftovers, OnlyHiddenTemporariesOfTheProjectsOwnOutputs) {
  const struct {
    const char* entry;
    bool left;
  } cases[] = {
      {".a.tmp.~runab12cd34", true},
      {".a.kvx.~ab12cd34", true},
      {".a.dat.~ab12cd34", true},
      {".a.~mp.~ab12cd34", true},
      {".Ya.Y2p.~ab12cd34", true},
      {".DeembYa.y2p.~ab12cd34", true},
      {".DLYa.y3p.~ab12cd34", true},
      {".TmpDRYa.Y2p.~ab12cd34", true},
      {".TmpDLYa.Y2p.~runab12cd34", true},         // a run's hidden standard
      {"..DeembYa.y2p.~ab12cd34.~ef56gh78", true}, // a writer's temporary of a staged output
      {"..a.tmp.~runab12cd34.~ef56gh78", true},
      {"..Yb.Y2p.~ab12cd34.~ef56gh78", false}, // project "b"
      {"..a.kvx.~ab12cd3.~ef56gh78", false},
      {"a.kvx", false},
      {"Ya.Y2p", false},
      {".a.b.kvx.~ab12cd34", false}, // project "a.b"
      {".ab.kvx.~ab12cd34", false},  // project "ab"
      {".Ya.kvx.~ab12cd34", false},  // project "Ya"
      {".Ya.tmp.~runab12cd34", false},
      {".a.kvx.~ab12cd3", false}, // not a writer's suffix
      {".a.kvx.~AB12CD34", false},
      {".a.txt.~ab12cd34", false},
      {".Ya.s2p.~ab12cd34", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsLeftRunTemporary("/some/folder/a.kvx", c.entry), c.left) << c.entry;
}

TEST(RunLeftovers, RemovesThemFromTheProjectsFolder) {
  TempFolder folder;
  for (const char* name :
       {".a.tmp.~runab12cd34", ".Ya.Y2p.~ab12cd34", "a.kvx", "Ya.Y2p", ".b.tmp.~runab12cd34"})
    ASSERT_EQ(SaveFileAtomically(folder.Path(name), "x"), 0);
  EXPECT_EQ(RemoveLeftRunTemporaries(folder.Path("a.kvx")), 2);
  std::set<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(folder.Dir()))
    left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"a.kvx", "Ya.Y2p", ".b.tmp.~runab12cd34"}));
}

} // namespace
} // namespace quelmar
