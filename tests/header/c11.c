/* SPDX-License-Identifier: BSD-3-Clause */
/* SPDX-FileCopyrightText: the zeley8 authors */
/* The public header compiles as plain C and its records have their layout. */
#include <stddef.h>

#include "zeley8.h"

_Static_assert(sizeof(zelResult) == 4, "zelResult is 32 bits");
_Static_assert(zelErrPolyDegree == -228 && zelWarnBitwiseFallback == 53, "status values");

int main(void)
{
    uint32_t crc = 0;
    const uint8_t msg[9] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    CrcOptPoly rec;
    if (zelsGenCRCOptPoly_8u(0x104C11DB7ull, &rec) != zelOk)
        return 1;
    if (zelsCRC_8u(msg, 9, 0x104C11DB7ull, &rec, 0xFFFFFFFFu, &crc) != zelOk)
        return 2;
    return crc == 0x0376E6E7u ? 0 : 3;
}
