// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The bitwise engine at the longest lengths a caller can pass, INT32_MAX - 1
// and INT32_MAX, built with clang's UndefinedBehaviorSanitizer: the loop's
// index arithmetic must not overflow on the last pass.  The message is a
// zero mapping with random bytes at its end, so the expected CRC is the
// initial value carried over the zeros, then the tail.
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "crc_general/engines.h"
#include "reference.h"

int main()
{
    const size_t tail = 61, size = INT32_MAX;
    void *m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    auto *data = static_cast<uint8_t *>(m);
    std::mt19937_64 rng(31);
    const uint64_t poly = 0x1F4ACFB13;  // degree 32, outside the built-in table
    const uint32_t init = 0x89ABCDEF;
    int failures = 0;
    for (int32_t len : {INT32_MAX - 1, INT32_MAX}) {
        uint8_t *end = data + len - tail;
        for (size_t i = 0; i < tail; i++)
            end[i] = static_cast<uint8_t>(rng());
        const uint64_t carried = ref::mul_mod(init, ref::x_pow_mod(8 * (uint64_t(len) - tail), poly), poly);
        const uint32_t want = ref::crc(end, tail, poly, static_cast<uint32_t>(carried));
        uint32_t got = 0;
        zel::ownCrcBitwise(data, len, poly, init, &got);
        if (got != want) {
            std::printf("length %d: CRC 0x%08x, expected 0x%08x\n", len, got, want);
            failures++;
        }
        std::memset(end, 0, tail);
    }
    munmap(m, size);
    if (failures == 0)
        std::puts("bitwise engine exact at INT32_MAX - 1 and INT32_MAX bytes");
    return failures == 0 ? 0 : 1;
}
