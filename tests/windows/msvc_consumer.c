/* SPDX-License-Identifier: BSD-3-Clause */
/* SPDX-FileCopyrightText: the zeley8 authors */
/* A consumer linked the way Microsoft's toolchain links: by lld-link against
 * the MSVC import library zeley8.lib.  It has no C runtime (none of
 * Microsoft's is at hand), only an entry point of its own and ExitProcess;
 * the exit status says what failed: 0 when both calls gave what they must. */
#include <windows.h>

#include "zeley8.h"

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
    ExitProcess(status);
}
