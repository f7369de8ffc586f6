// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// What the sources of zeley8_bench share: the message they read, the byte
// table they time as a peer, and the registration of each source's benchmarks.
//
// A benchmark is named GROUP/ROW/SIZE.  Its label, where it has one, lists
// the ROWs of the same GROUP that compute the same CRC (or do the same
// work): the peers that bench/report divides its rate by.
#ifndef ZEL_BENCH_BENCH_H
#define ZEL_BENCH_BENCH_H

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zeley8.hpp"

namespace bench {

inline constexpr size_t max_message = size_t{1} << 20;

// 1 MiB of fixed pseudo-random bytes, cache-line aligned, with room for the
// chained calls that start one byte later.
inline const uint8_t *message()
{
    struct alignas(64) Bytes {
        uint8_t b[max_message + 64];
    };
    static const Bytes bytes = [] {
        Bytes filled;
        uint64_t state = 0x9E3779B97F4A7C15;
        for (uint8_t &b : filled.b) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            b = static_cast<uint8_t>(state >> 24);
        }
        return filled;
    }();
    return bytes.b;
}

// The parts of a benchmark name, joined.
template <class... Parts>
std::string join(const Parts &...parts)
{
    std::string name;
    (name.append(parts), ...);
    return name;
}

// A catalogue model's polynomial with its x^n term, as zelsCRC_8u takes it.
constexpr uint64_t catalogue_poly(std::string_view name)
{
    const zel::Model &model = *zel::find_model(name);
    return uint64_t{1} << model.width | model.poly;
}

// The MSB-first CRC of `Poly` (with its x^n term, degree 8 to 32) one byte
// per step through 256 entries, as users write it by hand; `init` is the
// register, as in zelsCRC_8u.
template <uint64_t Poly>
struct ByteTable {
    static constexpr int n = std::bit_width(Poly) - 1;
    static constexpr uint32_t mask = static_cast<uint32_t>((uint64_t{1} << n) - 1);
    static constexpr std::array<uint32_t, 256> entries = [] {
        std::array<uint32_t, 256> table{};
        for (uint32_t byte = 0; byte < 256; byte++) {
            uint64_t r = uint64_t{byte} << (n - 8);
            for (int bit = 0; bit < 8; bit++)
                r = (r << 1) ^ ((r >> (n - 1) & 1) != 0 ? Poly : 0);
            table[byte] = static_cast<uint32_t>(r);
        }
        return table;
    }();

    uint32_t operator()(const uint8_t *p, int32_t len, uint32_t init) const
    {
        uint32_t r = init & mask;
        for (int32_t i = 0; i < len; i++)
            r = ((r << 8) & mask) ^ entries[((r >> (n - 8)) ^ p[i]) & 0xFF];
        return r;
    }
};

// The catalogue models through the C++ layer beside ISA-L and libdeflate,
// and the batches (models.cpp).
void register_model_benchmarks();

// The TS 38.212 chain beside one fold over the same bytes (nr_chain.cpp).
void register_nr_chain_benchmarks();

// The carry-less multiplication rate of each vector width (clmul_probe.cpp).
void register_clmul_probe();

} // namespace bench

#endif
