// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Stand-in for libzelcore that reports no processor feature at all, so that
// zelcrc, started with this library first on its search path, meets the
// library as on a processor without carry-less multiplication.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t ownGetFeature(uint64_t)
{
    return 0;
}
