// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The processor target this test program was built for (definitions from
// zel_test_program, rows of cmake/ZeleyTargets.cmake), and what its general
// entry asks of zelcore: y8 asks for carry-less multiplication; the wide
// targets ask first for VPCLMULQDQ with it (and AVX-512 for the 512-bit
// fold), and only when told no, for carry-less multiplication alone.
#ifndef ZEL_TEST_TARGET_H
#define ZEL_TEST_TARGET_H

#include <cstdint>

#include "zelcore_double.h"

namespace target {

inline constexpr char code[] = ZEL_TEST_TARGET_CODE;
inline constexpr char name[] = ZEL_TEST_TARGET_NAME;
inline constexpr bool wide = ZEL_TEST_TARGET_VECTOR_BITS > 128;

inline constexpr uint64_t clmul = 0x800;
inline constexpr uint64_t avx512f = 0x2000;
inline constexpr uint64_t wide_clmul = 0x1000 | clmul | (ZEL_TEST_TARGET_VECTOR_BITS >= 512 ? avx512f : 0);

// Whether the wide fold's query is answered yes when the double gives
// `answer` to every mask the processor can run.
inline bool wide_granted(int32_t answer)
{
    return answer != 0 && (zelcoreDoubleProcessorFeatures() & wide_clmul) == wide_clmul;
}

// Feature queries of one call that gets as far as asking, and the mask of
// the last.
inline int64_t queries(int32_t answer)
{
    return wide && !wide_granted(answer) ? 2 : 1;
}

inline uint64_t last_mask(int32_t answer)
{
    return wide && wide_granted(answer) ? wide_clmul : clmul;
}

} // namespace target

#endif
