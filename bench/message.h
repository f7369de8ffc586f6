// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The sample message: 1 MiB of fixed pseudo-random bytes, cache-line
// aligned, with room for the chained calls that start one byte later.
#ifndef ZEL_BENCH_MESSAGE_H
#define ZEL_BENCH_MESSAGE_H

#include <cstddef>
#include <cstdint>

namespace bench {

inline constexpr size_t max_message = size_t{1} << 20;

const uint8_t *message();

} // namespace bench

#endif
