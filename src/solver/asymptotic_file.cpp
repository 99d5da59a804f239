#include "solver/asymptotic_file.h"

#include <cstdint>
#include <vector>

#include "layout/cells.h"
#include "layout/state.h"
#include "platform/events.h"
#include "platform/files.h"
#include "solver/current_file.h"
#include "solver/solver_unit.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// One matrix of the file with its order; `keep` says whether it is allocated (a side without
// ports has records only when the caller's size says so, and they are then skipped).
struct FileBlock {
  int index;
  int order;
  bool keep;
};

// The file order: main M1, main M2, per side (left, right, top, bottom) M1 then M2, main M3.
std::vector<FileBlock> FileLayout(int N, const std::array<int, 4>& sides, bool withM3) {
  std::vector<FileBlock> blocks = {{AsymMainM1, N, true}, {AsymMainM2, N, true}};
  for (int s = 0; s < 4; ++s) {
    const bool keep = SideHasPorts[static_cast<std::size_t>(s)];
    blocks.push_back({AsymLeftM1 + s, sides[static_cast<std::size_t>(s)], keep});
    blocks.push_back({AsymLeftM2 + s, sides[static_cast<std::size_t>(s)], keep});
  }
  if (withM3) blocks.push_back({AsymMainM3, N, true});
  return blocks;
}

std::uint64_t Records(int order) {
  return static_cast<std::uint64_t>(order) * static_cast<std::uint64_t>(order);
}

void ShowState(AsymIndicatorState state, const std::string& hint) {
  if (SolverHooks.ShowAsymptoticState) SolverHooks.ShowAsymptoticState(state, hint);
}

} // namespace

void SaveAsymptoticInfo(const std::string& fileName, const TTailCache& cache, int N, int nL, int nR, int nT,
                        int nB, std::string& errorText) {
  if (!KeepAsymptoticInfo) return;
  errorText.clear();
  const auto& matrices = cache.AsymMatrices;
  if (!cache.AsymptoticAvailable) {
    DeleteFile(fileName); // a file of earlier matrices would be taken for this project's
    return;
  }
  const std::vector<FileBlock> blocks = FileLayout(N, {nL, nR, nT, nB}, ActiveBrickPresent);
  for (const FileBlock& b : blocks) {
    const AsymptoticMatrix& m = matrices[static_cast<std::size_t>(b.index)];
    if (b.order > 0 && m.Order() != b.order) {
      errorText = "Error encountered while opening " + fileName;
      DeleteFile(fileName);
      return;
    }
  }

  AtomicFileWriter writer(fileName);
  if (writer.Open() != IoCode::kOk) {
    errorText = "Error encountered while opening " + fileName;
    return;
  }
  std::string bytes;
  AppendRecord(bytes, N, 1.0);
  AppendRecord(bytes, nL, nR);
  AppendRecord(bytes, nT, nB);
  writer.Write(bytes);
  std::vector<Complesso> row;
  for (const FileBlock& b : blocks) {
    const AsymptoticMatrix& m = matrices[static_cast<std::size_t>(b.index)];
    row.resize(static_cast<std::size_t>(b.order > 0 ? b.order : 0));
    // Whole rows whatever the storage: a packed matrix gives its lower triangle as the zeros
    // the full form holds there.
    for (int i = 0; i < b.order; ++i) {
      m.CopyRow(i, row.data());
      bytes.clear();
      for (const Complesso& c : row)
        AppendRecord(bytes, c.Re, c.Im);
      writer.Write(bytes);
    }
  }
  if (writer.Commit() != IoCode::kOk) errorText = "Error encountered while opening " + fileName;
}

void LoadAsymptoticInfo(const std::string& fileName, TTailCache& cache, int N, int nL, int nR, int nT, int nB,
                        std::string& errorText) {
  errorText.clear();
  auto& matrices = cache.AsymMatrices;
  bool allocated = false;
  bool loading = false;
  const auto finish = [&] {
    if (errorText.empty()) return;
    ClearAsymptoticInfo(cache);
    if (allocated)
      for (AsymptoticMatrix& m : matrices)
        m.Release();
    if (loading) ShowState(AsymIndicatorState::NotAvailable, AsymptoticInfoNotAvailableHint);
  };
  if (cache.AsymptoticAvailable) {
    errorText = "Internal error: memory from previous computation not deallocated";
    finish();
    return;
  }

  RecordReader reader;
  const int code = reader.Open(fileName);
  if (code != IoCode::kOk) {
    errorText = "File " + fileName + " error: " + IOErrorMessage(code);
    finish();
    return;
  }

  const std::string unmatched =
      "File " + fileName + ": data are not correctly linked to the KVX file; unmatched mesh";
  double h[3][2] = {};
  bool ioError = false;
  for (auto& record : h)
    if (!reader.Read(record[0], record[1])) ioError = true;
  if (!ioError) {
    int version = 0, count = 0;
    const int expected[3][2] = {{N, 1}, {nL, nR}, {nT, nB}};
    if (!TruncatedCount(h[0][1], version) || version != 1) {
      errorText = "File " + fileName + ": invalid version";
    } else {
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) {
          if (r == 0 && c == 1) continue;
          if (!TruncatedCount(h[r][c], count) || count != expected[r][c]) errorText = unmatched;
        }
    }
  }

  if (!ioError && errorText.empty()) {
    const std::vector<FileBlock> blocks = FileLayout(N, {nL, nR, nT, nB}, ActiveBrickPresent);
    std::uint64_t needed = 0;
    for (const FileBlock& b : blocks)
      needed += Records(b.order > 0 ? b.order : 0);
    if (N < 0 || reader.RecordsLeft() < needed) {
      ioError = true; // a short file: nothing is allocated for it
    } else {
      loading = true;
      ShowState(AsymIndicatorState::Loading, "Loading Asymptotic information... please wait");
      allocated = true;
      std::vector<Complesso> row;
      for (const FileBlock& b : blocks) {
        if (b.order <= 0) continue;
        if (!b.keep) {
          reader.Seek(reader.Position() + Records(b.order));
          continue;
        }
        // The symmetric tails go straight into packed storage; a file whose lower triangle is
        // not zero (not written by this program's fills) keeps its full form, so it saves back
        // unchanged.
        AsymptoticMatrix& m = matrices[static_cast<std::size_t>(b.index)];
        if (KeptPacked(cache, b.index)) {
          m.AllocatePacked(b.order);
        } else {
          m.Allocate(b.order);
        }
        row.resize(static_cast<std::size_t>(b.order));
        for (int i = 0; i < b.order && !ioError; ++i) {
          if (reader.Read(row.data(), static_cast<std::uint64_t>(b.order))) {
            m.StoreRow(i, row.data());
          } else {
            ioError = true;
          }
          ProcessMessages();
        }
        if (ioError) break;
      }
      if (!ioError) {
        cache.AsymptoticAvailable = true;
        ShowState(AsymIndicatorState::Available, AsymptoticInfoAvailableHint);
      }
    }
  }
  if (ioError) errorText = "Unable to open " + fileName;
  finish();
}

} // namespace quelmar
