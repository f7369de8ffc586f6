// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Registration of the timed CRCs.  Names are MODE/IMPLEMENTATION/SIZE:
// MODE "single" times independent calls on the same message, "chained"
// calls that each wait for the previous result, which enters as the initial
// value or, for functions without one, as a one-byte shift of the message
// address.  "single-dirty" and "chained-dirty" are the same with the upper
// vector state dirtied before each timed batch (zeley8's folding CRCs and
// the ISA-L and table peers, where the processor has AVX).
#ifndef ZEL_BENCH_CRC_BENCHMARKS_H
#define ZEL_BENCH_CRC_BENCHMARKS_H

#include <cstdint>

#include "implementations.h"

namespace bench {

inline constexpr int64_t message_sizes[] = {1,   2,   3,   4,   8,    15,   16,    17,    31,    32,     64,
                                            128, 255, 256, 384, 768, 1056, 4096, 16384, 65536, 1 << 20};

void register_crc_benchmarks(const CallerRecords &records);

} // namespace bench

#endif
