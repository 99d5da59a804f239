/*
 * Pins down the byte layout, the load checks and the failure behaviour of two binary files kept
 * beside a project: the current distributions and the asymptotic matrices. Both are sequences of
 * 16-byte records of two doubles, with a few header records in front of the data. The tests write
 * them with the program's savers or build them record by record, load them with the program's
 * loaders, and compare bytes, values and exact error texts. Savers and loaders work through global
 * state (a read position, a header flag, the matrix table), so the fixture resets it around each
 * test, and steps within a test depend on their order.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include <unistd.h>

#include "layout/cells.h"
#include "layout/port.h"
#include "layout/state.h"
#include "platform/files.h"
#include "solver/asymptotic_file.h"
#include "solver/current_file.h"
#include "solver/solver_unit.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;

constexpr int kPorts = 2; // the ports of the run that writes or reads the files

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened gives an empty
// string, so the size assertions of the callers fail instead of the read itself.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Truncates, so a test can reuse one path for all its cases and a short case never keeps the tail
// of a longer one before it.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Uses the program's own record encoder, so a comparison against it checks order and values but
// not the encoding. The encoding is fixed separately, by the literal bytes in the first test.
std::string Records(std::initializer_list<std::pair<double, double>> records) {
  std::string bytes;
  for (const auto& [a, b] : records)
    AppendRecord(bytes, a, b);
  return bytes;
}

// Gives each test a folder of its own and puts back the globals the savers and loaders share.
// State not handled here, such as the expected stamp, the write fault hook and the packing switch,
// has to be restored by the test that changes it.
class SideFilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = temp_.Dir();
    fs::create_directories(dir_ / "program");
    savedProgramFolder_ = ProgramFolder;
    ProgramFolder = (dir_ / "program").string() + "/";
    // A pending header and position 0 make the next load start at the front of its file and check
    // the header, wherever an earlier test stopped reading.
    CurrentFileHeaderPending = true;
    CurrentFileReadPos = 0;
    SolverHooks = {};
  }
  void TearDown() override {
    ProgramFolder = savedProgramFolder_;
    SolverHooks = {};
    // The flag and the matrices go together: a load that finds the information still marked
    // available refuses with an internal error.
    ProjectTailCache.AsymptoticAvailable = false;
    for (AsymptoticMatrix& m : AsymMatrices)
      m.Release();
    SideHasPorts = {};
    ActiveBrickPresent = false;
    EditSolverOptions([&](TSolverOptions& so) { so.KeepAsymptoticInfo = false; });
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  TempFolder temp_;
  fs::path dir_;
  std::string savedProgramFolder_;
};

// Three unknowns, two ports, two frequencies: four blocks after the two header records.
TEST_F(SideFilesTest, CurrentFileLayoutAndBitIdenticalRoundTrip) {
  const int N = 3;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Values that a conversion through text or arithmetic would alter: negative zero, subnormals,
  // the largest double and NaNs of both signs.
  std::vector<std::vector<Complesso>> blocks = {
      {{1.5, -2.25}, {-0.0, 5e-324}, {1.7976931348623157e308, -1e-300}},
      {{0.1, 0.2}, {nan, -nan}, {-3.0, 1.0 / 3.0}},
      {{2.0, 0.0}, {0.0, -0.0}, {4e-310, 7.0}},
      {{-1.0, 1.0}, {1e300, -1e300}, {123.456, 6.02e23}}};
  const std::string file = Path("run.tmp");
  // Carried through all four saves: the first call writes the two header records and sets it, and
  // the later calls only append their block.
  bool started = false;
  std::string error;
  for (auto& b : blocks)
    SaveCurrentDistribution(file, started, b.data(), N, kPorts, 0, error);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(started);

  const std::string bytes = ReadBytes(file);
  // Two header records are 32 bytes, and four blocks of 3 records add 192, so 224 in all. A header
  // repeated for each block would show here.
  ASSERT_EQ(bytes.size(), 32u + 16u * N * 2 * 2);
  // Little-endian doubles: 3.0 = 0x4008000000000000, 1.0 = 0x3FF0000000000000, 2.0 = 0x4000000000000000.
  EXPECT_EQ(bytes.substr(0, 32), std::string("\0\0\0\0\0\0\x08\x40\0\0\0\0\0\0\xF0\x3F"
                                             "\0\0\0\0\0\0\x00\x40\0\0\0\0\0\0\0\0",
                                             32));

  for (std::size_t k = 0; k < blocks.size(); ++k) {
    // No position is passed: each load continues where the last one ended, so the blocks must be
    // read in the order they were written.
    std::vector<Complesso> v(N);
    LoadCurrentDistribution(file, v.data(), error, N, kPorts);
    ASSERT_EQ(error, "") << k;
    // Compared as bytes because == would reject equal NaNs and accept +0 for -0.
    EXPECT_EQ(std::memcmp(v.data(), blocks[k].data(), sizeof(Complesso) * N), 0) << "block " << k;
    // Counted in records, header included: 5, 8, 11 and 14 after the four blocks.
    EXPECT_EQ(CurrentFileReadPos, 2 + N * static_cast<int>(k + 1));
  }
  std::vector<Complesso> past(N);
  LoadCurrentDistribution(file, past.data(), error, N, kPorts);
  EXPECT_EQ(error, "Error encountered while opening " + file) << "reading past the last block";
}

TEST_F(SideFilesTest, CurrentFileHeaderAndSizeAreChecked) {
  const std::string file = Path("bad.dat");
  const std::string linked = ": data are not correctly linked to the KVX file; ";
  struct Case {
    std::string bytes;
    std::string error;
  };
  // One complete block for 2 unknowns, so a case that ends with it can fail only on its header.
  const std::string block = Records({{1, 0}, {2, 0}});
  // The values 1e300 and -1e300 fit no int, so they must be reported as a mismatch without relying
  // on a conversion. Stamp 0.5 would become 0 if truncated and pass for the project's own. The two
  // short files hold 3 records and 1 where 4 are needed.
  const std::vector<Case> cases = {
      {Records({{2, 2}, {2, 0}}) + block, "File " + file + ": invalid version"},
      {Records({{3, 1}, {2, 0}}) + block, "File " + file + linked + "unmatched mesh"},
      {Records({{1e300, 1}, {2, 0}}) + block, "File " + file + linked + "unmatched mesh"},
      {Records({{2, 1}, {3, 0}}) + block, "File " + file + linked + "unmatched num. ports"},
      {Records({{2, 1}, {-1e300, 0}}) + block, "File " + file + linked + "unmatched num. ports"},
      {Records({{2, 1}, {2, 0}, {1, 0}}), "Error encountered while opening " + file}, // half a block
      {Records({{2, 1}}), "Error encountered while opening " + file},
      {Records({{2, 1}, {2, 0}}) + block, ""},
      // Same mesh and ports, written by a run the project does not name (stamp 7, project none).
      {Records({{2, 1}, {2, 7}}) + block, "File " + file + linked + "the results belong to another run"},
      {Records({{2, 1}, {2, 0.5}}) + block, "File " + file + linked + "the results belong to another run"}};
  for (const Case& c : cases) {
    WriteBytes(file, c.bytes);
    // Each load clears the flag, a refused one too, so without this line the second case would
    // skip the header check.
    CurrentFileHeaderPending = true;
    std::string error;
    Complesso v[2] = {{9, 9}, {9, 9}};
    LoadCurrentDistribution(file, v, error, 2, kPorts);
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(CurrentFileHeaderPending);
  }
  // The project names stamp 7: only the file of that run is its own.
  CurrentFileCursor.ExpectedStamp = 7;
  // Stamp 0 is refused here although it was accepted above: once the project names a run, a file
  // without a stamp no longer counts as its own.
  for (double stamp : {7.0, 0.0, 8.0}) {
    WriteBytes(file, Records({{2, 1}, {2, stamp}}) + block);
    CurrentFileHeaderPending = true;
    std::string error;
    Complesso v[2];
    LoadCurrentDistribution(file, v, error, 2, kPorts);
    EXPECT_EQ(error.empty(), stamp == 7.0) << stamp;
  }
  // The fixture does not reset the stamp, and later loads of files with stamp 0 would be refused.
  CurrentFileCursor.ExpectedStamp = 0;
  std::string error;
  Complesso v[2];
  CurrentFileHeaderPending = true;
  LoadCurrentDistribution(Path("missing.dat"), v, error, 2, kPorts);
  // Only the start of the message is compared; what follows the prefix is left open.
  EXPECT_EQ(error.rfind("File " + Path("missing.dat") + " error: ", 0), 0u) << error;
}

TEST_F(SideFilesTest, ReadOnlyFileIsReadInPlaceWithoutATemporaryCopy) {
  const std::string file = Path("ro.dat");
  WriteBytes(file, Records({{1, 1}, {2, 0}, {4, 5}}));
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Complesso v[1];
  std::string error;
  LoadCurrentDistribution(file, v, error, 1, kPorts);
  EXPECT_EQ(error, "");
  EXPECT_EQ(v[0], (Complesso{4, 5}));
  // SetUp made this folder empty and pointed ProgramFolder at it, so a temporary copy placed there
  // would be found.
  EXPECT_TRUE(fs::is_empty(dir_ / "program"));
}

TEST_F(SideFilesTest, CurrentFileWriteFailsCleanly) {
  Complesso v[1] = {{1, 2}};
  std::string error;
  bool started = false;
  // A write that fails leaves no file, and the rest of the run does not write a headerless one.
  const std::string lost = Path("no/such/folder/run.tmp");
  SaveCurrentDistribution(lost, started, v, 1, kPorts, 0, error);
  EXPECT_EQ(error, "Unable to save " + lost);
  // Cleared so that the second message is known to come from the second call.
  error.clear();
  SaveCurrentDistribution(lost, started, v, 1, kPorts, 0, error);
  EXPECT_EQ(error, "Unable to save " + lost);
  EXPECT_FALSE(fs::exists(lost));

  // A full disk in the middle of the run: reported, and the partial file is gone.
  const std::string full = Path("full.tmp");
  started = false;
  error.clear();
  // This save succeeds and leaves a file with header and one block, so the failure that follows
  // has something to remove.
  SaveCurrentDistribution(full, started, v, 1, kPorts, 0, error);
  SetWriteFaultHook([](const std::string&) { return ENOSPC; });
  SaveCurrentDistribution(full, started, v, 1, kPorts, 0, error);
  // The hook is global and TearDown leaves it alone; left in place it would fail the writes of
  // later tests.
  SetWriteFaultHook(nullptr);
  EXPECT_EQ(error, "Unable to save " + full);
  EXPECT_FALSE(fs::exists(full));
}

// N = 2, left standard 1 unknown (with ports), right standard 1 unknown (without ports: its
// records are skipped), active bricks: M3 at the end.
TEST_F(SideFilesTest, AsymptoticFileRoundTripAndLayout) {
  const std::string file = Path("p.~mp");
  EditSolverOptions([&](TSolverOptions& so) { so.KeepAsymptoticInfo = true; });
  ActiveBrickPresent = true;
  ProjectTailCache.AsymptoticAvailable = true;
  SideHasPorts = {true, false, false, false};
  double value = 1.0;
  for (int k : {AsymMainM1, AsymMainM2, AsymMainM3}) {
    AsymMatrices[static_cast<std::size_t>(k)].Allocate(2);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j)
        AsymMatrices[static_cast<std::size_t>(k)].FullRows()[i][j] = {value++, -value};
  }
  for (int k : {AsymLeftM1, AsymLeftM2, AsymRightM1, AsymRightM2}) {
    AsymMatrices[static_cast<std::size_t>(k)].Allocate(1);
    AsymMatrices[static_cast<std::size_t>(k)].FullRows()[0][0] = {value++, 0.5};
  }
  std::string error;
  SaveAsymptoticInfo(file, ProjectTailCache, 2, 1, 1, 0, 0, error);
  ASSERT_EQ(error, "");
  const std::string bytes = ReadBytes(file);
  // Three header records, 4 each for main M1 and M2, 2 for the left pair, 2 for the right pair and
  // 4 for M3: 19 records, 304 bytes.
  ASSERT_EQ(bytes.size(), 16u * (3 + 4 + 4 + 2 + 2 + 4));
  EXPECT_EQ(bytes.substr(0, 48), Records({{2, 1}, {1, 1}, {0, 0}}));
  // Record 3 + N i + j of main M1; the left standard's M1 follows both main matrices.
  EXPECT_EQ(bytes.substr(16 * 4, 16), Records({{2, -3}}));
  // Record 11 is 3 + 4 + 4. Its value is 13 because M3 took 9 to 12 in memory, though the file
  // stores M3 last.
  EXPECT_EQ(bytes.substr(16 * 11, 16), Records({{13, 0.5}}));

  // The right matrices are left out, since the load does not bring them back.
  std::vector<Complesso> before;
  for (int k : {AsymMainM1, AsymMainM2, AsymMainM3, AsymLeftM1, AsymLeftM2})
    for (int i = 0; i < AsymMatrices[static_cast<std::size_t>(k)].Order(); ++i)
      for (int j = 0; j < AsymMatrices[static_cast<std::size_t>(k)].Order(); ++j)
        before.push_back(AsymMatrices[static_cast<std::size_t>(k)].At(i, j));
  for (AsymptoticMatrix& m : AsymMatrices)
    m.Release();
  ProjectTailCache.AsymptoticAvailable = false;

  std::vector<AsymIndicatorState> states;
  SolverHooks.ShowAsymptoticState = [&](AsymIndicatorState s, const std::string&) { states.push_back(s); };
  LoadAsymptoticInfo(file, ProjectTailCache, 2, 1, 1, 0, 0, error);
  ASSERT_EQ(error, "");
  EXPECT_TRUE(AsymptoticAvailable);
  EXPECT_EQ(states,
            (std::vector<AsymIndicatorState>{AsymIndicatorState::Loading, AsymIndicatorState::Available}));
  EXPECT_FALSE(AsymMatrices[AsymRightM1].Allocated()) << "a side without ports gets nothing";
  std::vector<Complesso> after;
  for (int k : {AsymMainM1, AsymMainM2, AsymMainM3, AsymLeftM1, AsymLeftM2})
    for (int i = 0; i < AsymMatrices[static_cast<std::size_t>(k)].Order(); ++i)
      for (int j = 0; j < AsymMatrices[static_cast<std::size_t>(k)].Order(); ++j)
        after.push_back(AsymMatrices[static_cast<std::size_t>(k)].At(i, j));
  EXPECT_EQ(after, before);

  // Loading again while the information is there drops it.
  LoadAsymptoticInfo(file, ProjectTailCache, 2, 1, 1, 0, 0, error);
  EXPECT_EQ(error, "Internal error: memory from previous computation not deallocated");
  EXPECT_FALSE(AsymptoticAvailable);

  // Without information a save removes the stale file; with KeepAsymptoticInfo clear nothing
  // is touched.
  EditSolverOptions([&](TSolverOptions& so) { so.KeepAsymptoticInfo = false; });
  // The refused load above left no information, so both saves from here on have nothing to write
  // and differ only in the option.
  SaveAsymptoticInfo(file, ProjectTailCache, 2, 1, 1, 0, 0, error);
  EXPECT_TRUE(fs::exists(file));
  EditSolverOptions([&](TSolverOptions& so) { so.KeepAsymptoticInfo = true; });
  SaveAsymptoticInfo(file, ProjectTailCache, 2, 1, 1, 0, 0, error);
  EXPECT_FALSE(fs::exists(file));
}

// Tails as the fills leave them (M1, M2 upper triangles over +0 zeros; M3 whole): the file has
// the same bytes whether they are saved full, after packing, or after a load into packed storage.
// A file whose lower triangles are not zero (not this program's fills) loads full and saves back
// unchanged.
TEST_F(SideFilesTest, PackedTailsSaveAndReloadTheSameBytes) {
  const std::string file = Path("p.~mp");
  EditSolverOptions([&](TSolverOptions& so) { so.KeepAsymptoticInfo = true; });
  ActiveBrickPresent = true;
  ProjectTailCache.AsymptoticAvailable = true;
  SideHasPorts = {true, false, false, false};
  // A destructor restores the switch even when a failed ASSERT leaves the test early.
  struct Restore {
    bool pack = ProjectTailCache.PackAsymptoticMatrices;
    ~Restore() { ProjectTailCache.PackAsymptoticMatrices = pack; }
  } restore;
  ProjectTailCache.PackAsymptoticMatrices = true;
  const auto at = [](int k) -> AsymptoticMatrix& { return AsymMatrices[static_cast<std::size_t>(k)]; };
  const auto fill = [&](bool lowerToo) {
    double value = 1.0;
    for (int k : {AsymMainM1, AsymMainM2, AsymMainM3, AsymLeftM1, AsymLeftM2}) {
      const int n = k == AsymLeftM1 || k == AsymLeftM2 ? 2 : 3;
      at(k).Allocate(n);
      for (int i = 0; i < n; ++i)
        for (int j = lowerToo || k == AsymMainM3 ? 0 : i; j < n; ++j)
          at(k).FullRows()[i][j] = {value++, -0.25 * value};
    }
  };
  const auto save = [&] {
    std::string error;
    SaveAsymptoticInfo(file, ProjectTailCache, 3, 2, 0, 0, 0, error);
    EXPECT_EQ(error, "");
    return ReadBytes(file);
  };
  // Releases and clears the flag first, as the load would otherwise refuse. What the matrices hold
  // afterwards comes from the file alone.
  const auto reload = [&] {
    for (AsymptoticMatrix& m : AsymMatrices)
      m.Release();
    ProjectTailCache.AsymptoticAvailable = false;
    std::string error;
    LoadAsymptoticInfo(file, ProjectTailCache, 3, 2, 0, 0, 0, error);
    EXPECT_EQ(error, "");
  };

  fill(false);
  const std::string full = save();
  // The left matrices have order 2, so the file holds 38 records, with both triangles stored in
  // full.
  ASSERT_EQ(full.size(), 16u * (3 + 9 + 9 + 4 + 4 + 9));
  for (int k : {AsymMainM1, AsymMainM2, AsymLeftM1, AsymLeftM2})
    ASSERT_TRUE(at(k).Pack());
  EXPECT_EQ(save(), full);
  reload();
  // The load packs by itself when the switch is on and the lower triangles are zero; nothing here
  // calls Pack after the reload.
  for (int k : {AsymMainM1, AsymMainM2, AsymLeftM1, AsymLeftM2})
    EXPECT_TRUE(at(k).Packed()) << k;
  EXPECT_FALSE(at(AsymMainM3).Packed());
  EXPECT_EQ(save(), full);

  fill(true);
  const std::string mixed = save();
  reload();
  EXPECT_FALSE(at(AsymMainM1).Packed());
  EXPECT_EQ(save(), mixed);

  // Without packing the load keeps the full form and the same bytes.
  ProjectTailCache.PackAsymptoticMatrices = false;
  // The file still holds the mixed matrices from the step before. With those the full form would
  // prove nothing, since they stay unpacked even with the switch on.
  WriteBytes(file, full);
  reload();
  EXPECT_FALSE(at(AsymMainM1).Packed());
  EXPECT_EQ(save(), full);
}

TEST_F(SideFilesTest, AsymptoticFileMismatchOrShortFileLeavesNothing) {
  const std::string file = Path("p.~mp");
  SideHasPorts = {true, false, false, false};
  const std::string linked =
      "File " + file + ": data are not correctly linked to the KVX file; unmatched mesh";
  struct Case {
    std::string bytes;
    std::string error;
  };
  // Ten records are what N = 2 and a left standard of 1 need without active bricks: 4 + 4 for the
  // main matrices, 1 + 1 for the left ones, and no M3.
  const std::string body =
      Records({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}});
  const std::vector<Case> cases = {
      {Records({{2, 2}, {1, 0}, {0, 0}}) + body, "File " + file + ": invalid version"},
      {Records({{2, 1}, {2, 0}, {0, 0}}) + body, linked},
      {Records({{2, 1}, {1, 0}, {0, 1}}) + body, linked},
      {Records({{2, 1}, {1, 0}, {0, 0}}) + body.substr(0, 16 * 9), "Unable to open " + file},
      {Records({{2, 1}, {1, 0}, {0, 0}}) + body, ""}};
  for (const Case& c : cases) {
    WriteBytes(file, c.bytes);
    std::string error;
    LoadAsymptoticInfo(file, ProjectTailCache, 2, 1, 0, 0, 0, error);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(AsymptoticAvailable, c.error.empty());
    EXPECT_EQ(AsymMatrices[AsymMainM1].Allocated(), c.error.empty());
    if (c.error.empty()) {
      // The last record of the body, so the load took all ten in file order.
      EXPECT_EQ(AsymMatrices[AsymLeftM2].At(0, 0), (Complesso{10, 0}));
    }
    ProjectTailCache.AsymptoticAvailable = false;
    for (AsymptoticMatrix& m : AsymMatrices)
      m.Release();
  }
}

} // namespace
} // namespace quelmar
