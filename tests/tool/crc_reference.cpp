// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Helper of the zelcrc tests, sharing no code with the library or the tool:
//   crc_reference crc POLY INIT FILE   the CRC of FILE, bit by bit from the
//                                      definition, printed as zelcrc does
//   crc_reference bytes COUNT SEED     COUNT pseudo-random bytes to stdout
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int degree_of(uint64_t poly)
{
    int degree = -1;
    for (int bit = 0; bit < 64; bit++)
        if ((poly >> bit) & 1)
            degree = bit;
    return degree;
}

// The register starts at I and takes the message one bit at a time,
// r <- (r * x + b * x^n) mod P, which leaves (M * x^n + I * x^(8L)) mod P.
int print_crc(uint64_t poly, uint64_t init, const char *path)
{
    const int n = degree_of(poly);
    const uint64_t mask = (uint64_t{1} << n) - 1;
    std::FILE *file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::perror(path);
        return 1;
    }
    uint64_t reg = init & mask;
    for (int c; (c = std::fgetc(file)) != EOF;) {
        for (int bit = 7; bit >= 0; bit--) {
            const uint64_t top = ((reg >> (n - 1)) ^ (static_cast<unsigned>(c) >> bit)) & 1;
            reg = (reg << 1) & mask;
            if (top != 0)
                reg ^= poly & mask;
        }
    }
    std::fclose(file);
    std::printf("0x%0*" PRIX64 "\n", n / 4, reg);
    return 0;
}

// xorshift64: the same bytes for the same seed on every machine.
int print_bytes(uint64_t count, uint64_t seed)
{
    uint64_t state = seed * 0x9E3779B97F4A7C15u + 1;
    for (uint64_t i = 0; i < count; i++) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::putchar(static_cast<int>(state >> 56));
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

uint64_t number(const char *text)
{
    return std::strtoull(text, nullptr, 0);
}

} // namespace

int main(int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "crc" && argc == 5)
        return print_crc(number(argv[2]), number(argv[3]), argv[4]);
    if (command == "bytes" && argc == 4)
        return print_bytes(number(argv[2]), number(argv[3]));
    std::fprintf(stderr, "usage: crc_reference crc POLY INIT FILE | bytes COUNT SEED\n");
    return 2;
}
