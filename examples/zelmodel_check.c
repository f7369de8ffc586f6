/* SPDX-License-Identifier: BSD-3-Clause */
/* SPDX-FileCopyrightText: the zeley8 authors */
/*
 * The CRCs of the nine ASCII digits "123456789" for a few catalogue models,
 * through zelmodel.h: each model found by its name or alias, taken in the
 * library's bound form and run over the digits.  Prints one line per model,
 * NAME 0xVALUE with as many hex digits as the width needs; exits non-zero
 * if a call fails.
 */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "zelmodel.h"

static const char *const names[] = {"CRC-32", "CRC-32/ISCSI", "CRC-16/MODBUS", "CRC-64/XZ", "CRC-24/NR-A"};

/* The CRC of the digits under the catalogue model `name`, and its width. */
static zelResult check_value(const char *name, uint64_t *crc, int32_t *width)
{
    static const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    size_t index;
    const zelmModel *model;
    zelmParams params;
    zelResult status = zelmFindModel(name, strlen(name), &index);
    if (status == zelOk)
        status = zelmCatalogueModel(index, &model);
    if (status == zelOk)
        status = zelmCRC_8u(model, digits, sizeof digits, crc);
    if (status == zelOk)
        status = zelmParamsOf(model, &params);
    if (status == zelOk)
        *width = params.width;
    return status;
}

int main(void)
{
    for (size_t i = 0; i < sizeof names / sizeof names[0]; i++) {
        uint64_t crc;
        int32_t width;
        const zelResult status = check_value(names[i], &crc, &width);
        if (status != zelOk) {
            fprintf(stderr, "%s: status %d\n", names[i], (int)status);
            return 1;
        }
        printf("%s 0x%0*" PRIX64 "\n", names[i], (int)(width + 3) / 4, crc);
    }
    return 0;
}
