#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <gtest/gtest.h>

#include "complex_test_matrix.h"
#include "env_guard.h"
#include "numerics/blas_threads.h"
#include "numerics/cholesky_blocked.h"
#include "numerics/cholesky_single.h"
#include "numerics/gauss_blocked.h"
#include "numerics/ldlt_blocked.h"

namespace quelmar {
namespace {

using testing::TestMatrix;

// Restores the process-wide limit the test changes.
struct LimitGuard {
  int saved = BlasThreadLimit();
  ~LimitGuard() {
    SetBlasThreadLimit(saved);
    ParkBlasThreads();
  }
};

// The smallest of the environment's counts, the affinity mask and the command line bounds the
// limit a run sets and the free cores it counts; counts that are not whole numbers from 1 up do
// not count.
TEST(BlasThreads, UserCeilingBoundsTheLimitAndTheFreeCores) {
  LimitGuard guard;
  struct Case {
    const char* omp;
    const char* openblas;
    int commandLine;
    int ceiling; // before the machine's cores bound it
  };
  const Case cases[] = {
      {nullptr, nullptr, 0, 1 << 16}, {"3", nullptr, 0, 3},
      {nullptr, "2", 0, 2},           {"4", "2", 3, 2},
      {"2,1", nullptr, 0, 2},         {"0", "x", 0, 1 << 16},
      {"", "5a", 0, 1 << 16},         {nullptr, nullptr, 1, 1},
  };
  test::EnvGuard env;
  env.Set("OMP_NUM_THREADS", nullptr);
  env.Set("OPENBLAS_NUM_THREADS", nullptr);
  SetCommandLineThreadLimit(0);
  const int affinity = ThreadCeiling(); // the machine's cores and the affinity mask alone
  for (const Case& c : cases) {
    env.Set("OMP_NUM_THREADS", c.omp);
    env.Set("OPENBLAS_NUM_THREADS", c.openblas);
    SetCommandLineThreadLimit(c.commandLine);
    const int expected = std::min(c.ceiling, affinity);
    EXPECT_EQ(ThreadCeiling(), expected) << (c.omp ? c.omp : "-") << " " << (c.openblas ? c.openblas : "-");
    SetBlasThreadLimit(1000);
    EXPECT_EQ(BlasThreadLimit(), expected);
    EXPECT_LE(FreeCores(), expected);
  }
  SetCommandLineThreadLimit(0);
}

// Threads of this program that keep cores busy (a run's workers, say) are not
// other work: the free cores a run looks at count only other processes' runnable threads, the
// median of a few looks, within 1 and the ceiling.
TEST(BlasThreads, FreeCoresCountOnlyOtherProcessesWork) {
  struct Case {
    std::vector<TRunnableSample> samples;
    int cores, ceiling, expected;
  };
  const Case cases[] = {
      {{{4, 4}, {4, 4}, {4, 4}}, 8, 8, 8},                  // only this program's threads run
      {{{7, 4}, {7, 4}, {7, 4}}, 8, 8, 5},                  // three of other programs
      {{{1, 1}, {9, 1}, {3, 1}, {2, 1}, {20, 1}}, 8, 8, 6}, // the median look: 2 others
      {{{12, 1}, {12, 1}, {12, 1}}, 8, 8, 1},               // a busier machine than cores: still one
      {{{1, 1}, {1, 1}, {1, 1}}, 8, 3, 3},                  // the user's ceiling
      {{{1, 1}, {-1, 0}, {1, 1}}, 8, 6, 6},                 // no look at the machine: the ceiling
      {{}, 8, 6, 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FreeCoresOf(c.samples, c.cores, c.ceiling), c.expected) << c.samples.size() << " looks";
}

// A thread of this program that spins is runnable and counted as its own, whatever else the
// machine runs.
TEST(BlasThreads, OwnRunnableThreadsSeeThisProgramsSpinningThreads) {
  std::atomic<bool> stop{false};
  std::atomic<int> started{0};
  std::vector<std::thread> spinners;
  for (int i = 0; i < 3; ++i)
    spinners.emplace_back([&stop, &started] {
      started.fetch_add(1);
      while (!stop.load(std::memory_order_relaxed)) {
      }
    });
  while (started.load() < 3)
    std::this_thread::yield();
  const int own = OwnRunnableThreads();
  stop = true;
  for (std::thread& t : spinners)
    t.join();
  EXPECT_GE(own, 4); // the three and this one
}

// A pass over a large matrix takes the run's limit, never more than the user's ceiling (which a
// command line may lower after the limit was set), and one thread when small or when the policy
// says one thread.
TEST(BlasThreads, BulkPassesStayWithinTheLimitAndTheCeiling) {
  LimitGuard guard;
  const TBlasThreadPolicy savedPolicy = BlasThreadPolicy;
  SetCommandLineThreadLimit(0);
  SetBlasThreadLimit(1000);
  const int limit = BlasThreadLimit();
  struct Case {
    std::size_t bytes;
    int commandLine;
    TBlasThreadPolicy policy;
    int expected;
  };
  const Case cases[] = {
      {kBulkPassBytes - 1, 0, TBlasThreadPolicy::Sized, 1},
      {kBulkPassBytes, 0, TBlasThreadPolicy::Sized, limit},
      {kBulkPassBytes, 2, TBlasThreadPolicy::Sized, std::min(2, limit)},
      {kBulkPassBytes, 0, TBlasThreadPolicy::OneThread, 1},
  };
  for (const Case& c : cases) {
    SetCommandLineThreadLimit(c.commandLine);
    BlasThreadPolicy = c.policy;
    EXPECT_EQ(BulkPassThreads(c.bytes), c.expected) << c.bytes << " bytes, command line " << c.commandLine;
  }
  BlasThreadPolicy = savedPolicy;
  SetCommandLineThreadLimit(0);
}

void FillSymmetric(PComplexMatrix a, int n) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const Complesso v = i == j ? Complesso{2.0 * n, 0.5 * n} : Complesso{u(gen), u(gen)};
      a[i][j] = v;
      a[j][i] = v;
    }
}

// The factor of an order large enough for threaded updates, computed under `limit` threads.
void Factor(TestMatrix& m, int n, int limit) {
  SetBlasThreadLimit(limit);
  FillSymmetric(m.M, n);
  std::uint8_t status = 9;
  CholeskyFactorizeBlocked(n, m.M, status);
  ASSERT_EQ(status, 0);
}

TEST(BlasThreads, ThreadedFactorsEqualOneThreadAcrossParkedPools) {
  LimitGuard guard;
  const test::UserThreadCountsCleared counts; // threads even where the user asked for one
  // The first 192-wide panels' updates lie above kBlasThreadedFlops, the later ones below.
  constexpr int n = 1000;
  ASSERT_GE(4.0 * (n - 192) * 192 * n, kBlasThreadedFlops);
  const int cores = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  TestMatrix one(n, n), threaded(n, n), again(n, n);
  Factor(one, n, 1);
  Factor(threaded, n, cores);
  ParkBlasThreads(); // the pool ends; the next threaded call starts it again
  Factor(again, n, cores);
  // The products run in panels fixed by the matrix: the factors are the same to the bit.
  for (int i = 0; i < n; ++i)
    for (const TestMatrix* m : {&threaded, &again})
      ASSERT_EQ(std::memcmp(m->M[i], one.M[i], sizeof(Complesso) * static_cast<std::size_t>(i + 1)), 0)
          << "row " << i;
}

// Every factorisation a run solves with, and its solve, gives the same bits on one thread as on
// every core: OpenBLAS groups a threaded product's sums otherwise, so the products run in panels
// of their own. The order is large enough for the updates to take threads.
TEST(BlasThreads, EveryFactorisationAndSolveHasTheSameBitsOnAnyNumberOfThreads) {
  LimitGuard guard;
  const test::UserThreadCountsCleared counts;
  const int cores = ThreadCeiling();
  if (cores < 2) GTEST_SKIP() << "needs two CPUs this process may run on, has " << cores;
  constexpr int n = 1000, rhs = 3;
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> real(static_cast<std::size_t>(n) * n), b(static_cast<std::size_t>(rhs) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      real[static_cast<std::size_t>(i) * n + j] = real[static_cast<std::size_t>(j) * n + i] =
          i == j ? (i % 3 == 0 ? -1.0 : 1.0) * n : u(gen);
  for (double& v : b)
    v = u(gen);
  // Each case: its factor and solution as bytes.
  using Bytes = std::vector<unsigned char>;
  const auto bytes = [](const void* p, std::size_t size) {
    const auto* c = static_cast<const unsigned char*>(p);
    return Bytes(c, c + size);
  };
  const auto ldlt = [&] {
    std::vector<double> a = real, w = b;
    std::uint8_t status = 9;
    LdltFactorizeBlocked(n, a.data(), n, status);
    LdltSolveRows(n, a.data(), n, rhs, w.data());
    Bytes out = bytes(a.data(), a.size() * sizeof(double)), x = bytes(w.data(), w.size() * sizeof(double));
    out.insert(out.end(), x.begin(), x.end());
    return out;
  };
  const auto realGauss = [&] {
    std::vector<double> a = real, w = b;
    std::vector<int> pivots;
    std::uint8_t status = 9;
    RealGaussFactorizeBlocked(n, a.data(), n, pivots, status);
    RealGaussSolveRows(n, a.data(), n, pivots, rhs, w.data());
    Bytes out = bytes(a.data(), a.size() * sizeof(double)), x = bytes(w.data(), w.size() * sizeof(double));
    out.insert(out.end(), x.begin(), x.end());
    return out;
  };
  const auto single = [&] {
    std::vector<ComplexSingle> a(static_cast<std::size_t>(n) * n), w(static_cast<std::size_t>(rhs) * n);
    for (std::size_t k = 0; k < a.size(); ++k)
      a[k] = ComplexSingle(static_cast<float>(real[k]), static_cast<float>(0.5 * real[k]));
    for (std::size_t k = 0; k < w.size(); ++k)
      w[k] = ComplexSingle(static_cast<float>(b[k]), 0.0f);
    EXPECT_TRUE(FactorSingleCholesky(n, a.data(), n));
    SolveSingleCholesky(n, a.data(), n, rhs, w.data());
    Bytes out = bytes(a.data(), a.size() * sizeof(ComplexSingle)),
          x = bytes(w.data(), w.size() * sizeof(ComplexSingle));
    out.insert(out.end(), x.begin(), x.end());
    return out;
  };
  const auto complexGauss = [&] {
    TestMatrix a(n, n), rows(rhs, n), x(rhs, n);
    FillSymmetric(a.M, n);
    for (int r = 0; r < rhs; ++r)
      for (int j = 0; j < n; ++j)
        rows.M[r][j] = Complesso{b[static_cast<std::size_t>(r) * n + j], 0.0};
    std::vector<int> pivots;
    std::uint8_t status = 9;
    GaussFactorizeBlocked(n, a.M, pivots, status);
    GaussSolveMany(n, a.M, pivots, rhs, rows.M, x.M, status);
    Bytes out;
    for (int i = 0; i < n; ++i) {
      const Bytes row = bytes(a.M[i], sizeof(Complesso) * static_cast<std::size_t>(n));
      out.insert(out.end(), row.begin(), row.end());
    }
    for (int r = 0; r < rhs; ++r) {
      const Bytes row = bytes(x.M[r], sizeof(Complesso) * static_cast<std::size_t>(n));
      out.insert(out.end(), row.begin(), row.end());
    }
    return out;
  };
  const struct {
    const char* name;
    std::function<Bytes()> run;
  } cases[] = {{"LDL^T", ldlt},
               {"real Gauss", realGauss},
               {"single Cholesky", single},
               {"complex Gauss", complexGauss}};
  for (const auto& c : cases) {
    SetBlasThreadLimit(1);
    const Bytes one = c.run();
    SetBlasThreadLimit(cores);
    EXPECT_TRUE(c.run() == one) << c.name;
  }
}

// The threads of this process (its entries under /proc/self/task).
int ProcessThreads() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// The command line's limit ends the pool OpenBLAS started for every core at once, and a threaded
// factorisation then starts no more threads than the limit allows (none under one thread):
// an idle worker beyond the limit would still spin on a core after each call. The user's thread
// counts are set aside: the test asks for the CPUs the process may run on, at least three.
TEST(BlasThreads, CommandLineLimitLeavesNoBlasWorkerBeyondIt) {
  LimitGuard guard;
  const test::UserThreadCountsCleared counts;
  const int cores = ThreadCeiling();
  if (cores < 3) GTEST_SKIP() << "needs three CPUs this process may run on, has " << cores;
  constexpr int n = 1000;
  TestMatrix m(n, n);
  SetCommandLineThreadLimit(0);
  Factor(m, n, cores); // the pool at its full size
  ParkBlasThreads();
  const int parked = ProcessThreads();
  for (int limit : {1, 2, cores - 1}) {
    SetCommandLineThreadLimit(limit);
    EXPECT_EQ(ProcessThreads(), parked) << "limit " << limit;
    Factor(m, n, cores); // the limit caps what the run asks for
    EXPECT_EQ(ProcessThreads(), parked + limit - 1) << "limit " << limit;
    SetCommandLineThreadLimit(0);
    ParkBlasThreads();
  }
}

} // namespace
} // namespace quelmar
