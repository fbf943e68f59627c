// link: polvenir polvenir_core
// Cost of one access key with its check digit through the export, as a host
// calls it, beside the bare check digit of the same 43 digits.
#include <benchmark/benchmark.h>

#include "polvenir.h"
#include "signing/check_digit.h"

static void BM_GeraChaveV104WithCheckDigit(benchmark::State& state) {
  const char* out = nullptr;
  for (auto _ : state) {
    fncGeraChave_v104("35", "2612", "11222333000181", "57", "001", "000000123", "1", "12345678", 1, &out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_GeraChaveV104WithCheckDigit);

static void BM_BareCheckDigit(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(polvenir::CheckDigit("3526121122233300018157001000000123112345678"));
}
BENCHMARK(BM_BareCheckDigit);
