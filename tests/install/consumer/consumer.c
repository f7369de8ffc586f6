/* SPDX-License-Identifier: BSD-3-Clause */
/* SPDX-FileCopyrightText: the zeley8 authors */
/* Prints the CRC-32/MPEG-2 check value through zeley8.h from C, and the
 * processor target of the library the loader chose; exits non-zero if the
 * value is wrong. */
#include <stdio.h>
#include <string.h>

#include <zeley8.h>

int main(void)
{
    static const uint8_t digits[] = "123456789";
    uint32_t crc = 0;
    if (zelsCRC_8u(digits, 9, 0x104C11DB7, NULL, 0xFFFFFFFF, &crc) != zelOk)
        return 2;
    const zelLibVersion *v = zeleGetLibVersion();
    printf("CRC-32/MPEG-2 %08x (%s) target %.*s\n", (unsigned)crc, v->version,
           (int)strnlen(v->cpuCode, sizeof v->cpuCode), v->cpuCode);
    return crc == 0x0376E6E7 ? 0 : 1;
}
