// The moment-method factorisation: our complex symmetric Cholesky (reference loop order) against
// LAPACK's Hermitian zpotrf on a matrix of the same order, as a flop-rate yardstick. zpotrf
// factors a different (Hermitian) matrix; only the times compare.
#include "cholesky_bench_common.h"

using quelmar::bench::BM_LapackZpotrf;
using quelmar::bench::BM_Ours;

BENCHMARK(BM_Ours<quelmar::CholeskyFactorize>)
    ->Name("BM_CholeskyFactorize")
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LapackZpotrf)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
// Smoke sizes: every routine runs once briefly.
BENCHMARK(BM_Ours<quelmar::CholeskyFactorize>)
    ->Name("BM_CholeskyFactorizeSmoke")
    ->Arg(64)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LapackZpotrf)->Name("BM_LapackZpotrfSmoke")->Arg(64)->Unit(benchmark::kMillisecond);
