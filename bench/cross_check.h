// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Before any timing: every timed CRC related to zeley8's on sample messages
// (lengths 1..300 and longer ones up to 1 MiB, three initial values).
// Prints the first mismatch of a relation and returns false if any fails.
#ifndef ZEL_BENCH_CROSS_CHECK_H
#define ZEL_BENCH_CROSS_CHECK_H

#include "implementations.h"

namespace bench {

bool cross_check(const CallerRecords &records);

} // namespace bench

#endif
