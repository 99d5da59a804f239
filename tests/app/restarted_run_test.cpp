// A desktop run stopped and started again, on the frame's computation road: the project's
// result files after the last run and the save equal those of one run that went through, the
// de-embedding standards included, and the saved project reopens with all of them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/frame_host.h"
#include "app/program_project_services.h"
#include "frame/main_window_model.h"
#include "frame/progress_form.h"
#include "frame_host_fixture.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "program_services_scope.h"
#include "project/computation_command.h"
#include "project/project_commands.h"
#include "project/project_state.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

// The frame's host, whose user presses Abort/Pause (and Yes) once the de-embedding standards of
// the frequency `stopAt` start filling: that pass has stored its Y by then. Its runs compute at
// most `workers` frequencies side by side.
class StoppingHost : public TFrameHost {
public:
  StoppingHost(double stopAtGHz, int workers) : stopAt_(stopAtGHz), workers_(workers) {}
  TRunResult RunEmSimulation(const TRunInput& input) override {
    TRunInput run = input;
    run.sweep.workerLimit = workers_;
    run.services.Kernel.Fill = [fill = input.services.Kernel.Fill, stopAt = stopAt_](const TRunFill& f,
                                                                                     RunObserver& observer) {
      const TFrequencyState& fs = *f.frequency;
      if (stopAt > 0 && fs.fillingStandard && std::abs(fs.freqGHz - stopAt) < 1e-9) AbortRequested = true;
      return fill(f, observer);
    };
    return TFrameHost::RunEmSimulation(run);
  }

private:
  double stopAt_; // [GHz]; 0: never
  int workers_;
};

// The fill's progress passed on, with the Abort/Pause button pressed at its halfway step.
class HalfwayStop : public RunObserver {
public:
  explicit HalfwayStop(RunObserver& to) : to_(to) {}
  void SetCurrentProgressMax(int max) override {
    max_ = max;
    to_.SetCurrentProgressMax(max);
  }
  void StepCurrentProgress() override {
    if (++steps_ == std::max(max_ / 2, 1)) AbortRequested = true;
    to_.StepCurrentProgress();
  }
  std::optional<bool> HostUserHasTerminated() override { return to_.HostUserHasTerminated(); }

private:
  RunObserver& to_;
  int max_ = 0, steps_ = 0;
};

// The frame's host, whose user presses Abort/Pause halfway through the x modes of the main
// structure's matrix of the frequency `stopAt`: the fill stops short of the rest, its matrix
// finite and wrong. Side by side, that fill starts only once the lower frequencies have solved
// `standardsBelow` de-embedding standards, all of theirs: a busy machine may otherwise let a worker
// reach `stopAt` while another still fills the first frequency, and that run keeps nothing.
class FillStoppingHost : public TFrameHost {
public:
  FillStoppingHost(double stopAtGHz, int workers, int standardsBelow)
      : stopAt_(stopAtGHz), workers_(workers), standardsBelow_(standardsBelow) {}
  TRunResult RunEmSimulation(const TRunInput& input) override {
    TRunInput run = input;
    run.sweep.workerLimit = workers_;
    const std::shared_ptr<LowerPasses> lower = std::make_shared<LowerPasses>();
    run.services.Kernel.DeembedStandard = [deembed = input.services.Kernel.DeembedStandard, lower,
                                           stopAt = stopAt_](const TFrequencyState& fs, auto&&... rest) {
      const TDeembedOutcome outcome = deembed(fs, std::forward<decltype(rest)>(rest)...);
      if (fs.freqGHz < stopAt) lower->Solved();
      return outcome;
    };
    run.services.Kernel.Fill = [fill = input.services.Kernel.Fill, lower, stopAt = stopAt_,
                                due = standardsBelow_](const TRunFill& f, RunObserver& observer) {
      const TFrequencyState& fs = *f.frequency;
      if (fs.fillingStandard || std::abs(fs.freqGHz - stopAt) > 1e-9) return fill(f, observer);
      lower->AwaitSolved(due);
      HalfwayStop halfway(observer);
      return fill(f, halfway);
    };
    return TFrameHost::RunEmSimulation(run);
  }

private:
  // The standards solved below the stop, told across the workers.
  class LowerPasses {
  public:
    void Solved() {
      {
        std::lock_guard lock(m_);
        ++solved_;
      }
      changed_.notify_all();
    }
    // Bounded: a count the run never reaches fails the test's checks rather than hanging it.
    void AwaitSolved(int count) {
      std::unique_lock lock(m_);
      changed_.wait_for(lock, std::chrono::minutes(2), [&] { return solved_ >= count; });
    }

  private:
    std::mutex m_;
    std::condition_variable changed_;
    int solved_ = 0;
  };
  double stopAt_; // [GHz]
  int workers_;
  int standardsBelow_;
};

// The numbers of a Touchstone file's data lines, in order.
std::vector<double> TouchstoneNumbers(const std::string& file) {
  std::ifstream in(file);
  EXPECT_TRUE(in.good()) << file;
  std::vector<double> numbers;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    std::istringstream values(line);
    for (double v = 0; values >> v;)
      numbers.push_back(v);
  }
  return numbers;
}

// The frame host's fixture, with copies of the through line under one project name.
class RestartedRunTest : public FrameHostTest {
protected:
  // A copy of the through line in its own folder: the same project name in every folder.
  std::string CopyThroughInto(const std::string& folder) {
    std::filesystem::create_directories(folder_.Path() + "/" + folder);
    const std::string target = folder_.Path() + "/" + folder + "/p.kvx";
    std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                               target, std::filesystem::copy_options::overwrite_existing);
    return target;
  }
  static bool LogHas(const std::string& part) {
    const std::vector<std::string>& lines = FmEvents.Memo1.Lines.All();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
};

// The four result files of the project `project`, as numbers.
std::vector<std::vector<double>> ResultNumbers(const std::string& project) {
  std::vector<std::vector<double>> all;
  for (const char* name : {"Yp.Y2p", "DLYp.y2p", "DRYp.y2p", "DeembYp.y2p"})
    all.push_back(TouchstoneNumbers(std::filesystem::path(project).parent_path() / name));
  return all;
}

// Every number of `got` within 1e-9 of the largest of `want`'s file.
void ExpectSameResults(const std::vector<std::vector<double>>& want,
                       const std::vector<std::vector<double>>& got) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t file = 0; file < want.size(); ++file) {
    SCOPED_TRACE(file);
    ASSERT_EQ(got[file].size(), want[file].size());
    ASSERT_FALSE(want[file].empty());
    double scale = 0;
    for (const double v : want[file])
      scale = std::max(scale, std::abs(v));
    for (std::size_t i = 0; i < want[file].size(); ++i)
      ASSERT_LE(std::abs(got[file][i] - want[file][i]), 1e-9 * scale) << "number " << i;
  }
}

// Stopped while the standards of 3 GHz are filled, started again (the "not modified; start
// anyway?" question answered with its default), stopped at 5 GHz, started again to the end and
// saved: the raw, standard and de-embedded files equal those of one run that went through, one
// frequency at a time and side by side.
TEST_F(RestartedRunTest, RunStoppedTwiceSavesTheFilesOfOneUninterruptedRun) {
  for (const int workers : {1, 2}) {
    SCOPED_TRACE(workers);
    const std::string once = CopyThroughInto("once" + std::to_string(workers));
    ASSERT_EQ(FrameRunCommandLine({once}), 0);
    StoppingHost through(0, workers);
    ASSERT_EQ(Computation1ClickStaged(through), TComputationOutcome::Ran);
    ASSERT_TRUE(Save2Click());

    const std::string stopped = CopyThroughInto("stopped" + std::to_string(workers));
    ASSERT_EQ(FrameRunCommandLine({stopped}), 0);
    for (const double stopAt : {3.0, 5.0, 0.0}) {
      SCOPED_TRACE(stopAt);
      FmEvents.Memo1.Lines.Clear();
      StoppingHost host(stopAt, workers);
      ASSERT_EQ(Computation1ClickStaged(host), TComputationOutcome::Ran);
      ASSERT_TRUE(host.RunResult);
      // One frequency at a time, the run ends with the pass it was stopped in, standards and all
      // (side by side, passes after it may be kept too, the next stop's among them).
      if (workers == 1) {
        EXPECT_EQ(host.RunResult->Aborted, stopAt > 0);
      }
      if (workers == 1 && stopAt > 0) {
        EXPECT_TRUE(LogHas("Computation aborted at " + std::to_string(static_cast<int>(stopAt)) +
                           " GHz: the result files hold " + std::to_string(static_cast<int>(stopAt)) +
                           " frequencies"));
      }
    }
    ASSERT_TRUE(Save2Click());
    ExpectSameResults(ResultNumbers(once), ResultNumbers(stopped));

    // Reopened with its results, every standard file holds every frequency of the results.
    FmEvents.Memo1.Lines.Clear();
    dialogs_.QueueAnswer(mrOk); // "Load simulation from file?"
    ASSERT_TRUE(ToolBOpenClick(stopped));
    EXPECT_FALSE(LogHas("Error while loading de-embedding files"));
    EXPECT_TRUE(ProjectResults.ResultsAvailable);
  }
}

// A project whose standard files hold fewer frequencies than its results (saved by a run that
// lost standards) reopens with the standards it has; computed again, its stored frequencies are
// not taken as done, and the saved files are those of one run that went through.
TEST_F(RestartedRunTest, StoredResultsMissingStandardsAreComputedAgain) {
  const std::string project = CopyThroughInto("short");
  ASSERT_EQ(FrameRunCommandLine({project}), 0);
  StoppingHost through(0, 1);
  ASSERT_EQ(Computation1ClickStaged(through), TComputationOutcome::Ran);
  ASSERT_TRUE(Save2Click());
  const std::vector<std::vector<double>> whole = ResultNumbers(project);
  for (const char* name : {"DLYp.y2p", "DRYp.y2p"}) {
    const std::string file = (std::filesystem::path(project).parent_path() / name).string();
    std::ifstream in(file, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    text.erase(text.rfind('\n', text.size() - 2) + 1); // the last frequency's line
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  }
  dialogs_.QueueAnswer(mrOk); // "Load simulation from file?"
  ASSERT_TRUE(ToolBOpenClick(project));
  EXPECT_TRUE(LogHas("Error while loading de-embedding files"));

  StoppingHost again(0, 1);
  ASSERT_EQ(Computation1ClickStaged(again), TComputationOutcome::Ran);
  ASSERT_TRUE(Save2Click());
  ExpectSameResults(whole, ResultNumbers(project));
}

// Abort/Pause while the matrix of 3 GHz is filled, then "The MoM Matrix may be incomplete: do you
// want to proceed ...?" answered Yes or No, one frequency at a time and side by side: the results
// kept, drawn and saved by Ctrl+S are those of whole matrices, each row equal to the uninterrupted
// run's, the de-embedding of them is exported and saved, and the files name 3 GHz among the
// frequencies asked and not computed. Yes kept the cut matrix's results (|Y| up to 1e13 S), which
// withheld the de-embedding of all.
TEST_F(RestartedRunTest, AStopInAFillKeepsOnlyTheFrequenciesOfWholeMatrices) {
  const std::string once = CopyThroughInto("once");
  ASSERT_EQ(FrameRunCommandLine({once}), 0);
  StoppingHost through(0, 1);
  ASSERT_EQ(Computation1ClickStaged(through), TComputationOutcome::Ran);
  ASSERT_TRUE(Save2Click());
  const std::vector<std::vector<double>> whole = ResultNumbers(once);
  constexpr std::size_t kRow = 9; // a frequency and the real and imaginary parts of a 2 x 2 Y
  ASSERT_EQ(whole[0].size(), 6 * kRow);
  for (const int workers : {1, 2})
    for (const int answer : {mrYes, mrNo}) {
      SCOPED_TRACE(std::to_string(workers) + (answer == mrYes ? " workers, Yes" : " workers, No"));
      const std::string stopped =
          CopyThroughInto("stopped" + std::to_string(workers) + std::to_string(answer));
      ASSERT_EQ(FrameRunCommandLine({stopped}), 0);
      FmEvents.Memo1.Lines.Clear();
      dialogs_.Clear();
      dialogs_.QueueAnswer(answer);
      // The through line's two standards at 1 and 2 GHz.
      FillStoppingHost host(3.0, workers, /*standardsBelow=*/4);
      ASSERT_EQ(Computation1ClickStaged(host), TComputationOutcome::Ran);
      ASSERT_TRUE(host.RunResult);
      EXPECT_TRUE(host.RunResult->Aborted);
      const std::vector<std::string> asked = dialogs_.Texts();
      EXPECT_EQ(std::count(asked.begin(), asked.end(),
                           "The MoM Matrix may be incomplete: do you want to proceed in computing Network "
                           "parameters with the available matrix?"),
                1);
      EXPECT_EQ(LogHas("network parameters from the incomplete matrix are not kept"), answer == mrYes);
      // Side by side, an earlier pass still filling when the stop came is cut too.
      EXPECT_TRUE(std::none_of(FrequencyList.begin(), FrequencyList.end(), [](double f) { return f > 2.5; }));
      if (workers == 1) {
        EXPECT_EQ(FrequencyList, (std::vector<double>{1, 2}));
      }
      EXPECT_FALSE(FrequencyList.empty());
      EXPECT_FALSE(DeembeddingWithheld()) << DeembeddingWithheldReason();

      ASSERT_TRUE(Save2Click());
      const std::vector<std::vector<double>> saved = ResultNumbers(stopped);
      for (std::size_t file = 0; file < saved.size(); ++file) {
        SCOPED_TRACE(file);
        ASSERT_EQ(saved[file].size(), FrequencyList.size() * kRow);
        double scale = 0;
        for (const double v : whole[file])
          scale = std::max(scale, std::abs(v));
        // Each saved row is the uninterrupted run's at its frequency (1, 2 GHz: rows 0 and 1).
        for (std::size_t i = 0; i < saved[file].size(); ++i) {
          const std::size_t row = static_cast<std::size_t>(std::lround(saved[file][i - i % kRow])) - 1;
          ASSERT_LE(std::abs(saved[file][i] - whole[file][row * kRow + i % kRow]), 1e-9 * scale) << i;
        }
      }
      std::ifstream raw(std::filesystem::path(stopped).parent_path() / "Yp.Y2p");
      const std::string text{std::istreambuf_iterator<char>(raw), {}};
      EXPECT_NE(
          text.find(workers == 1 ? "! Asked and not computed: 3, 4, 5, 6 GHz" : "! Asked and not computed: "),
          std::string::npos)
          << text;
    }
}

} // namespace
} // namespace quelmar
