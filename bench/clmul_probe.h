// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The processor's carry-less multiplication rate, which bounds any folding
// CRC: a fold spends two 64x64 multiplications per 16 bytes, so the bound is
// 8 bytes per multiplication.
//
//   probe/clmul_throughput  independent PCLMULQDQs (twelve chains): counters
//                           mul_per_s, fold_bound (bytes/s), mul_per_tsc_tick;
//   probe/clmul_latency     one chain of dependent PCLMULQDQs: mul_per_s,
//                           tsc_ticks_per_mul;
//   probe/core_clock        a chain of dependent 64-bit ADDs, one per core
//                           cycle on every x86-64: cycles_per_s, the
//                           calibration that turns the rates into
//                           multiplications per cycle and latency in cycles.
// Rates are per second of the benchmark's CPU time, like bytes_per_second.
#ifndef ZEL_BENCH_CLMUL_PROBE_H
#define ZEL_BENCH_CLMUL_PROBE_H

namespace bench {

void register_clmul_probe();

// Time-stamp counter rate, rdtsc against CLOCK_MONOTONIC_RAW over five 20 ms
// windows (median), in the benchmark context as tsc_hz and tsc_method.
void add_tsc_context();

} // namespace bench

#endif
