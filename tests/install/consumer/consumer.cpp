// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Prints the CRC-32/MPEG-2 check value through both headers; exits non-zero
// if either is wrong.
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
    const uint32_t from_cxx = zel::crc(zel::crc32_mpeg2, std::span(bytes, std::strlen(digits)));

    std::printf("%s %08x %08x (%s)\n", zel::crc32_mpeg2.name, from_c, from_cxx, zel::library_version().version);
    return from_c == zel::crc32_mpeg2.check && from_cxx == zel::crc32_mpeg2.check ? 0 : 1;
}
