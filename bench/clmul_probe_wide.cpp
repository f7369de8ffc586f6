// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The rate of VPCLMULQDQ on ymm, which bounds the 256-bit fold of the v3
// target: one instruction makes two 64x64 multiplications, one per 128-bit
// half, so a fold spends one instruction per 16 bytes.
//
//   probe/vpclmul256_throughput  independent VPCLMULQDQs on ymm (twelve
//                                chains): ins_per_s, fold_bound (bytes/s),
//                                ins_per_tsc_tick;
//   probe/vpclmul256_latency     one chain of dependent ones: ins_per_s,
//                                tsc_ticks_per_ins.
// Skipped on a processor without VPCLMULQDQ.
#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <x86intrin.h>

#include <cstdint>

namespace {

constexpr int chains = 12;
constexpr int rounds = 64;

bool has_vpclmulqdq()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq");
}

[[gnu::target("avx2,vpclmulqdq")]] void vpclmul256_throughput(benchmark::State &state)
{
    if (!has_vpclmulqdq()) {
        state.SkipWithError("no VPCLMULQDQ on this processor");
        return;
    }
    const __m256i k = _mm256_set_epi64x(0x1DB710641, 0x154442BD4, 0x1DB710641, 0x154442BD4);
    __m256i v[chains];
#pragma GCC unroll 12
    for (int c = 0; c < chains; c++)
        v[c] = _mm256_set_epi64x(c + 3, 0x9E3779B97F4A7C15 * (c + 5), c + 1, 0x9E3779B97F4A7C15 * (c + 1));
    const uint64_t start = __rdtsc();
    for (auto _ : state) {
        for (int r = 0; r < rounds; r++) {
#pragma GCC unroll 12
            for (int c = 0; c < chains; c++)
                v[c] = _mm256_clmulepi64_epi128(v[c], k, 0x00);
        }
    }
    const uint64_t ticks = __rdtsc() - start;
#pragma GCC unroll 12
    for (int c = 0; c < chains; c++)
        benchmark::DoNotOptimize(v[c]);
    const double ins = static_cast<double>(state.iterations()) * rounds * chains;
    state.counters["ins_per_s"] = benchmark::Counter(ins, benchmark::Counter::kIsRate);
    state.counters["fold_bound"] = benchmark::Counter(16 * ins, benchmark::Counter::kIsRate);
    state.counters["ins_per_tsc_tick"] = ins / static_cast<double>(ticks);
}

[[gnu::target("avx2,vpclmulqdq")]] void vpclmul256_latency(benchmark::State &state)
{
    if (!has_vpclmulqdq()) {
        state.SkipWithError("no VPCLMULQDQ on this processor");
        return;
    }
    const __m256i k = _mm256_set_epi64x(0x1DB710641, 0x154442BD4, 0x1DB710641, 0x154442BD4);
    __m256i v = _mm256_set_epi64x(3, 0x9E3779B97F4A7C15, 1, 0x9E3779B97F4A7C15);
    const uint64_t start = __rdtsc();
    for (auto _ : state) {
#pragma GCC unroll 64
        for (int r = 0; r < rounds; r++)
            v = _mm256_clmulepi64_epi128(v, k, 0x00);
    }
    const uint64_t ticks = __rdtsc() - start;
    benchmark::DoNotOptimize(v);
    const double ins = static_cast<double>(state.iterations()) * rounds;
    state.counters["ins_per_s"] = benchmark::Counter(ins, benchmark::Counter::kIsRate);
    state.counters["tsc_ticks_per_ins"] = static_cast<double>(ticks) / ins;
}

} // namespace

BENCHMARK(vpclmul256_throughput)->Name("probe/vpclmul256_throughput");
BENCHMARK(vpclmul256_latency)->Name("probe/vpclmul256_latency");
