// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Prints the CRC-32/MPEG-2 check value through both headers and the
// processor target of the library the loader chose; exits non-zero if
// either value differs from the catalogue's.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include <zeley8.h>
#include <zeley8.hpp>

int main()
{
    const char *digits = "123456789";
    const auto *bytes = reinterpret_cast<const uint8_t *>(digits);

    uint32_t from_c = 0;
    if (zelsCRC_8u(bytes, 9, 0x104C11DB7, nullptr, 0xFFFFFFFF, &from_c) != zelOk)
        return 2;
    const zel::Model &mpeg2 = *zel::find_model("CRC-32/MPEG-2");
    const uint64_t from_cxx = zel::crc(mpeg2, std::span(bytes, std::strlen(digits)));

    const zelLibVersion &v = zel::library_version();
    std::printf("%.*s %08x %08" PRIx64 " (%s) target %.*s\n", static_cast<int>(mpeg2.name.size()), mpeg2.name.data(),
                from_c, from_cxx, v.version, static_cast<int>(strnlen(v.cpuCode, sizeof v.cpuCode)), v.cpuCode);
    return from_c == mpeg2.check && from_cxx == mpeg2.check ? 0 : 1;
}
