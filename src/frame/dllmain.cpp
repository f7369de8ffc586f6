// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Module entry of zeley8.dll.  The library keeps no state, so there is
// nothing to set up or tear down: every notification (process or thread,
// attach or detach) succeeds.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
