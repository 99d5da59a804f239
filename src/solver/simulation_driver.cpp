#include "solver/simulation_driver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>

#include "layout/cells.h"
#include "numerics/blas_threads.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/machine_memory.h"
#include "solver/asymptotic_tail.h"
#include "solver/basis_transforms.h"
#include "solver/matrix_fill.h"
#include "solver/numbering.h"
#include "solver/simulation_run.h"
#include "solver/solved_run_of.h"
#include "solver/stack_green.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

std::int64_t TRunEnvironment::TimeOfDayMs() const {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000LL + ms;
}

namespace {

// The fill request of a run's fill; `fs` is *f.frequency, kept alive by the caller.
TFillRequest RequestOf(const TRunFill& f, const TFrequencyState& fs) {
  TFillRequest rq;
  rq.frequency = &fs;
  rq.cells = f.cells;
  rq.materials = f.materials;
  rq.levels = f.levels;
  rq.numbering = f.numbering;
  rq.N = f.N;
  rq.numX = f.numX;
  rq.numY = f.numY;
  rq.numZ = f.numZ;
  rq.NMax = f.NMax;
  rq.MMax = f.MMax;
  rq.NMaxApp = f.NMaxApp;
  rq.MMaxApp = f.MMaxApp;
  rq.a = f.a;
  rq.b = f.b;
  rq.K0 = fs.k0;
  rq.K0Squared = fs.k0Squared;
  rq.K0Asymp = fs.k0Asymp;
  rq.K0AsympSquared = fs.k0AsympSquared;
  rq.CellModeCoefficients = f.CellModeCoefficients;
  rq.CellActiveCoefficients = f.CellActiveCoefficients;
  rq.ActiveCellFlags = f.ActiveCellFlags;
  rq.UnknownDelays = f.UnknownDelays;
  rq.activeTerms = f.activeTerms;
  rq.asymptoticOn = f.AsymptoticTail;
  rq.asymptoticAvailable = f.AsymptoticAvailable;
  // A standard's end walls are conductors in its copy of the frequency's state.
  rq.rightWallPMC = fs.rightWallPMC;
  rq.lowerWallPMC = fs.lowerWallPMC;
  rq.deferTailFit = f.deferTailFit;
  rq.cancel = f.cancel;
  rq.tuning = f.tuning;
  return rq;
}

} // namespace

TRunKernel DefaultRunKernel() {
  TRunKernel k;
  k.Fill = [](const TRunFill& f, RunObserver& observer) {
    const TFillResult r = FillGreenMatrix(f.Z, *f.M1, *f.M2, *f.M3, RequestOf(f, *f.frequency), observer);
    return TRunFillResult{r.modesComplete, r.tailComputed, r.stackStatus == StackStatus::Ok,
                          r.tailFitPending};
  };
  k.FitTail = [](const TRunFill& f, RunObserver& observer) {
    const TFillResult r = FitTailAtHalfFrequency(f.Z, *f.M1, *f.M2, RequestOf(f, *f.frequency), observer);
    return TRunFillResult{r.modesComplete, r.tailComputed, r.stackStatus == StackStatus::Ok};
  };
  k.ComputeNetworkParameters = ComputeNetworkParameters;
  k.DeembedStandard = DeembedFilledStandard;
  return k;
}

// --- set-up ---

namespace {

// A side's standard as the standard generation left it in the mesh.
TStructureCells StandardCells(const TProjectMesh& m, int side, const TPortList*& wallPorts,
                              const TPortList*& planePorts) {
  TStructureCells c;
  switch (side) {
  case 0:
    c = {&m.ListaJxDL, &m.ListaSpecialJxDL, &m.ListaJyDL, &m.ListaJzDL, &m.ListaSpecialJzDL, m.VDimxDL,
         m.VDimYDL,    m.VDimzDL,           m.VNdimxDL,   m.VNDimzDL,   m.EmptyLayerDL};
    wallPorts = &m.ListaPorteDL;
    planePorts = &m.ListaPortePlaneDL;
    break;
  case 1:
    c = {&m.ListaJxDR, &m.ListaSpecialJxDR, &m.ListaJyDR, &m.ListaJzDR, &m.ListaSpecialJzDR, m.VDimxDR,
         m.VDimYDR,    m.VDimzDR,           m.VNdimxDR,   m.VNDimzDR,   m.EmptyLayerDR};
    wallPorts = &m.ListaPorteDR;
    planePorts = &m.ListaPortePlaneDR;
    break;
  case 2:
    c = {&m.ListaJxDT, &m.ListaSpecialJxDT, &m.ListaJyDT, &m.ListaJzDT, &m.ListaSpecialJzDT, m.VDimxDT,
         m.VDimYDT,    m.VDimzDT,           m.VNdimxDT,   m.VNDimzDT,   m.EmptyLayerDT};
    wallPorts = &m.ListaPorteDT;
    planePorts = &m.ListaPortePlaneDT;
    break;
  default:
    c = {&m.ListaJxDB, &m.ListaSpecialJxDB, &m.ListaJyDB, &m.ListaJzDB, &m.ListaSpecialJzDB, m.VDimxDB,
         m.VDimYDB,    m.VDimzDB,           m.VNdimxDB,   m.VNDimzDB,   m.EmptyLayerDB};
    wallPorts = &m.ListaPorteDB;
    planePorts = &m.ListaPortePlaneDB;
    break;
  }
  return c;
}

int Size(const auto& list) {
  return static_cast<int>(list.size());
}

// Megabytes for a message, rounded up.
std::string Megabytes(double bytes) {
  return std::to_string(static_cast<long long>(std::ceil(std::min(bytes, 9e18) / 1048576.0)));
}

std::string MemoryRefusalText(double bytes, double unknowns, long long frequencies,
                              std::uint64_t availableBytes) {
  return "This computation needs about " + Megabytes(bytes) + " MB of memory (" +
         std::to_string(static_cast<long long>(std::min(unknowns, 9e18))) + " unknowns, " +
         std::to_string(frequencies) + " frequencies), more than the " +
         Megabytes(static_cast<double>(availableBytes)) + " MB available: it is not started";
}

} // namespace

std::string RunMemoryRefusal(const TRunInput& input, std::uint64_t availableBytes) {
  const TRunSettings& run = input.settings;
  const TProjectMesh& mesh = *input.mesh;
  const TModeCounts& m = run.modes;
  for (const auto& [name, value] : {std::pair{"NMAX", m.NMax}, std::pair{"MMAX", m.MMax},
                                    std::pair{"NMAXAPP", m.NMaxApp}, std::pair{"MMAXAPP", m.MMaxApp}})
    if (value < 0 || value > kMaxRunModes)
      return std::string("The mode count ") + name + "=" + std::to_string(value) +
             " cannot be computed: it must lie between 0 and " + std::to_string(kMaxRunModes);
  const long long frequencies =
      input.ResultsFromFile
          ? input.ResultFrequencyCount
          : std::max<long long>(run.plan.NStep, static_cast<long long>(run.plan.UserFrequencyList.size()));
  if (frequencies > kMaxRunFrequencies)
    return "A sweep of " + std::to_string(frequencies) + " frequencies cannot be computed: at most " +
           std::to_string(kMaxRunFrequencies) + " are possible";

  // In doubles: the figures of a hostile file must not wrap around.
  const bool normal = !input.ResultsFromFile;
  const long long passesLeft = std::max(frequencies, 0LL);
  const bool stored = input.tailCache != nullptr && input.tailCache->AsymptoticAvailable;
  const bool tail =
      normal && run.options.AsymptoticOn && !stored &&
      (!input.SkipUnpaidTailPass || AsymptoticTailPays(static_cast<int>(passesLeft), m.NMax, m.MMax,
                                                       m.NMaxApp, m.MMaxApp, !mesh.ListaJy.empty()));
  constexpr double kComplex = 16; // bytes of one complex double
  NfyType ox{}, oy{}, oz{};
  const TLevelTables levels = LevelTablesOf(input.stack, input.NumConductorLevels, input.Mode25D);
  const double n = CountUnknowns(mesh.VDimx, mesh.VDimY, mesh.VDimz, ox, oy, oz, levels);
  const double ports = static_cast<double>(input.ports->size());
  const double cells =
      static_cast<double>(mesh.ListaJx.size() + mesh.ListaSpecialJx.size() + mesh.ListaJy.size() +
                          mesh.ListaJz.size() + mesh.ListaSpecialJz.size());
  // The tail pass: M1 and M2 as upper triangles, M3 full with active bricks, and with active bricks
  // the half-frequency tail of a fitted one (vertical currents) as one more triangle (without
  // them it is summed in Z's storage after the solve).
  const double triangle = n * (n + 1) / 2;
  const double tailEntries = (2 + (!mesh.ListaJy.empty() && mesh.ActiveBrickPresent ? 1 : 0)) * triangle +
                             (mesh.ActiveBrickPresent ? 1 : 0) * n * n;
  double bytes = (normal ? 1 : 0) * kComplex * n * n + (tail ? kComplex * tailEntries : 0);
  double perFrequency = kComplex * (ports * n + ports * ports) + 48 * (1 + ports * ports);
  const bool planesRefused = DeembeddingRefusedByPlanes(input);
  for (int side = 0; side < 4; ++side) {
    if (!input.SideHasPorts[static_cast<std::size_t>(side)] || !run.options.DeembedOn || planesRefused)
      continue;
    const TPortList* wall = nullptr;
    const TPortList* plane = nullptr;
    const TStructureCells c = StandardCells(mesh, side, wall, plane);
    const double ns = CountUnknowns(c.VDimx, c.VDimY, c.VDimz, ox, oy, oz, levels);
    const double q = static_cast<double>(wall->size());
    // A standard no larger than the main structure is filled in its Z's storage.
    bytes += (normal && ns > n ? 1 : 0) * kComplex * ns * ns + (tail ? kComplex * ns * (ns + 1) : 0);
    perFrequency += kComplex * q * q + 48 * (1 + q * q);
  }
  // The fill's tables: one factor per cell and box mode in each direction (doubled by magnetic walls).
  const double modes = 2.0 * (std::max(m.NMax, m.NMaxApp) + std::max(m.MMax, m.MMaxApp) + 2);
  bytes += 8 * cells * modes;
  bytes += perFrequency * static_cast<double>(std::max(frequencies, 0LL));
  if (bytes <= static_cast<double>(availableBytes)) return {};
  return MemoryRefusalText(bytes, n, frequencies, availableBytes);
}

std::string PortsOffTheMeshRefusal(const TPortList& ports) {
  std::vector<std::size_t> off;
  for (std::size_t i = 0; i < ports.size(); ++i)
    if (ports[i]->ListaIndici.empty()) off.push_back(i + 1);
  if (off.empty()) return {};
  std::string others;
  for (std::size_t k = 1; k < off.size(); ++k)
    others += (k > 1 ? ", " : "") + std::to_string(off[k]);
  return "Unable to start computation: port " + std::to_string(off[0]) + " lies on no mesh cell" +
         (off.size() == 2  ? ", nor does port " + others
          : off.size() > 2 ? ", nor do ports " + others
                           : "") +
         " (no cell of its shape is there: the shape lies outside the box or was meshed into nothing), so "
         "the network parameters could not be computed at any frequency; nothing is computed";
}

std::string MeshMemoryRefusal(const TMeshCellFloor& floor, const TLevelTables& levels, long long frequencies,
                              std::uint64_t availableBytes) {
  // The unknowns as the run counts them (each level's cells times its sub-layers): the mesh holds
  // at least these, so the run needs at least their matrix, whatever else it adds.
  double n = 0;
  for (int l = 1; l <= std::min(levels.NumConductorLevels, MaxLevels); ++l) {
    const int subLayers = LevelValue(levels.NfyLevel, l);
    if (subLayers < 0) return {}; // a count that lowers the unknowns bounds nothing
    const auto k = static_cast<std::size_t>(l - 1);
    n += subLayers * (floor.Jx[k] + floor.Jy[k] + floor.Jz[k]);
  }
  constexpr double kComplex = 16; // bytes of one complex double
  const double bytes = kComplex * n * n;
  if (bytes <= static_cast<double>(availableBytes)) return {};
  return MemoryRefusalText(bytes, n, frequencies, availableBytes);
}

TSimulationRun::TSimulationRun(const TRunInput& input, TRunPresentation& view, TRunEnvironment& env,
                               const TCancel& cancel)
    : input_(input), store_(*input.services.Store), view_(view), env_(env), kernel_(input.services.Kernel),
      cancel_(cancel), mesh_(*input.mesh), tail_(*input.tailCache), stack_(input.stack), reports_(view) {}

void TSimulationRun::NumberStructure(TRunStructure& st, const TStructureCells& cells, bool main) {
  st.cells = cells;
  TUnknownNumbering& u = st.numbering;
  st.n = CountUnknowns(cells.VDimx, cells.VDimY, cells.VDimz, u.UnknownOffsetX, u.UnknownOffsetY,
                       u.UnknownOffsetZ, levels_);
  UnknownOffsets(cells.VDimx, cells.VDimY, cells.VDimz, cells.VNdimx, cells.VNDimz, u.ListOffsetJx,
                 u.ListOffsetJy, u.ListOffsetJz, u.ListOffsetSpecialJx, u.ListOffsetSpecialJz, levels_);
  st.numX = Size(*cells.ListaJx) + Size(*cells.ListaSpecialJx);
  st.numY = Size(*cells.ListaJy);
  st.numZ = Size(*cells.ListaJz) + Size(*cells.ListaSpecialJz);
  UnknownBlockOffsets(st.numX, st.numY, st.numZ, cells.VDimx, cells.VDimY, cells.VDimz, u.CellOffsetX,
                      u.CellOffsetY, u.CellOffsetZ, levels_);
  if (main) NumUnknowns = st.n; // the asymptotic file's save and load size their matrices by it
  st.cellCoefficients.assign(static_cast<std::size_t>(st.numX + st.numY + st.numZ), 0.0);
}

void TSimulationRun::SetUpStandards() {
  // Nothing de-embedded can come of standards whose planes meet or pass over a port's line: none is
  // computed or read.
  planesRefused_ = DeembeddingRefusedByPlanes(input_);
  for (int s = 0; s < 4; ++s) {
    TRunStandard& sd = std_[static_cast<std::size_t>(s)];
    sd.present =
        !planesRefused_ && input_.SideHasPorts[static_cast<std::size_t>(s)] && settings_.options.DeembedOn;
    if (!sd.present) continue;
    const TStructureCells cells = StandardCells(*input_.mesh, s, sd.wallPorts, sd.planePorts);
    // A standard shares the main structure's level tables: it lies in the same stack.
    NumberStructure(sd.s, cells, false);
    NumUnknownsStd[static_cast<std::size_t>(s)] = sd.s.n;
    sd.s.x.Allocate(sd.s.n);
    sd.s.b.Allocate(sd.s.n);
    sd.Q = Size(*sd.wallPorts);
    sd.Yd.Allocate(sd.Q, sd.Q);
  }
}

bool TSimulationRun::StoredStandardsIncomplete() const {
  for (int s = 0; s < 4; ++s)
    if (std_[static_cast<std::size_t>(s)].present && store_.DeembedMatrixCount(s) != store_.FrequencyCount())
      return true;
  return false;
}

int TSimulationRun::PassCount() const {
  return sweep_.Passes();
}

int TSimulationRun::FrequenciesToCompute() {
  // The sweep's frequencies as Sweep walks them; those already in the store are not computed.
  int count = 0;
  for (const double f : sweep_.Frequencies(PassCount())) {
    int idx = 0;
    if (!store_.FrequencyIndexExists(f, idx)) ++count;
  }
  return count;
}

bool TSimulationRun::TailPassPays() {
  if (!input_.SkipUnpaidTailPass) return true;
  const TModeCounts& m = settings_.modes;
  return AsymptoticTailPays(FrequenciesToCompute(), m.NMax, m.MMax, m.NMaxApp, m.MMaxApp, main_.numY > 0);
}

void TSimulationRun::SetUp() {
  fromFile_ = input_.ResultsFromFile;
  embedded_ = input_.EmbeddedMode;
  ports_ = Size(*input_.ports);
  yOrder_ = std::max(2, ports_);
  folder_ = ExtractFilePath(input_.projectFileName);
  out_ = input_.outFileName;

  // Main window: out of sight while the run serves a hidden host.
  if (!view_.ShowsMainForm()) {
    try {
      env_.HideMainWindow();
    } catch (...) {
      // The main window of an automation server may already be gone; the run does not need it.
    }
  }
  // Run started: flags, clock, first reports.
  SetSimulationRunning(true);
  runStart_ = RunClockMs();
  reports_.RunStarted();
  // From here on the run reads its own copy of the settings.
  settings_ = input_.settings;
  // Frequencies: the design tools and the frequency-list box bring their own frequencies.
  // The program's list is emptied too, as the sweep it describes is not the one run.
  if (!fromFile_ && !input_.OwnFrequencyList()) {
    settings_.plan.UserFrequencyList.clear();
    env_.DropUserFrequencyList();
  }
  reports_.ProgressCaption(fromFile_, input_.dataFileName);
  // Progress window: no results until the first pass stores one.
  SetResultsAvailable(false);
  reports_.ProgressShown(settings_.modes.NMax, settings_.plan.NStep, Size(settings_.plan.UserFrequencyList));
  // Levels and the numbering of the main structure.
  levels_ = LevelTablesOf(stack_, input_.NumConductorLevels, input_.Mode25D);
  NumberStructure(main_, StructureCellsOf(mesh_), true);
  // De-embedding off until a side stores a matrix; the run's flags and counters reset.
  env_.DisableCkDeemb();
  result_.StdStored.fill(false);
  SolvingSystem = false;
  NumUnknownsStd.fill(0);
  cancel_.Clear();
  CurrentFileHeaderPending = true;
  CurrentFileCursor.ExpectedStamp = input_.resultsStamp;
  // BLAS threads only on the cores other work leaves free: on a busy machine extra threads wait
  // for a core and hold up the ones that have one. OpenBLAS's own idle threads are ended first:
  // its pool starts when the program loads and spins for a while after every threaded call, and
  // spinning threads would be counted as other work.
  ParkBlasThreads();
  SetBlasThreadLimit(input_.blasThreads == TBlasThreadPolicy::AllCores ? MachineCores() : FreeCoresNow());
  // Active bricks: their cells and the delays of their controlled currents.
  const std::size_t cells = main_.cellCoefficients.size();
  if (mesh_.ActiveBrickPresent) {
    cellActive_.assign(cells, 0.0);
    activeFlags_.assign(cells, 0);
    delays_.assign(static_cast<std::size_t>(main_.n), 0.0);
    const TUnknownNumbering& u = main_.numbering;
    const TMesh& m = mesh_;
    MarkActiveCells(activeFlags_, m.VDimx, m.VDimY, m.VDimz, m.VNdimx, m.VNDimz, u.CellOffsetX, u.CellOffsetY,
                    u.CellOffsetZ, m.ListaJx, m.ListaSpecialJx, m.ListaJy, m.ListaJz, m.ListaSpecialJz,
                    levels_);
    FillUnknownDelays(delays_, m.VDimx, m.VDimY, m.VDimz, m.VNdimx, m.VNDimz, u.ListOffsetJx, u.ListOffsetJy,
                      u.ListOffsetJz, u.ListOffsetSpecialJx, u.ListOffsetSpecialJz, m.ListaJx,
                      m.ListaSpecialJx, m.ListaJy, m.ListaJz, m.ListaSpecialJz, levels_, u.UnknownOffsetX,
                      u.UnknownOffsetY, u.UnknownOffsetZ);
  }
  SetUpStandards();
  // First frequency and the main structure's storage.
  sweep_ = SweepOf(input_);
  freqGHz_ = sweep_.First();
  k_ = 1;
  if (!fromFile_) {
    main_.Z.Allocate(main_.n, main_.n);
    GiveStandardsTheirMatrices();
  }
  main_.x.Allocate(main_.n);
  main_.b.Allocate(main_.n);
  Y_.Allocate(yOrder_, yOrder_);
  // Header of the run and the store's port lists. Stored results that lack a standard of this
  // run's sides at some frequency (a standard that failed, or result files that hold fewer
  // standards than frequencies) can never be completed, as the sweep skips stored frequencies:
  // they are no longer valid, and the port initialisation takes them out of the store.
  reports_.RunHeader(settings_.modes.NMax, settings_.modes.MMax, main_.n);
  if (!fromFile_ && StoredStandardsIncomplete()) TRunVerdict::SetResultsValid(false);
  env_.InitializeListOfPorts(ports_);
  // Stored tail: tail matrices that no longer fit the mesh are dropped and computed again; the tail pass
  // gets zeroed matrices of the current orders. Whether a tail pass pays depends on the frequencies
  // left to compute, known once the port initialisation has emptied a store of other results.
  TTailShape shape;
  shape.n = main_.n;
  shape.activeBricks = mesh_.ActiveBrickPresent;
  for (std::size_t s = 0; s < 4; ++s) {
    shape.nStd[s] = std_[s].s.n;
    shape.deembedded[s] = std_[s].present;
  }
  // A stored tail of other inputs (another stack or material, other modes or walls, an edited
  // structure of the same size) is dropped whatever its size says.
  if (!fromFile_ && input_.tailInputsFingerprint && tail_.inputs &&
      *tail_.inputs != *input_.tailInputsFingerprint && DropTailInformation(tail_))
    TailDropped();
  if (!fromFile_ && settings_.options.AsymptoticOn && DropAsymptoticInfoThatDoesNotFit(tail_, shape))
    TailDropped();
  tailAvailable_ = tail_.AsymptoticAvailable;
  if (!fromFile_) {
    useTail_ = settings_.options.AsymptoticOn && (tailAvailable_ || TailPassPays());
    if (useTail_ && !tailAvailable_) {
      tailsToCopy_ = SidesCopyingTheirPair();
      PrepareAsymptoticStorage(
          tail_, shape, input_.sweep.copiedStandardTailsAtRunEnd ? tailsToCopy_ : std::array<bool, 4>{});
    }
    // No tail is computed or read in this run: storage left from an earlier one holds nothing.
    if (!useTail_ && !tailAvailable_)
      for (AsymptoticMatrix& m : tail_.AsymMatrices)
        m.Release();
  }
  CurrentFileStarted = false;
  continueReading_ = false;
  for (TRunStandard& sd : std_)
    sd.lineCounter = 0;
  // Passes of the sweep.
  T_ = PassCount();
  fAsymp_ = tail_.FAsymp;
  ScheduleTheSweep();
}

TRunResult TSimulationRun::Execute() {
  result_ = TRunResult{};
  if (input_.ExportReportsOnSave) reports_.HoldExportReports(result_.ExportReports);
  SetUp();
  const bool swept = Sweep();
  PublishRunValues();
  if (!swept) {
    // A results-from-file run whose stored currents could not be read writes nothing.
    EndAfterError();
    result_.Aborted = cancel_.Requested();
    result_.end = TRunEnd::Failed;
    result_.message = "Results from data file (.dat) not loaded";
    return result_;
  }
  // A sweep an error ended keeps what it computed before: the frequencies it did not reach are
  // asked and not computed, as those whose solve failed are. So are those a user's stop kept it
  // from, though nothing failed.
  if (result_.RunEndedInError && !fromFile_)
    NoteFrequenciesNotReached();
  else
    JudgeStop();
  if (!result_.FailedFrequencies.empty() || result_.RunEndedInError) reports_.Incomplete();
  bool rawWritten = true;
  WriteResultFiles(rawWritten);
  store_.KeepSolvedRun(SolvedRunOf(mesh_, main_.numbering, main_.n, *input_.ports, stack_,
                                   {input_.BoxDimX, input_.BoxDimZ, input_.Mode25D, input_.SenseLayerOn,
                                    input_.SenseLayerResistivity, input_.NumConductorLevels,
                                    tail_.AsymptoticAvailable, tail_.FAsymp},
                                   store_));
  Finish(rawWritten);
  result_.end = result_.RunEndedInError ? TRunEnd::Failed
                : result_.Aborted       ? TRunEnd::Aborted
                                        : TRunEnd::Done;
  return result_;
}

void TSimulationRun::ReleaseStorage() {
  ParkBlasThreads();
  for (TRunStandard& sd : std_)
    sd.s.borrowedRows.clear(); // before the storage they point into
  main_.Z.Release();
  CopySharedTails();
  main_.x.Release();
  main_.b.Release();
  Y_.Release();
  main_.cellCoefficients.clear();
  cellActive_.clear();
  activeFlags_.clear();
  delays_.clear();
  for (TRunStandard& sd : std_) {
    sd.s.Z.Release();
    sd.s.x.Release();
    sd.s.b.Release();
    sd.Yd.Release();
  }
}

void TSimulationRun::PublishRunValues() noexcept {
  if (fAsymp_) tail_.FAsymp = *fAsymp_;
  if (evaluated_) KeepEvaluatedLayerValues(*evaluated_);
}

void TSimulationRun::EndAfterError() noexcept {
  PublishRunValues();
  SetSimulationRunning(false);
  SolvingSystem = false;
  ReleaseStorage();
  // The reports reach the windows and possibly the host; a second failure must not hide the first.
  try {
    reports_.ProgressClosed();
    reports_.EstimateCleared();
    reports_.RunEnded();
  } catch (...) {
  }
  try {
    env_.EnableEditor();
  } catch (...) {
  }
}

// --- the run ---

TRunResult RunEmSimulation(const TRunInput& input, TRunPresentation& view, const TCancel& cancel) {
  const TRunServices& sv = input.services;
  if (sv.Store == nullptr) throw std::logic_error("RunEmSimulation: no network-data store installed");
  if (input.mesh == nullptr || input.ports == nullptr)
    throw std::logic_error("RunEmSimulation: the run's input names no structure");
  if (input.tailCache == nullptr)
    throw std::logic_error("RunEmSimulation: the run's input names no tail cache");
  static TRunEnvironment defaults;
  TRunEnvironment& env = sv.Environment != nullptr ? *sv.Environment : defaults;

  TRunResult refused;
  refused.end = TRunEnd::Failed;
  refused.Refused = true;
  // The output name becomes part of every result file's path: it must not leave the folder.
  const std::string& out = input.outFileName;
  if (!OutFileNameAllowed(out)) {
    refused.message = "Invalid output file name \"" + out + "\": it must not contain a folder or \"..\"";
    MessageDlg(refused.message, mtError, TMsgDlgButtons{mbOK}, 0);
    return refused;
  }
  // Sizes that come from the project are checked before anything is allocated.
  if (const std::string refusal = RunMemoryRefusal(input, MachineMemoryBytes()); !refusal.empty()) {
    refused.message = refusal;
    MessageDlg(refusal, mtError, TMsgDlgButtons{mbOK}, 0);
    return refused;
  }
  if (!input.ResultsFromFile) {
    if (!sv.Kernel.Fill) throw std::logic_error("RunEmSimulation: no matrix fill linked in");
    std::string stackError;
    if (CheckKernelStack(stackError, input.stack, input.NumConductorLevels,
                         input.settings.options.EvanescentFactor) != StackStatus::Ok) {
      refused.message = stackError;
      ShowMessage(stackError);
      return refused;
    }
  }

  TSimulationRun run(input, view, env, cancel);
  const TRunDialogHold noBoxesWhileRunning;
  try {
    return run.Execute();
  } catch (...) {
    run.EndAfterError();
    throw;
  }
}

} // namespace quelmar
