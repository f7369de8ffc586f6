// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// What the tests of the TS 38.212 chain share: the stored OpenAirInterface
// vectors (tests/data/nr-segmentation.txt) and their transport blocks, a
// segmentation written from the rules with the lifting sizes of Table
// 5.3.2-1 as listed there, and the CRC of a single bit from the polynomial's
// definition.  None of it calls the library.
#ifndef ZEL_TEST_NR_TEST_UTIL_H
#define ZEL_TEST_NR_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "zeley8/model.hpp"

namespace nr_test {

// A code rate as the vectors write it, "0.2", as an exact fraction.
struct Rate {
    uint32_t num;
    uint32_t den;
};

inline Rate parse_rate(const std::string &text)
{
    Rate r{0, 1};
    bool after_point = false;
    for (char c : text) {
        if (c == '.') {
            after_point = true;
            continue;
        }
        r.num = r.num * 10 + static_cast<uint32_t>(c - '0');
        if (after_point)
            r.den *= 10;
    }
    return r;
}

// One line of the vectors.
struct Vector {
    std::string line;
    uint32_t A;
    Rate rate;
    uint32_t L;
    uint32_t B, bg, C, Kp, K, Zc, F;
    uint64_t tb_crc;
    bool refused;                 // cb_crc=n/a: K' would not be an integer
    std::vector<uint64_t> cb_crc;  // C values when C > 1, else none
};

// The value of `key` in a line of space-separated key=value fields.
inline std::string value_of(const std::string &line, const std::string &key)
{
    for (size_t at = 0; at < line.size(); at = line.find(' ', at) + 1) {
        if (line.compare(at, key.size(), key) == 0 && line[at + key.size()] == '=') {
            const size_t from = at + key.size() + 1;
            return line.substr(from, line.find(' ', from) - from);
        }
        if (line.find(' ', at) == std::string::npos)
            break;
    }
    throw std::runtime_error("no " + key + " in: " + line);
}

inline uint32_t number_of(const std::string &line, const std::string &key)
{
    return static_cast<uint32_t>(std::stoul(value_of(line, key)));
}

inline Vector parse_vector(const std::string &line)
{
    Vector v{};
    v.line = line;
    v.A = number_of(line, "A");
    v.rate = parse_rate(value_of(line, "R"));
    v.L = value_of(line, "tbcrc") == "24A" ? 24 : 16;
    v.B = number_of(line, "B");
    v.bg = number_of(line, "bg");
    v.C = number_of(line, "C");
    v.Kp = number_of(line, "Kp");
    v.K = number_of(line, "K");
    v.Zc = number_of(line, "Zc");
    v.F = number_of(line, "F");
    v.tb_crc = std::stoull(value_of(line, "tb_crc"), nullptr, 16);
    const std::string cb = value_of(line, "cb_crc");
    v.refused = cb == "n/a";
    if (!v.refused && cb != "-") {
        std::stringstream list(cb);
        for (std::string item; std::getline(list, item, ',');)
            v.cb_crc.push_back(std::stoull(item, nullptr, 16));
    }
    return v;
}

inline std::vector<Vector> read_vectors()
{
    std::ifstream file(ZEL_NR_SEGMENTATION);
    if (!file)
        throw std::runtime_error("cannot read " ZEL_NR_SEGMENTATION);
    std::vector<Vector> vectors;
    for (std::string line; std::getline(file, line);)
        if (!line.empty() && line[0] != '#')
            vectors.push_back(parse_vector(line));
    return vectors;
}

inline bool bit_at(const std::vector<uint8_t> &bits, size_t pos)
{
    return (bits[pos / 8] >> (7 - pos % 8)) & 1;
}

inline void set_bit(std::vector<uint8_t> &bits, size_t pos, bool value)
{
    const auto mask = static_cast<uint8_t>(0x80u >> (pos % 8));
    bits[pos / 8] = static_cast<uint8_t>(value ? bits[pos / 8] | mask : bits[pos / 8] & ~mask);
}

inline void flip_bit(std::vector<uint8_t> &bits, size_t pos)
{
    bits[pos / 8] ^= static_cast<uint8_t>(0x80u >> (pos % 8));
}

// a0 .. a(A-1) as the vectors' header makes them (xorshift32 from
// 0x12345678, one step before each bit, the state's low bit), packed.
inline std::vector<uint8_t> transport_block(uint32_t A)
{
    std::vector<uint8_t> a((A + 7) / 8);
    uint32_t x = 0x12345678;
    for (uint32_t i = 0; i < A; i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        set_bit(a, i, x & 1);
    }
    return a;
}

// The CRC field's value held at bits pos .. pos + width - 1.
inline uint64_t field_at(const std::vector<uint8_t> &bits, size_t pos, uint32_t width)
{
    uint64_t v = 0;
    for (uint32_t i = 0; i < width; i++)
        v = v << 1 | uint64_t{bit_at(bits, pos + i)};
    return v;
}

// The segmentation of 5.2.2 and base graph of 7.2.2, from their text.
struct Expected {
    bool defined;  // K' an integer
    uint32_t L, B, bg, C, Lcb, Kp, K, Zc, F;
};

// Table 5.3.2-1, all eight sets merged and sorted.
inline constexpr uint32_t lifting_sizes[] = {
    2,  3,  4,  5,  6,  7,  8,   9,   10,  11,  12,  13,  14,  15,  16,  18,  20,  22,  24,  26,  28,  30,  32,  36,  40, 44,
    48, 52, 56, 60, 64, 72, 80, 88, 96, 104, 112, 120, 128, 144, 160, 176, 192, 208, 224, 240, 256, 288, 320, 352, 384};

inline Expected expected_segmentation(uint32_t A, Rate rate)
{
    Expected e{};
    e.L = A > 3824 ? 24 : 16;
    e.B = A + e.L;
    // The rate's thresholds compared exactly: 100 num <= 67 den, 4 num <= den.
    const bool r067 = uint64_t{rate.num} * 100 <= uint64_t{rate.den} * 67;
    const bool r025 = uint64_t{rate.num} * 4 <= uint64_t{rate.den};
    e.bg = (A <= 292 || (A <= 3824 && r067) || r025) ? 2 : 1;
    const uint64_t kcb = e.bg == 1 ? 8448 : 3840;
    uint64_t b_prime = e.B;
    e.C = 1;
    if (e.B > kcb) {
        e.Lcb = 24;
        e.C = static_cast<uint32_t>((e.B + kcb - 24 - 1) / (kcb - 24));
        b_prime = e.B + uint64_t{e.C} * 24;
    }
    e.defined = b_prime % e.C == 0;
    e.Kp = static_cast<uint32_t>(b_prime / e.C);
    uint32_t kb = 22;
    if (e.bg == 2)
        kb = e.B > 640 ? 10 : e.B > 560 ? 9 : e.B > 192 ? 8 : 6;
    for (uint32_t z : lifting_sizes)
        if (kb * z >= e.Kp) {
            e.Zc = z;
            break;
        }
    e.K = (e.bg == 1 ? 22 : 10) * e.Zc;
    e.F = e.K - e.Kp;
    return e;
}

// CRC (register 0, no final XOR) of the n bits with only bit p set, for
// every p: x^(n - 1 - p) x^w mod P, stepping from x^w mod P = poly.
inline std::vector<uint64_t> single_bit_crcs(const zel::Model &m, size_t n)
{
    const uint64_t top = uint64_t{1} << (m.width - 1);
    const uint64_t mask = top | (top - 1);
    std::vector<uint64_t> crcs(n);
    uint64_t r = m.poly;
    for (size_t p = n; p-- > 0;) {
        crcs[p] = r;
        r = ((r << 1) & mask) ^ ((r & top) ? m.poly : 0);
    }
    return crcs;
}

} // namespace nr_test

#endif
