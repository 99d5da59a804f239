// The layout model reaches the windows only through the layout services it is handed: each
// request arrives at the services in place, and without any the headless answers stand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout_fixture.h"
#include "layout_services_scope.h"
#include "platform/number_text.h"

namespace quelmar {
namespace {

// Records every request; expressions are worth their length, the port dialog answers Cancel.
class RecordingLayoutServices : public TLayoutServices {
public:
  void SetStatusText(const std::string& text) override { Calls.push_back("status " + text); }
  void DrawShapes(bool with3D) override { Calls.push_back(with3D ? "draw 3D" : "draw"); }
  void ShowHelpTopic(int topic) override { Calls.push_back("help " + std::to_string(topic)); }
  void ClearAsymptoticInfo() override { Calls.push_back("clear asymptotic"); }
  void ProjectChanged() override { Calls.push_back("changed"); }
  void PortsChanged(int count) override { Calls.push_back("ports " + std::to_string(count)); }
  void ShapeRemoving(TMyShape*) override { Calls.push_back("removing"); }
  void PlotData(bool anyway) override { Calls.push_back(anyway ? "plot anyway" : "plot"); }
  double EvaluateAtFrequency(const std::string& text, double fHz) override {
    Calls.push_back("evaluate " + text + " at " + FloatToStr(fHz));
    return static_cast<double>(text.size());
  }
  double Evaluate(const std::string& text) override {
    Calls.push_back("evaluate " + text);
    return static_cast<double>(text.size());
  }
  int ShowPortDialog(TPortDialog&, TEdgePort& port) override {
    Calls.push_back("port dialog " + port.Hint);
    return 2;
  }
  std::vector<std::string> Calls;
};

using LayoutServicesTest = LayoutTest;

TEST_F(LayoutServicesTest, TheLayoutAsksTheServicesItIsHandedAndHeadlessAnswersStandWithoutThem) {
  const auto requests = [] {
    ShowStatus("Meshing");
    RedrawLayout(true);
    OpenHelpTopic(2500);
    NotifyPortsChanged(3);
    NotifyShapeRemoving(nullptr);
    RefreshPlots(true);
    MarkProjectModified(StaleAsymptotic);
    ListaPorte.push_back(std::make_unique<TEdgePort>());
    ListaPorte.back()->Hint = "P 1";
    const int dialog = ListaPorte.back()->OnDoubleClick(ListaOggetti, ListaPorte);
    ListaPorte.clear();
    return std::vector<double>{EvaluateExpressionAt("w/2", 3e9), EvaluateExpressionText("12.5"),
                               static_cast<double>(dialog)};
  };
  {
    RecordingLayoutServices services;
    const LayoutServicesScope scope(services);
    EXPECT_EQ(requests(), (std::vector<double>{3, 4, 2}));
    EXPECT_EQ(services.Calls,
              (std::vector<std::string>{"status Meshing", "draw 3D", "help 2500", "ports 3", "removing",
                                        "plot anyway", "clear asymptotic", "changed", "port dialog P 1",
                                        "evaluate w/2 at 3000000000", "evaluate 12.5"}));
    EXPECT_EQ(LayoutRecord.StatusText, "");
    EXPECT_TRUE(LayoutRecord.HelpTopics.empty());
  }
  // Headless: the status text and help topics are recorded, no dialog is shown and only plain
  // numbers are evaluated.
  EXPECT_THROW(requests(), std::exception); // "w/2" is no number
  EXPECT_EQ(LayoutRecord.StatusText, "Meshing");
  EXPECT_EQ(LayoutRecord.HelpTopics, std::vector<int>{2500});
  EXPECT_EQ(EvaluateExpressionText(" "), 0.0);
  EXPECT_EQ(EvaluateExpressionAt("12.5", 3e9), 12.5);
  EXPECT_EQ(LayoutRecord.DrawShapesCalls, 2);
}

} // namespace
} // namespace quelmar
