// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// --bench: the throughput of each engine of the library on this processor.
#ifndef ZELCRC_BENCH_MODE_H
#define ZELCRC_BENCH_MODE_H

#include "errors.h"

namespace zelcrc {

// The time --bench takes in all, by default and at least and at most
// (--bench-time).
inline constexpr double default_bench_seconds = 4;
inline constexpr double min_bench_seconds = 0.1;
inline constexpr double max_bench_seconds = 3600;

// Times each engine at a few message sizes, in about `seconds` in all, and
// prints a table of rates and the ratio of folding to bitwise.  An engine
// needing carry-less multiplication is reported as not run on a processor
// without it.
ExitCode run_bench(double seconds);

} // namespace zelcrc

#endif
