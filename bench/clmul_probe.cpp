// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "clmul_probe.h"

#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <x86intrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <time.h>

namespace bench {
namespace {

constexpr int chains = 12;
constexpr int rounds = 64;
constexpr int adds_per_iteration = 1000;

__m128i multiplier()
{
    return _mm_set_epi64x(0x1DB710641, 0x154442BD4);
}

void clmul_throughput(benchmark::State &state)
{
    const __m128i k = multiplier();
    __m128i v[chains];
#pragma GCC unroll 12
    for (int c = 0; c < chains; c++)
        v[c] = _mm_set_epi64x(c + 1, 0x9E3779B97F4A7C15 * (c + 1));
    const uint64_t start = __rdtsc();
    for (auto _ : state) {
        for (int r = 0; r < rounds; r++) {
#pragma GCC unroll 12
            for (int c = 0; c < chains; c++)
                v[c] = _mm_clmulepi64_si128(v[c], k, 0x00);
        }
    }
    const uint64_t ticks = __rdtsc() - start;
#pragma GCC unroll 12
    for (int c = 0; c < chains; c++)
        benchmark::DoNotOptimize(v[c]);
    const double muls = static_cast<double>(state.iterations()) * rounds * chains;
    state.counters["mul_per_s"] = benchmark::Counter(muls, benchmark::Counter::kIsRate);
    state.counters["fold_bound"] = benchmark::Counter(8 * muls, benchmark::Counter::kIsRate);
    state.counters["mul_per_tsc_tick"] = muls / static_cast<double>(ticks);
}

void clmul_latency(benchmark::State &state)
{
    const __m128i k = multiplier();
    __m128i v = _mm_set_epi64x(1, 0x9E3779B97F4A7C15);
    const uint64_t start = __rdtsc();
    for (auto _ : state) {
#pragma GCC unroll 64
        for (int r = 0; r < rounds; r++)
            v = _mm_clmulepi64_si128(v, k, 0x00);
    }
    const uint64_t ticks = __rdtsc() - start;
    benchmark::DoNotOptimize(v);
    const double muls = static_cast<double>(state.iterations()) * rounds;
    state.counters["mul_per_s"] = benchmark::Counter(muls, benchmark::Counter::kIsRate);
    state.counters["tsc_ticks_per_mul"] = static_cast<double>(ticks) / muls;
}

void core_clock(benchmark::State &state)
{
    uint64_t x = 0;
    for (auto _ : state)
        asm volatile(".rept 1000\n\taddq $1, %0\n\t.endr" : "+r"(x));
    benchmark::DoNotOptimize(x);
    state.counters["cycles_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * adds_per_iteration, benchmark::Counter::kIsRate);
}

double seconds(const timespec &t)
{
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// TSC ticks per second over one window of about 20 ms.
double tsc_rate_once()
{
    timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC_RAW, &t0);
    const uint64_t c0 = __rdtsc();
    do
        clock_gettime(CLOCK_MONOTONIC_RAW, &t1);
    while (seconds(t1) - seconds(t0) < 0.02);
    const uint64_t c1 = __rdtsc();
    return static_cast<double>(c1 - c0) / (seconds(t1) - seconds(t0));
}

} // namespace

void register_clmul_probe()
{
    benchmark::RegisterBenchmark("probe/clmul_throughput", clmul_throughput);
    benchmark::RegisterBenchmark("probe/clmul_latency", clmul_latency);
    benchmark::RegisterBenchmark("probe/core_clock", core_clock);
}

void add_tsc_context()
{
    std::array<double, 5> rates;
    for (double &rate : rates)
        rate = tsc_rate_once();
    std::sort(rates.begin(), rates.end());
    benchmark::AddCustomContext("tsc_hz", std::to_string(rates[rates.size() / 2]));
    benchmark::AddCustomContext("tsc_method", "rdtsc against CLOCK_MONOTONIC_RAW, median of five 20 ms windows");
}

} // namespace bench
