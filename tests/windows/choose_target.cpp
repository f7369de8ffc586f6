// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// How a Windows program chooses a processor target: this program lives in
// bin/ beside zelcore.dll and the baseline zeley8.dll, and loads each target
// at run time, the baseline by its name and every other by the full path of
// bin\<code>\zeley8.dll (whose zelcore.dll import the loader finds in the
// program's directory).  Each must report its own code and compute the
// CRC-32/MPEG-2 check value.
//   choose_target CODE...   the codes of the variant targets
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "zeley8.h"

namespace {

std::wstring program_directory()
{
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n);
    return dir.substr(0, dir.find_last_of(L"\\/") + 1);
}

// Loads `file`, checks the version record's code and one CRC, unloads it.
bool check(const std::wstring &file, const char *want_code)
{
    HMODULE lib = LoadLibraryW(file.c_str());
    if (lib == nullptr) {
        std::printf("%ls: not loaded (error %lu)\n", file.c_str(), GetLastError());
        return false;
    }
    const auto version = reinterpret_cast<decltype(&zeleGetLibVersion)>(
        reinterpret_cast<void *>(GetProcAddress(lib, "zeleGetLibVersion")));
    const auto crc = reinterpret_cast<decltype(&zelsCRC_8u)>(reinterpret_cast<void *>(GetProcAddress(lib, "zelsCRC_8u")));
    uint32_t value = 0;
    const bool ok = version != nullptr && crc != nullptr &&
                    crc(reinterpret_cast<const uint8_t *>("123456789"), 9, 0x104C11DB7, nullptr, 0xFFFFFFFF,
                        &value) == zelOk;
    const zelLibVersion *v = ok ? version() : nullptr;
    const bool right = ok && value == 0x0376E6E7 && std::strncmp(v->cpuCode, want_code, 4) == 0;
    std::printf("%ls: %s, CRC 0x%08x\n", file.c_str(), v != nullptr ? v->name : "no version record", value);
    FreeLibrary(lib);
    return right;
}

} // namespace

int main(int argc, char **argv)
{
    bool ok = check(L"zeley8.dll", "y8");
    for (int i = 1; i < argc; i++) {
        const std::string code = argv[i];
        ok = check(program_directory() + std::wstring(code.begin(), code.end()) + L"\\zeley8.dll", argv[i]) && ok;
    }
    return ok ? 0 : 1;
}
