// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// CRCs of an LTE/NR downlink chain with zeley8.hpp: the transmitter attaches
// CRC24A to a transport block, cuts it into code blocks and attaches CRC24B
// to each; the receiver checks every code block, joins them, and checks the
// transport block.  A flipped bit must fail both checks.
//
// Lengths are in bits and are not whole bytes.  Bit i of a buffer is bit
// i % 8 of byte i / 8; zel::crc24a.attach(frame, len) writes the CRC of the
// first len bits into bits len .. len + 23, and check() reads it back.
#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "zeley8.hpp"

namespace {

constexpr size_t tb_bits = 15003;     // A: transport block payload
constexpr size_t crc_bits = 24;
constexpr size_t max_cb_bits = 6144;  // Z: largest code block, CRC24B included

using Bits = std::vector<uint8_t>;

Bits zeroed_bits(size_t n)
{
    return Bits((n + 7) / 8);
}

bool get_bit(const Bits &buf, size_t pos)
{
    return (buf[pos / 8] >> (pos % 8)) & 1;
}

void put_bit(Bits &buf, size_t pos, bool bit)
{
    const auto mask = static_cast<uint8_t>(1u << (pos % 8));
    buf[pos / 8] = static_cast<uint8_t>(bit ? buf[pos / 8] | mask : buf[pos / 8] & ~mask);
}

void copy_bits(Bits &dst, size_t dst_pos, const Bits &src, size_t src_pos, size_t n)
{
    for (size_t i = 0; i < n; i++)
        put_bit(dst, dst_pos + i, get_bit(src, src_pos + i));
}

struct CodeBlocks {
    size_t data_bits;  // transport block bits per code block, its CRC24B not counted
    std::vector<Bits> blocks;
};

// Transport block with CRC24A -> code blocks with CRC24B.
CodeBlocks transmit(const Bits &payload)
{
    const size_t b = tb_bits + crc_bits;
    Bits tb = zeroed_bits(b);
    copy_bits(tb, 0, payload, 0, tb_bits);
    zel::crc24a.attach(tb, tb_bits);

    const size_t count = (b + max_cb_bits - crc_bits - 1) / (max_cb_bits - crc_bits);
    CodeBlocks cbs{(b + count - 1) / count, {}};
    for (size_t start = 0; start < b; start += cbs.data_bits) {
        Bits cb = zeroed_bits(cbs.data_bits + crc_bits);
        copy_bits(cb, 0, tb, start, std::min(cbs.data_bits, b - start));
        zel::crc24b.attach(cb, cbs.data_bits);
        cbs.blocks.push_back(std::move(cb));
    }
    return cbs;
}

struct Reception {
    size_t failed_blocks;
    bool tb_ok;
};

Reception receive(const CodeBlocks &cbs)
{
    Bits tb = zeroed_bits(cbs.blocks.size() * cbs.data_bits);
    Reception rx{0, false};
    for (size_t r = 0; r < cbs.blocks.size(); r++) {
        if (!zel::crc24b.check(cbs.blocks[r], cbs.data_bits))
            rx.failed_blocks++;
        copy_bits(tb, r * cbs.data_bits, cbs.blocks[r], 0, cbs.data_bits);
    }
    rx.tb_ok = zel::crc24a.check(tb, tb_bits);
    return rx;
}

void report(const char *what, const Reception &rx)
{
    std::printf("%s: %zu code blocks fail CRC24B, transport block %s CRC24A\n", what, rx.failed_blocks,
                rx.tb_ok ? "passes" : "fails");
}

} // namespace

int main()
{
    std::mt19937 rng(12345);
    Bits payload = zeroed_bits(tb_bits);
    for (size_t i = 0; i < tb_bits; i++)
        put_bit(payload, i, rng() & 1);

    try {
        CodeBlocks cbs = transmit(payload);
        std::printf("transport block %zu bits + CRC24A -> %zu code blocks of %zu bits + CRC24B\n", tb_bits,
                    cbs.blocks.size(), cbs.data_bits);

        const Reception clean = receive(cbs);
        report("received as sent", clean);

        const size_t flip = cbs.data_bits / 3;
        cbs.blocks[1][flip / 8] ^= static_cast<uint8_t>(1u << (flip % 8));
        const Reception corrupted = receive(cbs);
        report("one bit of block 1 flipped", corrupted);

        const bool as_expected = clean.failed_blocks == 0 && clean.tb_ok && corrupted.failed_blocks == 1 &&
                                 !corrupted.tb_ok;
        std::puts(as_expected ? "all checks as expected" : "a check went wrong");
        return as_expected ? 0 : 1;
    } catch (const zel::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
