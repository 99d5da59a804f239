// The blocked complex symmetric Cholesky against LAPACK's Hermitian zpotrf on matrices of the
// same order (same flop count, n^3/6 complex multiply-adds), and against the reference column
// loop at n = 1000. zpotrf factors a different (Hermitian) matrix; only the times compare.
#include "cholesky_bench_common.h"
#include "numerics/cholesky_blocked.h"

using quelmar::bench::BM_LapackZpotrf;
using quelmar::bench::BM_Ours;

BENCHMARK(BM_Ours<quelmar::CholeskyFactorizeBlocked>)
    ->Name("BM_CholeskyFactorizeBlocked")
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LapackZpotrf)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours<quelmar::CholeskyFactorize>)
    ->Name("BM_CholeskyFactorizeReference")
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Smoke sizes: every routine runs once briefly (two outer blocks of the blocked factorisation).
BENCHMARK(BM_Ours<quelmar::CholeskyFactorizeBlocked>)
    ->Name("BM_CholeskyFactorizeBlockedSmoke")
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LapackZpotrf)
    ->Name("BM_LapackZpotrfSmoke")
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Ours<quelmar::CholeskyFactorize>)
    ->Name("BM_CholeskyFactorizeReferenceSmoke")
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
