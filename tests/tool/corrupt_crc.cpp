// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Preloaded into zelcrc by the tests: zelsCRC_8u gives the library's CRC
// with bit 0 flipped, so --list and --check have wrong values to report.
#include <dlfcn.h>

#include "zeley8.h"

extern "C" zelResult zelsCRC_8u(const uint8_t *src, int32_t len, uint64_t poly, const CrcOptPoly *optPoly,
                                uint32_t init, uint32_t *crc)
{
    using Function = decltype(&zelsCRC_8u);
    static const Function library = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "zelsCRC_8u"));
    const zelResult status = library(src, len, poly, optPoly, init, crc);
    if (status >= 0)
        *crc ^= 1;
    return status;
}
