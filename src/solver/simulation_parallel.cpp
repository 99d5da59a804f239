// Frequencies side by side: the passes of one stretch of the schedule, a count the road fixes
// (simulation_road.cpp). Once the tail is known (or the run has none), the passes of a sweep
// are independent of each other: each reads the shared structure, numbering and tail and writes
// only its own matrices. The user-interface thread evaluates every frequency's material values in
// sweep order (the expressions and the parser are its own), hands each frequency with its
// TFrequencyState to the next free worker, and delivers the finished results to the store strictly in
// frequency order, with the progress reports of a pass each. Each worker solves with one BLAS
// thread: whole frequencies side by side use the cores better than threads inside one small
// product. An abort stops every main fill after its current mode (a pass whose Y is solved still
// fills its standards, which go with it), and no worker starts another frequency. The passes finished before
// the first one the abort cut are delivered; that pass is then treated as in a sweep done one frequency at a
// time: the user is asked whether its incomplete matrix is used, and it is solved here, from the worker's
// matrix the abort left, once the workers have ended. A pass the abort kept from starting ends the sweep
// without a question, like an abort between two passes.
#include <algorithm>
#include <array>
#include <cfenv>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "layout/cells.h"
#include "numerics/blas_threads.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/message_log.h"
#include "solver/matrix_fill_fast.h"
#include "solver/network_parameters.h"
#include "solver/simulation_run.h"
#include "solver/stack_green.h"
#include "solver/sweep_plan.h"
#include "solver_settings/layer_values.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

constexpr int ArithmeticFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// One structure's working storage on a worker: its own Z and vectors, or (first worker) the run's.
struct TWorkerStructure {
  OwnedComplexMatrix ownZ;
  OwnedComplexVector ownX, ownB;
  PComplexMatrix Z = nullptr;
  PComplexArray x = nullptr, b = nullptr;
  std::vector<double> cellCoefficients;

  void Borrow(TRunStructure& st) {
    Z = st.Rows(), x = st.x.Get(), b = st.b.Get();
    cellCoefficients.assign(st.cellCoefficients.size(), 0.0);
  }
  void Own(const TRunStructure& st) {
    ownZ.Allocate(st.n, st.n);
    ownX.Allocate(st.n);
    ownB.Allocate(st.n);
    Z = ownZ.Get(), x = ownX.Get(), b = ownB.Get();
    cellCoefficients.assign(st.cellCoefficients.size(), 0.0);
  }
};

// A standard's cell materials on a worker: none, since material expressions keep the sweep on
// one thread (NoPassLeavesThisThread).
const TCellMaterials NoSideMaterials;

} // namespace

struct TSweepWorker {
  int index = 0; // among the workers of its stretch
  TWorkerStructure main;
  std::array<TWorkerStructure, 4> sides;
  std::vector<double> cellActive;
  // Its own matrices are still to be allocated, on its own thread: every worker then takes the
  // pages of its Z side by side with the others (a fresh page costs far more than its clearing).
  bool ownPending = false;
};

void TSweepWorkerDelete::operator()(TSweepWorker* worker) const noexcept {
  delete worker;
}

// One pass handed to a worker, and what it left for the delivery.
struct TPassTask {
  int stretch = 0;          // the schedule's stretch it belongs to
  double f = 0;             // [GHz]
  bool skip = false;        // already in the store: the pass is used up without computing
  bool prepared = true;     // false: the material values failed; the sweep ends here
  bool undefined = false;   // a layer value no frequency is computed with: failed, never computed
  TFrequencyState state;    // built on the user-interface thread; the worker only reads it
  TCellMaterials materials; // likewise: the main structure's cells' material values

  bool done = false;    // guarded by the queue's mutex
  bool dropped = false; // handed out after an abort: never computed
  TSweepWorker* worker = nullptr;
  enum class Fault { None, Numerical, Kernel } fault = Fault::None;
  bool cut = false;      // an abort cut the main fill: the worker's Z holds what was summed
  bool sidesCut = false; // a standard's fill was cut short: the later sides are skipped
  TSolveOutcome outcome = TSolveOutcome::SolveFailed;
  OwnedComplexMatrix Y;
  struct Current {
    int port;
    std::vector<Complesso> J;
  };
  std::vector<Current> currents;
  int beeps = 0;
  std::array<bool, 4> sideDone{};
  std::array<bool, 4> sideFailed{}; // the standard's solve or inversion failed (logged)
  std::array<OwnedComplexMatrix, 4> Yd;
  std::unique_ptr<TLogCapture> log;
  std::exception_ptr error;
};

namespace {

// The task the current worker thread computes: where the solve's current vectors and beeps go.
thread_local TPassTask* workerTask = nullptr;

// The queue between the user-interface thread and the workers.
class TTaskQueue {
public:
  explicit TTaskQueue(const TCancel& cancel) : cancel_(cancel) {}
  void Push(TPassTask* t) {
    {
      std::lock_guard lock(m_);
      pending_.push_back(t);
    }
    wake_.notify_one();
  }
  // The next pass in frequency order. One handed out after an abort is marked dropped: the abort
  // is read under the lock, so every pass handed out before the one whose fill the abort cut has
  // been started, whatever the load of the machine.
  TPassTask* Pop() {
    std::unique_lock lock(m_);
    wake_.wait(lock, [this] { return stop_ || next_ < pending_.size(); });
    if (stop_) return nullptr;
    TPassTask* t = pending_[next_++];
    t->dropped = cancel_.Requested();
    return t;
  }
  void Finish(TPassTask* t) {
    {
      std::lock_guard lock(m_);
      t->done = true;
    }
    finished_.notify_all();
  }
  // Waits up to `ms` for t; true when it is done.
  bool WaitFor(TPassTask* t, int ms) {
    std::unique_lock lock(m_);
    return finished_.wait_for(lock, std::chrono::milliseconds(ms), [t] { return t->done; });
  }
  void Stop() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    wake_.notify_all();
  }

private:
  const TCancel& cancel_;
  std::mutex m_;
  std::condition_variable wake_, finished_;
  std::vector<TPassTask*> pending_;
  std::size_t next_ = 0;
  bool stop_ = false;
};

// Workers joined on every way out, the BLAS threads restored.
class TWorkerPool {
public:
  TWorkerPool(TTaskQueue& queue, TSweepWorkers& workers,
              const std::function<void(TPassTask&, TSweepWorker&)>& compute, int fillThreads)
      : queue_(queue), savedLimit_(BlasThreadLimit()) {
    // The program's hooks reach the store and the windows: the workers' solves get hooks of their
    // own that only collect, and the delivery passes the collected calls on in frequency order.
    const bool gauss = NetworkServices.GaussSolverChosen && NetworkServices.GaussSolverChosen();
    workerServices_.GaussSolverChosen = [gauss] { return gauss; };
    workerServices_.Beep = [] {
      if (workerTask != nullptr) ++workerTask->beeps;
    };
    if (NetworkServices.InsertCurrentVector)
      workerServices_.InsertCurrentVector = [](double, int, PComplexArray J, int port, int n) {
        if (workerTask != nullptr) workerTask->currents.push_back({port, std::vector<Complesso>(J, J + n)});
      };
    // OpenBLAS's thread count is shared by the process: one thread for every caller.
    SetBlasThreadLimit(1);
    ParkBlasThreads();
    SetBlasThreadsNow(1);
    for (auto& w : workers)
      threads_.emplace_back([this, &w, &compute, fillThreads] {
        TNoMessagePumping quiet;
        const TThreadNetworkServices hooks(workerServices_);
        // Each fill on its own threads, their products on one BLAS thread each.
        SetFillThreadsOnThisThread(fillThreads);
        while (TPassTask* t = queue_.Pop()) {
          if (!t->dropped) compute(*t, *w);
          // A cut pass's matrix may still be solved: this worker's storage stays as it is.
          const bool keep = t->cut;
          queue_.Finish(t);
          if (keep) break;
        }
      });
  }
  ~TWorkerPool() {
    queue_.Stop();
    for (std::thread& t : threads_)
      t.join();
    SetBlasThreadLimit(savedLimit_);
  }
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

private:
  TTaskQueue& queue_;
  TNetworkServices workerServices_;
  int savedLimit_;
  std::vector<std::thread> threads_;
};

} // namespace

void TSimulationRun::ComputeTask(TPassTask& t, TSweepWorker& w) {
  workerTask = &t;
  t.worker = &w;
  t.log = std::make_unique<TLogCapture>();
  try {
    std::feclearexcept(ArithmeticFaults);
    std::fill(w.cellActive.begin(), w.cellActive.end(), 0.0);
    if (w.ownPending) {
      w.main.Own(main_);
      for (std::size_t s = 0; s < 4; ++s)
        if (std_[s].present) w.sides[s].Own(std_[s].s);
      w.ownPending = false;
    } else {
      ZeroComplexMatrix(w.main.Z, main_.n, main_.n);
    }
    RunObserver quiet;
    const TRunFillResult fill =
        kernel_.Fill(FillInto(main_, t.state, t.materials, w.main.Z, w.main.cellCoefficients, w.cellActive,
                              settings_.modes.NMax, settings_.modes.MMax, input_.BoxDimX, input_.BoxDimZ,
                              tail_.AsymMatrices[AsymMainM1], tail_.AsymMatrices[AsymMainM2],
                              tail_.AsymMatrices[AsymMainM3]),
                     quiet);
    // The order of the checks after a fill done on the user-interface thread. A fill that summed
    // every mode is solved even when an abort came meanwhile: its matrix is complete.
    if (!fill.stackOk) {
      t.fault = TPassTask::Fault::Kernel;
    } else if (std::fetestexcept(ArithmeticFaults) != 0) {
      t.fault = TPassTask::Fault::Numerical;
    } else if (!fill.modesComplete) {
      t.cut = true;
    } else {
      t.Y.Allocate(yOrder_, yOrder_);
      t.outcome = kernel_.ComputeNetworkParameters(t.state, w.main.Z, main_.n, main_.numbering, main_.cells,
                                                   t.Y.Get(), w.main.x, w.main.b, true, fromFile_,
                                                   input_.dataFileName, *input_.ports, -1);
      SolvingSystem = false;
      if (t.outcome == TSolveOutcome::NotFinite) t.fault = TPassTask::Fault::Numerical;
      if (t.outcome == TSolveOutcome::Solved) ComputeTaskSides(t, w);
    }
  } catch (...) {
    t.error = std::current_exception();
  }
  t.log->Stop();
  workerTask = nullptr;
}

void TSimulationRun::ComputeTaskSides(TPassTask& t, TSweepWorker& w) {
  RunObserver quiet;
  std::array<PComplexMatrix, 4> sideZ{};
  for (std::size_t s = 0; s < 4; ++s)
    sideZ[s] = w.sides[s].Z;
  std::array<bool, 4> filled{}; // the side's Z holds its complete fill
  for (int s = 0; s < 4; ++s) {
    const TRunStandard& sd = std_[static_cast<std::size_t>(s)];
    if (!sd.present) continue;
    const StandardBox box = StandardBoxOf(s);
    const TFrequencyState standard = StandardFrequencyState(t.state, s);
    TWorkerStructure& ws = w.sides[static_cast<std::size_t>(s)];
    if (sd.fillOf >= 0) {
      // Its matrix came with the other side's fill.
      if (!filled[static_cast<std::size_t>(sd.fillOf)]) {
        t.sidesCut = true;
        continue;
      }
    } else {
      ZeroComplexMatrix(ws.Z, sd.s.n, sd.s.n);
      const TRunFillResult fill = kernel_.Fill(
          StandardFill(FillInto(sd.s, standard, NoSideMaterials, ws.Z, ws.cellCoefficients, {}, box.xModes,
                                box.zModes, box.a, box.b,
                                tail_.AsymMatrices[static_cast<std::size_t>(AsymLeftM1 + s)],
                                tail_.AsymMatrices[static_cast<std::size_t>(AsymLeftM2 + s)], noM3_)),
          quiet);
      if (!fill.stackOk) {
        t.fault = TPassTask::Fault::Kernel;
        return;
      }
      if (!fill.modesComplete) {
        t.sidesCut = true;
        continue;
      }
      if (std::fetestexcept(ArithmeticFaults) != 0) {
        t.fault = TPassTask::Fault::Numerical;
        return;
      }
      filled[static_cast<std::size_t>(s)] = true;
      CopyFilledStandard(s, ws.Z, sideZ);
    }
    OwnedComplexMatrix& Yd = t.Yd[static_cast<std::size_t>(s)];
    Yd.Allocate(sd.Q, sd.Q);
    const TDeembedOutcome outcome =
        kernel_.DeembedStandard(standard, ws.Z, Yd.Get(), ws.x, ws.b, sd.s.n, sd.s.numbering, sd.s.cells,
                                *sd.wallPorts, *sd.planePorts, -1, s);
    SolvingSystem = false;
    if (outcome == TDeembedOutcome::NotFinite) {
      t.fault = TPassTask::Fault::Numerical;
      return;
    }
    t.sideDone[static_cast<std::size_t>(s)] = outcome == TDeembedOutcome::Done;
    t.sideFailed[static_cast<std::size_t>(s)] = outcome != TDeembedOutcome::Done;
  }
}

TSimulationRun::Delivery TSimulationRun::DeliverTask(TPassTask& t, const TNetworkServices& hooks,
                                                     std::int64_t parallelStart, int& delivered,
                                                     int handedOut) {
  if (t.error) std::rethrow_exception(t.error);
  // Passes are delivered in sweep order, each moving the cursor on: the cursor is at t's pass.
  if (t.skip) {
    lastStored_ = t.f;
    Advance();
    return Delivery::Next;
  }
  if (!t.prepared) {
    // The expression error was shown when the values were evaluated; the earlier passes are in.
    EndedInError(expressionFailure_);
    return Delivery::End;
  }
  if (t.undefined) {
    LayerValuesDefined(t.state);
    Advance();
    reports_.PassFinished(k_, T_);
    return Delivery::Next;
  }
  if (t.dropped) return Delivery::End;
  result_.road.passes.push_back({t.f, t.stretch, t.worker != nullptr ? t.worker->index : -1});
  if (t.log) t.log->Replay();
  for (int i = 0; i < t.beeps; ++i)
    if (hooks.Beep) hooks.Beep();
  int idx = 0;
  // A frequency repeated in the user's list was stored by an earlier pass of this sweep.
  const bool present = store_.FrequencyIndexExists(t.f, idx);
  if (t.cut) {
    if (!present) return Delivery::Cut;
    lastStored_ = t.f;
    Advance(); // as a pass whose frequency was already stored
    return Delivery::Next;
  }
  reports_.FrequencyStarted();
  reports_.FillStarted(t.f, settings_.modes.NMax);
  if (t.outcome == TSolveOutcome::Solved || present) lastStored_ = t.f;
  // Logged by the solve; this frequency keeps nothing.
  if (t.outcome == TSolveOutcome::SolveFailed && t.fault == TPassTask::Fault::None && !present)
    result_.FailedFrequencies.push_back(t.f);
  if (t.outcome == TSolveOutcome::Solved && !present) {
    SetResultsAvailable(true);
    store_.InsertResultMatrix(t.f, idx, t.Y.Get(), ports_);
    env_.InsertFrequIn3DGraph(idx, t.f);
    if (hooks.InsertCurrentVector)
      for (const TPassTask::Current& c : t.currents)
        hooks.InsertCurrentVector(t.f, idx, const_cast<PComplexArray>(c.J.data()), c.port,
                                  static_cast<int>(c.J.size()));
    for (int s = 0; s < 4; ++s) {
      const std::size_t side = static_cast<std::size_t>(s);
      if (t.sideFailed[side]) failedStandardsGHz_[side].push_back(t.f);
      if (!t.sideDone[side]) continue;
      reports_.DeembeddingSide(static_cast<TDeembedSide>(s), t.f);
      store_.InsertDeembedMatrix(t.f, idx, t.Yd[side].Get(), std_[side].Q, s);
      env_.EnableCkDeemb();
      result_.StdStored[side] = true;
    }
  }
  if (t.fault == TPassTask::Fault::Numerical) {
    EndedInError(ENumericalFault{}.what());
    MessageDlg("Numerical Error ", mtError, TMsgDlgButtons{mbOK}, 0);
    return Delivery::End;
  }
  if (t.fault == TPassTask::Fault::Kernel) {
    EndedInError(InternalError0001);
    ShowMessage(InternalError0001);
    return Delivery::End;
  }
  ++delivered;
  passTimes_.Delivered(RunClockMs() - parallelStart, handedOut);
  reports_.TimeEstimate(passTimes_.MeanMs(), T_ - k_, env_.TimeOfDayMs(), input_.ZentrixRunning);
  Advance();
  reports_.PassFinished(k_, T_);
  return t.sidesCut ? Delivery::End : Delivery::Next;
}

TSimulationRun::PassEnd TSimulationRun::SolveCutTask(TPassTask& t, std::int64_t passMs) {
  // The cut pass's delivery left the cursor at it.
  int idx = 0;
  store_.FrequencyIndexExists(t.f, idx);
  reports_.FrequencyStarted();
  reports_.FillStarted(t.f, settings_.modes.NMax);
  reports_.Solving();
  const TWorkerStructure& w = t.worker->main;
  bool stored = false;
  if (const PassEnd end = SolveFilledPass(t.state, w.Z, w.x, w.b, idx, stored, /*whole=*/false);
      end != PassEnd::Continue)
    return end;
  // A stored Y gets its standards as any stored Y does, in the run's own standard storage: every
  // worker has ended.
  bool tailsComplete = true;
  if (stored) DeembedSides(t.state, idx, tailsComplete);
  FinishPass(passMs, false, tailsComplete);
  return PassEnd::EndSweep;
}

TSimulationRun::PassEnd TSimulationRun::SweepInParallel(const TSweepStretch& stretch, int index, int lastPass,
                                                        TSweepWorkers& workers) {
  const int workerCount = stretch.workers;
  if (static_cast<int>(workers.size()) != workerCount) {
    workers.clear();
    for (int i = 0; i < workerCount; ++i) {
      TSweepWorkers::value_type w(new TSweepWorker);
      w->index = i;
      // The first worker uses the run's own matrices, idle while the workers compute.
      if (i == 0) {
        w->main.Borrow(main_);
        for (std::size_t s = 0; s < 4; ++s)
          if (std_[s].present) w->sides[s].Borrow(std_[s].s);
      } else {
        w->ownPending = true;
      }
      w->cellActive.assign(cellActive_.size(), 0.0);
      workers.push_back(std::move(w));
    }
  }

  std::vector<std::unique_ptr<TPassTask>> tasks;
  TTaskQueue queue(cancel_);
  const std::function<void(TPassTask&, TSweepWorker&)> compute = [this](TPassTask& t, TSweepWorker& w) {
    ComputeTask(t, w);
  };
  const TNetworkServices hooks = NetworkServices; // the program's, while the workers' collect
  const std::int64_t start = RunClockMs();
  int delivered = 0;
  int handedOut = 0;
  passTimes_.SideBySideBegan(workerCount);
  std::size_t front = 0;
  // Frequencies are prepared ahead of delivery, two per worker at most, each with its material
  // values evaluated here in sweep order.
  int prepK = k_;
  double prepF = freqGHz_;
  bool preparing = true;
  bool ended = false;
  TPassTask* cut = nullptr; // the first pass an abort cut, after those delivered
  std::optional<TWorkerPool> pool(std::in_place, queue, workers, compute, stretch.fillThreads);
  SolvingSystem = true; // while the workers solve, the abort button stops them instead of hiding the window
  while (!ended) {
    while (preparing && tasks.size() - front < 2 * workers.size() && prepK <= lastPass &&
           !cancel_.Requested()) {
      auto t = std::make_unique<TPassTask>();
      t->f = prepF;
      t->stretch = index;
      int idx = 0;
      t->skip = store_.FrequencyIndexExists(prepF, idx);
      if (!t->skip) t->prepared = SetPassFrequency(prepF, t->state, t->materials);
      // Judged at the delivery, where the log and the failed frequencies follow the sweep's order.
      if (!t->skip && t->prepared) t->undefined = !LayerValueFault(t->state).empty();
      prepF = sweep_.After(prepF, prepK);
      ++prepK;
      if (!t->prepared) preparing = false;
      TPassTask* raw = t.get();
      tasks.push_back(std::move(t));
      if (raw->skip || !raw->prepared || raw->undefined) {
        queue.Finish(raw);
      } else {
        queue.Push(raw);
        ++handedOut;
      }
    }
    if (front == tasks.size()) break;
    TPassTask* t = tasks[front].get();
    if (!queue.WaitFor(t, 50)) {
      ProcessMessages();
      continue;
    }
    ++front;
    switch (DeliverTask(*t, hooks, start, delivered, handedOut)) {
    case Delivery::Next:
      break;
    case Delivery::Cut:
      cut = t;
      [[fallthrough]];
    case Delivery::End:
      ended = true;
      break;
    }
    ProcessMessages();
    if (cancel_.Requested()) {
      preparing = false;
    }
  }
  SolvingSystem = false;
  pool.reset(); // every worker ended: the program's hooks and BLAS threads are back
  passTimes_.SideBySideEnded(RunClockMs() - start);
  if (cut == nullptr) {
    NoteAbort(freqGHz_);
    return !ended && k_ > lastPass && !cancel_.Requested() ? PassEnd::Continue : PassEnd::EndSweep;
  }
  const std::int64_t passMs = (RunClockMs() - start) / (delivered + 1);
  const PassEnd end = Guarded([&] { return SolveCutTask(*cut, passMs); });
  NoteAbort(cut->f);
  return end == PassEnd::BrokeOff ? PassEnd::BrokeOff : PassEnd::EndSweep;
}

} // namespace quelmar
