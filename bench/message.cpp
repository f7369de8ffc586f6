// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "message.h"

namespace bench {
namespace {

alignas(64) uint8_t bytes[max_message + 64];

bool fill()
{
    // Must stay non-zero: the xorshift steps below map zero to zero, which would fill the array
    // with zeros.
    uint64_t state = 0x9E3779B97F4A7C15;
    for (uint8_t &b : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        b = static_cast<uint8_t>(state >> 24);
    }
    return true;
}

} // namespace

const uint8_t *message()
{
    // The static initialiser runs fill() once, on the first call, even with concurrent callers.
    static const bool filled = fill();
    (void)filled;
    return bytes;
}

} // namespace bench
