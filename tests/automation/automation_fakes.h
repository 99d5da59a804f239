// A project and a host status dialog that record what the automation server does to them.
#pragma once

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "automation/automation_project.h"
#include "solver/run_reports.h"

namespace quelmar::test {

// Appends each call to Calls as one string, arguments included, so a test can check both order and
// wording. Start and UserHasTerminated discard Record's 0 and return StartResult and
// TerminatedResult, which lets a test play a host that fails; the other calls return 0, which is
// S_OK.
class FakeStatusDialog : public IMWOStatusDlg {
public:
  std::int32_t StartResult = 0;
  std::int32_t TerminatedResult = 0;
  bool Terminated = false;
  std::vector<std::string> Calls;
  std::int32_t AddLogText(const std::string& text) override { return Record("AddLogText " + text); }
  std::int32_t SetCompositeGaugeText(const std::string& text) override { return Record("Gauge " + text); }
  std::int32_t IncrementCurrentTask() override { return Record("IncrementCurrentTask"); }
  std::int32_t EndCurrentTask() override { return Record("EndCurrentTask"); }
  std::int32_t Start(const std::string& title, std::int32_t sum, std::int32_t gauges) override {
    Record("Start " + title + " " + std::to_string(sum) + " " + std::to_string(gauges));
    return StartResult;
  }
  std::int32_t UserHasTerminated(bool& terminated) override {
    Record("UserHasTerminated");
    terminated = Terminated;
    return TerminatedResult;
  }

private:
  std::int32_t Record(const std::string& call) {
    Calls.push_back(call);
    return 0;
  }
};

class FakeProject : public TAutomationProject {
public:
  bool Modified = false;
  std::vector<double> Frequencies; // [GHz]
  int SweepApplied = 0;
  int Ports = 2;
  // Looked up by exact double equality, so a key must equal the entry in Frequencies bit for bit.
  std::map<double, std::vector<std::complex<double>>> Results; // by frequency [GHz]
  TSimulationResult NextRun;
  // Runs inside Simulate, after Runs is counted and before NextRun is returned, so a test can call
  // back into the server while its run is still on the stack.
  std::function<void()> DuringRun;
  int Runs = 0;
  std::string ProjectText = "project";
  bool SaveFails = false;
  std::vector<std::string> Opened; // contents of the files opened
  TDefinedStructure Installed;
  int Installs = 0;
  std::string Refusal; // why no run could compute the structure
  int AbortedRuns = 0;

  bool ProjectModified() const override { return Modified; }
  void SetProjectModified(bool m) override { Modified = m; }
  std::vector<double> UserFrequencies() const override { return Frequencies; }
  void SetUserFrequencies(const std::vector<double>& ghz) override { Frequencies = ghz; }
  void ApplySweepFields() override { ++SweepApplied; }
  int PortCount() const override { return Ports; }
  // Ignores both names. Layers are filled from index 1 to 5, with index 0 left as constructed.
  TDefinedStructure NewProject(const std::string&, const std::string&) override {
    TDefinedStructure s;
    for (int i = 1; i <= 5; ++i)
      s.Layers[i].H = 1e-3;
    s.BoxDimX = s.BoxDimZ = 0.01;
    s.GridX = s.GridZ = 8;
    return s;
  }
  void Install(const TDefinedStructure& s) override {
    Installed = s;
    ++Installs;
  }
  bool SaveProject(const std::string& file) override {
    // Fails before the stream is created, so a refused save leaves no file behind.
    if (SaveFails) return false;
    std::ofstream(file, std::ios::binary) << ProjectText;
    return true;
  }
  bool OpenProject(const std::string& file) override {
    std::ifstream in(file, std::ios::binary);
    // Keeps the contents rather than the path, because the server's temporary copy is already
    // deleted when a test looks at them.
    Opened.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
  }
  std::string RunRefusal() const override { return Refusal; }
  std::uint64_t Memory = 0; // [B] the memory a run may use; 0: the machine's
  std::uint64_t MemoryBytes() const override { return Memory ? Memory : TAutomationProject::MemoryBytes(); }
  void AbortRun() override { ++AbortedRuns; }
  TSimulationResult Simulate(IMWOStatusDlg&) override {
    ++Runs;
    if (DuringRun) DuringRun();
    return NextRun;
  }
  std::optional<std::vector<std::complex<double>>> YMatrix(int frequencyIndex) const override {
    // The negative check comes first, since casting -1 to size_t would give a huge index.
    if (frequencyIndex < 0 || static_cast<size_t>(frequencyIndex) >= Frequencies.size()) return std::nullopt;
    // Goes from index to GHz to result. With Frequencies {1, 2, 3} and Results at 1 and 3, index 1
    // looks for 2 and gives nullopt, not the next stored matrix.
    auto it = Results.find(Frequencies[static_cast<size_t>(frequencyIndex)]);
    if (it == Results.end()) return std::nullopt;
    return it->second;
  }
};

} // namespace quelmar::test
