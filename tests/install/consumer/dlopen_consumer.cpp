// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Loads libzeley8.so.1 by its soname at run time, as a plug-in host would,
// prints the CRC-32/MPEG-2 check value and the processor target the loader
// chose; exits non-zero if the library is missing or the value is wrong.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include <zeley8.h>

int main()
{
    void *lib = dlopen("libzeley8.so.1", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        std::printf("dlopen: %s\n", dlerror());
        return 2;
    }
    const auto version = reinterpret_cast<decltype(&zeleGetLibVersion)>(dlsym(lib, "zeleGetLibVersion"));
    const auto crc = reinterpret_cast<decltype(&zelsCRC_8u)>(dlsym(lib, "zelsCRC_8u"));
    if (version == nullptr || crc == nullptr)
        return 2;
    uint32_t value = 0;
    const auto *digits = reinterpret_cast<const uint8_t *>("123456789");
    if (crc(digits, 9, 0x104C11DB7, nullptr, 0xFFFFFFFF, &value) != zelOk)
        return 2;
    const zelLibVersion *v = version();
    std::printf("CRC-32/MPEG-2 %08x (dlopen) target %.*s\n", value, static_cast<int>(strnlen(v->cpuCode, sizeof v->cpuCode)),
                v->cpuCode);
    return value == 0x0376E6E7 ? 0 : 1;
}
