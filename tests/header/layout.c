/* SPDX-License-Identifier: BSD-3-Clause */
/* SPDX-FileCopyrightText: the zeley8 authors */
/* The public header in the oldest language versions a consumer may use (C89,
 * C99, C++98, C++03: this file is also compiled as C++), included while
 * #pragma pack(1) is in force: the records keep the library's layout, so the
 * version record read here through the consumer's view of the struct is the
 * one the library wrote. */
#pragma pack(1)
#include "zeley8.h"

#pragma pack()

#include <stdio.h>
#include <string.h>

/* The record's layout as a consumer with natural packing sees it. */
struct natural_version {
    int32_t major, minor, update, revision;
    char cpuCode[4];
    const char *name, *version, *buildDate;
};

/* x^32 + 0x04C11DB7 without a long long constant, which C89 and C++98 lack. */
#define CRC32_POLY (((uint64_t)1 << 32) | 0x04C11DB7u)

static int fails(const char *what)
{
    printf("public header under pack(1): %s wrong\n", what);
    return 1;
}

int main(void)
{
    const zelLibVersion *v = zeleGetLibVersion();
    const struct natural_version *n = (const struct natural_version *)(const void *)v;
    const uint8_t digits[9] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    uint32_t crc = 0;
    CrcOptPoly rec;

    if (sizeof(zelLibVersion) != sizeof(struct natural_version))
        return fails("zelLibVersion size");
    if (v->major != 2022 || v->revision != 320770992 || n->revision != v->revision)
        return fails("version numbers");
    /* The processor target this program was built against, as test_version
     * checks it in full: its code, zero-padded, and its name. */
    if (strncmp(v->cpuCode, ZEL_TEST_TARGET_CODE, 4) != 0)
        return fails("cpuCode");
    if (v->name != n->name || strcmp(v->name, ZEL_TEST_TARGET_NAME) != 0)
        return fails("name");
    if (v->version != n->version || strcmp(v->version, "2022.0.0 (r0x131e93b0)") != 0)
        return fails("version");
    if (v->buildDate != n->buildDate || strlen(v->buildDate) != 11)
        return fails("buildDate");

    if (sizeof rec != 92)
        return fails("CrcOptPoly size");
    if (zelsGenCRCOptPoly_8u(CRC32_POLY, &rec) != zelOk || rec.poly != CRC32_POLY)
        return fails("generator");
    if (zelsCRC_8u(digits, 9, CRC32_POLY, &rec, 0xFFFFFFFFu, &crc) != zelOk || crc != 0x0376E6E7u)
        return fails("general CRC");
    if (zelsCRC24a_8u(digits, 9, &crc) != zelOk || crc != 0xCDE703u)
        return fails("CRC24A");
    return 0;
}
