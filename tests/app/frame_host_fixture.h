// The desktop frame's wiring over the program's project services, installed afresh for each test:
// headless message boxes whose texts the test reads (and may watch while a box is open), a
// private config folder, a scratch folder for project files and a Save As dialog that answers
// what the test says. What a test's run left waiting goes with it.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/frame_host.h"
#include "app/program_project_services.h"
#include "config_dir_fixture.h"
#include "frame/main_window_model.h"
#include "frame/progress_form.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "program_services_scope.h"
#include "project/project_state.h"
#include "solver/simulation_driver.h"

namespace quelmar {

// Message boxes answered from the queue; `OnBox` sees the program as it is while a box is open.
class WatchedDialogs : public HeadlessDialogs {
public:
  std::function<void(const std::string&)> OnBox;
  int Ask(const DialogRequest& request, bool unattended) override {
    if (OnBox) OnBox(request.text);
    return HeadlessDialogs::Ask(request, unattended);
  }
};

using FolderFiles = std::map<std::string, std::string>; // file name -> bytes

// Every regular file of `folder` (hidden ones only when asked) with its bytes.
inline FolderFiles ReadFolder(const std::string& folder, bool hidden) {
  FolderFiles files;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || (!hidden && name.front() == '.')) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[name] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// The result files a saved project names ("//RESULTSFILE=<sum> <name>").
inline std::set<std::string> NamedResultFiles(const std::string& project) {
  std::ifstream in(project, std::ios::binary);
  std::set<std::string> names;
  const std::string key = "//RESULTSFILE=";
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(key, 0) == 0 && line.size() > key.size() + 17) names.insert(line.substr(key.size() + 17));
  }
  return names;
}

// The log lines of an open that tell of results not matching the project.
inline std::vector<std::string> ForeignResultLines() {
  std::vector<std::string> lines;
  for (const std::string& line : FmEvents.Memo1.Lines.All())
    if (line.find("does not belong to this project") != std::string::npos ||
        line.find("of this project is missing") != std::string::npos)
      lines.push_back(line);
  return lines;
}

class FrameHostTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = SetDialogService(&dialogs_);
    ProgressForm = TProgressForm{};
    FmMainWindow = TFmMainWindow{};
    FmEvents.Memo1.Lines.Clear();
    // Whatever a test of another fixture left unsaved in the same process is not this test's work.
    ClearProjectModified();
    InstallFrameWiring();
    scope_.emplace(services_);
  }
  void TearDown() override {
    // What a test's run left waiting goes with it, and the lock of its project's outputs too.
    DiscardProjectRunOutputs();
    scope_.reset();
    ClearProjectModified();
    ProgramPresentation = nullptr;
    ProgressForm = TProgressForm{};
    FmMainWindow = TFmMainWindow{};
    SetDialogService(previous_);
  }
  // A copy of a committed example, so the run never writes beside the source tree.
  std::string CopyExample(const std::string& name) {
    const std::string target = folder_.Path() + "/" + name + ".kvx";
    std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/" + name + ".kvx", target);
    return target;
  }
  ScopedConfigDir config_;
  PrivateTempFolder folder_;
  WatchedDialogs dialogs_;
  DialogService* previous_ = nullptr;
  // The closing question's Save As answers what a test says.
  SaveNameServices<TProgramProjectServices> services_;
  std::optional<ProgramServicesScope> scope_;
};

} // namespace quelmar
