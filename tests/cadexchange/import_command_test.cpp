#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cadexchange/cad_translation.h"

namespace quelmar {
namespace {

// The name the Import command reads: the extension typed stays whatever the filter; a name
// without one takes the filter's, as the folder spells it, and the bare name stays only when it
// alone is there.
TEST(ImportFileNameTest, ANameWithoutExtensionTakesTheFiltersAsTheFolderHoldsIt) {
  const std::string folder = ::testing::TempDir() + "import_names/";
  std::filesystem::create_directories(folder);
  for (const char* name : {"chip.gds", "pic.BMP", "plan"})
    std::ofstream(folder + name) << "x";
  const struct {
    const char* chosen;
    TImportFilter filter;
    const char* read;
  } cases[] = {
      {"chip.gdsii", TImportFilter::GDSII, "chip.gdsii"},
      {"refpic.dib", TImportFilter::BMP, "refpic.dib"},
      {"chip", TImportFilter::GDSII, "chip.gds"},
      {"pic", TImportFilter::BMP, "pic.BMP"},
      {"drawing", TImportFilter::DXF, "drawing.DXF"},
      {"layout", TImportFilter::GDSII, "layout.GDS"},
      {"plan", TImportFilter::DXF, "plan"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ImportFileName(folder + c.chosen, c.filter), folder + c.read) << c.chosen;
}

} // namespace
} // namespace quelmar
