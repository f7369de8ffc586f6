// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The rate of VPCLMULQDQ, which bounds the wide folds: on ymm (the 256-bit
// fold of v3) one instruction makes two 64x64 multiplications, one per
// 128-bit lane; on zmm (the 512-bit fold of v4) four.  At the 8 bytes per
// multiplication of clmul_probe.h, the fold bound is 16 bytes per ymm
// instruction and 32 per zmm instruction.
//
//   probe/vpclmul256_throughput, probe/vpclmul512_throughput
//       independent instructions (twelve chains): ins_per_s, mul_per_s,
//       fold_bound (bytes/s), ins_per_tsc_tick;
//   probe/vpclmul256_latency, probe/vpclmul512_latency
//       one chain of dependent ones: ins_per_s, tsc_ticks_per_ins.
// Skipped on a processor without VPCLMULQDQ on that width (AVX2 for ymm,
// AVX-512F for zmm).
#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <x86intrin.h>

#include <cstdint>

namespace {

constexpr int chains = 12;
constexpr int rounds = 64;
constexpr double bytes_per_mul = 8;

bool has_vpclmul256()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq");
}

bool has_vpclmul512()
{
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
}

// The counters of `ins` instructions of `lanes` multiplications each, timed
// over `ticks` TSC ticks.
void count_throughput(benchmark::State &state, double ins, uint64_t ticks, int lanes)
{
    state.counters["ins_per_s"] = benchmark::Counter(ins, benchmark::Counter::kIsRate);
    state.counters["mul_per_s"] = benchmark::Counter(lanes * ins, benchmark::Counter::kIsRate);
    state.counters["fold_bound"] = benchmark::Counter(bytes_per_mul * lanes * ins, benchmark::Counter::kIsRate);
    state.counters["ins_per_tsc_tick"] = ins / static_cast<double>(ticks);
}

void count_latency(benchmark::State &state, double ins, uint64_t ticks)
{
    state.counters["ins_per_s"] = benchmark::Counter(ins, benchmark::Counter::kIsRate);
    state.counters["tsc_ticks_per_ins"] = static_cast<double>(ticks) / ins;
}

[[gnu::target("avx2,vpclmulqdq")]] void vpclmul256_throughput(benchmark::State &state)
{
    if (!has_vpclmul256()) {
        state.SkipWithError("no VPCLMULQDQ on ymm on this processor");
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
    count_throughput(state, static_cast<double>(state.iterations()) * rounds * chains, ticks, 2);
}

[[gnu::target("avx2,vpclmulqdq")]] void vpclmul256_latency(benchmark::State &state)
{
    if (!has_vpclmul256()) {
        state.SkipWithError("no VPCLMULQDQ on ymm on this processor");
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
    count_latency(state, static_cast<double>(state.iterations()) * rounds, ticks);
}

[[gnu::target("avx512f,vpclmulqdq")]] void vpclmul512_throughput(benchmark::State &state)
{
    if (!has_vpclmul512()) {
        state.SkipWithError("no VPCLMULQDQ on zmm on this processor");
        return;
    }
    const __m512i k = _mm512_set4_epi64(0x1DB710641, 0x154442BD4, 0x1DB710641, 0x154442BD4);
    __m512i v[chains];
#pragma GCC unroll 12
    for (int c = 0; c < chains; c++)
        v[c] = _mm512_set_epi64(c + 7, 0x9E3779B97F4A7C15 * (c + 9), c + 5, 0x9E3779B97F4A7C15 * (c + 7), c + 3,
                                0x9E3779B97F4A7C15 * (c + 5), c + 1, 0x9E3779B97F4A7C15 * (c + 1));
    const uint64_t start = __rdtsc();
    for (auto _ : state) {
        for (int r = 0; r < rounds; r++) {
#pragma GCC unroll 12
            for (int c = 0; c < chains; c++)
                v[c] = _mm512_clmulepi64_epi128(v[c], k, 0x00);
        }
    }
    const uint64_t ticks = __rdtsc() - start;
#pragma GCC unroll 12
    for (int c = 0; c < chains; c++)
        benchmark::DoNotOptimize(v[c]);
    count_throughput(state, static_cast<double>(state.iterations()) * rounds * chains, ticks, 4);
}

[[gnu::target("avx512f,vpclmulqdq")]] void vpclmul512_latency(benchmark::State &state)
{
    if (!has_vpclmul512()) {
        state.SkipWithError("no VPCLMULQDQ on zmm on this processor");
        return;
    }
    const __m512i k = _mm512_set4_epi64(0x1DB710641, 0x154442BD4, 0x1DB710641, 0x154442BD4);
    __m512i v = _mm512_set4_epi64(3, 0x9E3779B97F4A7C15, 1, 0x9E3779B97F4A7C15);
    const uint64_t start = __rdtsc();
    for (auto _ : state) {
#pragma GCC unroll 64
        for (int r = 0; r < rounds; r++)
            v = _mm512_clmulepi64_epi128(v, k, 0x00);
    }
    const uint64_t ticks = __rdtsc() - start;
    benchmark::DoNotOptimize(v);
    count_latency(state, static_cast<double>(state.iterations()) * rounds, ticks);
}

} // namespace

BENCHMARK(vpclmul256_throughput)->Name("probe/vpclmul256_throughput");
BENCHMARK(vpclmul256_latency)->Name("probe/vpclmul256_latency");
BENCHMARK(vpclmul512_throughput)->Name("probe/vpclmul512_throughput");
BENCHMARK(vpclmul512_latency)->Name("probe/vpclmul512_latency");
