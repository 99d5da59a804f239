#include "automation/orlix_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>

#include "layout/state.h"
#include "platform/machine_memory.h"
#include "solver/run_reports.h"

namespace quelmar {

namespace {

// Holds the busy mark for the length of a call that pumps messages (Open, Simulate), so that
// host calls dispatched meanwhile cannot change what the call works on.
class BusyScope {
public:
  explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyScope() { busy_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

private:
  bool& busy_;
};

// Copies `in` completely into a file created exclusively (never through a link); false on any
// read or write failure, the partial file then removed.
bool CopyStreamToNewFile(std::istream& in, const std::string& file) {
  ::unlink(file.c_str());
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  char buffer[65536];
  while (ok) {
    in.read(buffer, sizeof buffer);
    const std::streamsize got = in.gcount();
    for (std::streamsize done = 0; done < got;) {
      const ssize_t put = ::write(fd, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        ok = false;
        break;
      }
      done += put;
    }
    if (in.bad()) ok = false;
    if (in.eof() || !in) break;
  }
  if (::close(fd) != 0) ok = false;
  if (!ok) ::unlink(file.c_str());
  return ok;
}

bool CopyFileToStream(const std::string& file, std::ostream& out) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  char buffer[65536];
  bool ok = true;
  while (ok) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, f);
    if (got > 0 && !out.write(buffer, static_cast<std::streamsize>(got))) ok = false;
    if (got < sizeof buffer) {
      if (std::ferror(f)) ok = false;
      break;
    }
  }
  std::fclose(f);
  out.flush();
  return ok && static_cast<bool>(out);
}

} // namespace

TOrlix::TOrlix(TAutomationProject& project) : project_(project) {}

std::uint64_t TAutomationProject::MemoryBytes() const {
  return MachineMemoryBytes();
}

HRESULT TOrlix::Guard(const std::function<HRESULT()>& body) {
  try {
    return body();
  } catch (const AutomationError& e) {
    return e.Code < 0 ? e.Code : E_UNEXPECTED;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// The project's own name in the working folder, the one the definition gave it: a project saved
// for the host then names its result files after the document (not after a temporary name whose
// files nobody would find again), and one loaded from the host finds the results beside it.
std::string TOrlix::TemporaryProjectFile() const {
  return folder_.FileFor(DocName + ".KVX");
}

bool TOrlix::RejectsChanges() const {
  return busy_ || StructureLocked();
}

HRESULT TOrlix::ProvaMyEMSimulator() {
  if (RejectsChanges()) return RPC_E_CALL_REJECTED;
  return Guard([&] {
    BusyScope busy(busy_);
    project_.RunComputation();
    return ProvaMyEMSimulatorResult;
  });
}

HRESULT TOrlix::GetVerNumber(std::int32_t& pver) {
  pver = ServerVersionNumber;
  return S_OK;
}

HRESULT TOrlix::GetInfoCLSID(std::vector<std::string>& pages) {
  return Guard([&] {
    pages = {AboutPageClassId};
    project_.SetEmbeddedMode();
    return S_OK;
  });
}

HRESULT TOrlix::SetSaveVersion(std::int32_t currentVersion, std::int32_t saveAsVersion) {
  if (busy_ && !editorOpen_) return RPC_E_CALL_REJECTED;
  return Guard([&] {
    HostCurrentVersion = currentVersion;
    HostSaveAsVersion = saveAsVersion;
    project_.SetHostVersion(currentVersion);
    if (!editorOpen_) project_.SetProjectModified(true);
    return S_OK;
  });
}

HRESULT TOrlix::SetDocName(const std::string& docName) {
  if (RejectsChanges()) return RPC_E_CALL_REJECTED;
  // The name becomes a file name in the working folder: anything that could leave it is refused.
  if (!IsPlainDocumentName(docName)) return E_INVALIDARG;
  DocName = docName;
  return S_OK;
}

HRESULT TOrlix::ForceReSimulation() {
  return busy_ ? RPC_E_CALL_REJECTED : S_OK;
}

HRESULT TOrlix::Simulate(IMWOStatusDlg* statusDialog) {
  if (RejectsChanges()) return RPC_E_CALL_REJECTED;
  if (!statusDialog) return E_INVALIDARG;
  if (hostGone_) return E_ABORT;
  return Guard([&] {
    BusyScope busy(busy_);
    const int count = static_cast<int>(project_.UserFrequencies().size());
    // A dialog that cannot start ends the call before anything is computed.
    const HRESULT started = statusDialog->Start("Orlix 12.1.4 Simulating " + DocName, count, 1);
    if (started < 0) return started;
    // A structure no run could compute (a mesh over the cell limit) is refused before anything
    // is meshed or allocated; the host's log tells why.
    if (const std::string refusal = project_.RunRefusal(); !refusal.empty()) {
      statusDialog->AddLogText(refusal);
      SolutionState &= ~SM_PortPars;
      return E_FAIL;
    }
    const TSimulationResult result = project_.Simulate(*statusDialog);
    // The host learns from the answer whether there is anything to read: only a run that left a
    // result for every frequency succeeds.
    if (result.Aborted || hostGone_) {
      SolutionState = SM_Frequency | SM_Geometry;
      return E_ABORT;
    }
    if (!result.ResultsValid) {
      SolutionState &= ~SM_PortPars;
      return E_FAIL;
    }
    SolutionState |= SM_Frequency | SM_Geometry | SM_PortPars;
    return S_OK;
  });
}

void TOrlix::HostGone() {
  hostGone_ = true;
  project_.AbortRun();
}

HRESULT TOrlix::GetPortCount(std::int32_t& count) {
  return Guard([&] {
    count = project_.PortCount();
    return S_OK;
  });
}

HRESULT TOrlix::GetSolutionState(std::int32_t& bits) {
  return Guard([&] {
    bits = PortParsCurrent() ? SolutionState : SolutionState & ~SM_PortPars;
    return S_OK;
  });
}

bool TOrlix::PortParsCurrent() const {
  return (SolutionState & SM_PortPars) != 0 && project_.ResultsCurrent();
}

HRESULT TOrlix::GetSaveCapability(std::int32_t& bits) {
  bits = ServerSaveCapability;
  return S_OK;
}

HRESULT TOrlix::GetFrequencies(std::int32_t& count, std::vector<double>& frequenciesHz) {
  return Guard([&] {
    const std::vector<double> list = project_.UserFrequencies();
    FrequencyBuffer.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i)
      FrequencyBuffer[i] = list[i] * 1e9;
    count = static_cast<std::int32_t>(FrequencyBuffer.size());
    frequenciesHz = FrequencyBuffer;
    return S_OK;
  });
}

HRESULT TOrlix::SetFrequencies(std::int32_t count, const std::vector<double>& frequenciesHz) {
  if (RejectsChanges()) return RPC_E_CALL_REJECTED;
  if (count < 0 || static_cast<size_t>(count) != frequenciesHz.size()) return E_INVALIDARG;
  // 0 Hz stands for the lowest frequency (below); another below 1 Hz is no frequency a run
  // could compute, and the smallest ones would even become 0 GHz.
  for (const double f : frequenciesHz)
    if (!std::isfinite(f) || f < 0 || (f > 0 && f < MinFrequencyHz) || f > MaxFrequencyHz)
      return E_INVALIDARG;
  return Guard([&] {
    project_.EnterEmbeddedMode();
    SolutionState |= SM_Frequency;
    // A host's list keeps the host's order; its top is its highest entry, wherever it stands.
    const std::vector<double> old = project_.UserFrequencies();
    const double rememberedTop = old.empty() ? 0.0 : *std::max_element(old.begin(), old.end());
    std::vector<double> list;
    list.reserve(frequenciesHz.size());
    // 0 Hz has no field solution: it becomes 0.5 MHz.
    for (const double f : frequenciesHz)
      list.push_back(f == 0.0 ? 5e-4 : f * 1e-9);
    project_.SetUserFrequencies(list);
    if (list.empty())
      project_.SetProjectModified(true);
    else if (*std::max_element(list.begin(), list.end()) > rememberedTop - 1e-9)
      project_.ApplySweepFields();
    else
      project_.SetProjectModified(true);
    return S_OK;
  });
}

HRESULT TOrlix::Open(std::int32_t& dataHasChanged) {
  if (RejectsChanges()) return RPC_E_CALL_REJECTED;
  return Guard([&] {
    BusyScope busy(busy_);
    editorOpen_ = true;
    struct EditorClosed {
      bool& open;
      ~EditorClosed() { open = false; }
    } closed{editorOpen_};
    // Without a display nobody could close the editor: the host is told at once instead of
    // waiting for ever.
    if (!project_.RunServerEditor()) return E_FAIL;
    dataHasChanged = project_.ProjectModified() ? SM_PortPars : 0;
    project_.SetProjectModified(true);
    return S_OK;
  });
}

HRESULT TOrlix::GetYMatrix(std::int32_t frequencyIndex, std::int32_t portCount,
                           std::vector<std::complex<double>>& matrix) {
  if (busy_ && !editorOpen_) return RPC_E_CALL_REJECTED; // a run is writing the results
  return Guard([&] {
    if (!PortParsCurrent()) return E_FAIL;
    const std::vector<double> list = project_.UserFrequencies();
    const int ports = project_.PortCount();
    if (frequencyIndex < 0 || static_cast<size_t>(frequencyIndex) >= list.size()) return E_INVALIDARG;
    if (ports <= 0 || portCount != ports) return E_INVALIDARG;
    // Only the matrix of exactly this frequency: a neighbour's would be a wrong answer.
    auto y = project_.YMatrix(frequencyIndex);
    if (!y || y->size() != static_cast<size_t>(ports) * static_cast<size_t>(ports)) return E_FAIL;
    // Reading the results changes nothing the host would have to save.
    matrix = std::move(*y);
    return S_OK;
  });
}

HRESULT TOrlix::GetAllYMatrix(std::int32_t freqCount, std::int32_t portCount,
                              std::vector<std::complex<double>>& matrices) {
  if (busy_ && !editorOpen_) return RPC_E_CALL_REJECTED;
  return Guard([&] {
    if (!PortParsCurrent()) return E_FAIL;
    const std::vector<double> list = project_.UserFrequencies();
    const int ports = project_.PortCount();
    if (freqCount < 0 || ports <= 0 || portCount != ports) return E_INVALIDARG;
    const size_t n = std::min(static_cast<size_t>(freqCount), list.size());
    const size_t block = static_cast<size_t>(ports) * static_cast<size_t>(ports);
    auto all = project_.AllYMatrices(static_cast<int>(n));
    if (!all || all->size() != n * block) return E_FAIL;
    matrices = std::move(*all);
    return S_OK;
  });
}

HRESULT TOrlix::GetClassID(std::string& clsid) {
  clsid = OrlixClassId;
  return S_OK;
}

HRESULT TOrlix::IsDirty() {
  return project_.ProjectModified() ? S_OK : S_FALSE;
}

HRESULT TOrlix::Load(std::istream& stream) {
  if (RejectsChanges()) return RPC_E_CALL_REJECTED;
  return Guard([&] {
    const std::string file = TemporaryProjectFile();
    // A stream that could not be copied whole is never opened: the project stays as it is.
    if (!CopyStreamToNewFile(stream, file)) return E_FAIL;
    const bool opened = project_.OpenProject(file);
    ::unlink(file.c_str());
    if (!opened) return E_FAIL;
    // The loaded project's results are none of the host's until it simulates it, and a list the
    // host set went with the project it was set on: the loaded one brings its own, or none.
    SolutionState = (SolutionState & ~SM_PortPars) | SM_Geometry;
    if (project_.UserFrequencies().empty()) SolutionState &= ~SM_Frequency;
    project_.SetProjectModified(false);
    return S_OK;
  });
}

HRESULT TOrlix::Save(std::ostream& stream, bool clearDirty) {
  if (busy_ && !editorOpen_) return RPC_E_CALL_REJECTED;
  return Guard([&] {
    const std::string file = TemporaryProjectFile();
    ::unlink(file.c_str());
    bool ok = project_.SaveProject(file) && CopyFileToStream(file, stream);
    ::unlink(file.c_str()); // side files stay in the working folder until the server ends
    if (!ok) return E_FAIL;
    if (clearDirty) project_.SetProjectModified(false);
    return S_OK;
  });
}

HRESULT TOrlix::GetSizeMax(std::uint64_t& size) {
  size = 0;
  return E_NOTIMPL;
}

HRESULT TOrlix::InitNew() {
  if (RejectsChanges()) return RPC_E_CALL_REJECTED;
  return Guard([&] {
    project_.SetProjectModified(false);
    return S_OK;
  });
}

} // namespace quelmar
