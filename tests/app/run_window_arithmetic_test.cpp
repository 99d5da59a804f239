// The data browser's windows follow a run from the middle of its passes: a frequency joins their
// lists after its solve, their de-embedding boxes come on after a side's standard, both before the
// run tests the fault flags of its next fill. A window's own arithmetic (a layout's 0/0, a
// decibel of zero) must not end the run with "Numerical Error ".
#include <cfenv>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "frame_fixture.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"

namespace quelmar {
namespace {

void RaiseFault(int flag) {
  volatile double zero = 0.0;
  volatile double r = flag == FE_INVALID ? zero / zero : 1.0 / zero;
  (void)r;
}

class FaultyChart : public TDocumentWindow {
public:
  std::string Caption() const override { return caption; }
  void SetCaption(const std::string& c) override { caption = c; }
  void InsertFrequency(int, const std::string&) override {
    RaiseFault(FE_INVALID);
    ++inserted;
  }
  void SetDeembedBox(bool) override { RaiseFault(FE_DIVBYZERO); }
  std::string caption;
  int inserted = 0;
};

using RunWindowArithmeticTest = FrameTest;

TEST_F(RunWindowArithmeticTest, AWindowsFaultFlagsDoNotEndTheRun) {
  const std::string project = folder_.Path() + "/microstrip_through.kvx";
  std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                             project);
  ASSERT_EQ(FrameRunCommandLine({project}), 0);
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::RectPlot, [](TDocumentKind) {
    return std::unique_ptr<TDocumentWindow>(std::make_unique<FaultyChart>());
  });
  auto* chart = dynamic_cast<FaultyChart*>(FmDataBrowser.AddDocument(TDocumentKind::RectPlot));
  ASSERT_NE(chart, nullptr);

  EXPECT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  EXPECT_EQ(FrequencyList.size(), 6u);
  EXPECT_EQ(chart->inserted, 6);
  for (const std::string& text : dialogs_.Texts())
    EXPECT_NE(text, "Numerical Error ");
  FmDataBrowser.FormDestroy();
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::RectPlot, nullptr);
}

} // namespace
} // namespace quelmar
