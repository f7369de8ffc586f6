/* SPDX-License-Identifier: BSD-3-Clause */
/* SPDX-FileCopyrightText: the zeley8 authors */
/* A consumer linked the way Microsoft's toolchain links: by lld-link against
 * the MSVC import libraries zeley8.lib and zelmodel.lib.  It has no C
 * runtime (none of Microsoft's is at hand), only an entry point of its own
 * and ExitProcess; the exit status says what failed: 0 when every call gave
 * what it must. */
#include <windows.h>

#include "zeley8.h"
#include "zelmodel.h"

void consumer_start(void)
{
    static const uint8_t digits[9] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    const zelLibVersion *v = zeleGetLibVersion();
    uint32_t crc = 0;
    UINT status = 0;
    if (v == NULL || v->major != 2022 || v->cpuCode[0] != 'y' || v->cpuCode[1] != '8' || v->cpuCode[2] != 0)
        status |= 1;
    if (zelsCRC24a_8u(digits, 9, &crc) != zelOk || crc != 0xCDE703u)
        status |= 2;
    static const char name[] = "CRC-24/LTE-A";
    size_t index = 0;
    const zelmModel *model = NULL;
    uint64_t model_crc = 0;
    if (zelmFindModel(name, sizeof name - 1, &index) != zelOk || zelmCatalogueModel(index, &model) != zelOk ||
        zelmCRC_8u(model, digits, 9, &model_crc) != zelOk || model_crc != 0xCDE703u)
        status |= 4;
    ExitProcess(status);
}
