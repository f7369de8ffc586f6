// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The CRCs of an NR downlink chain (TS 38.212) with zeley8.hpp: the
// transmitter attaches CRC24A to a transport block, cuts it into code blocks
// and attaches CRC24B to each, and sends a DCI with its CRC24C scrambled by
// the RNTI; the receiver checks every code block, joins them, checks the
// transport block and the DCI.  A flipped bit must fail its checks.  It
// prints what lte_crc.c prints, CRC values included.
//
// Bit order of TS 38.212: bit 0 of a frame (a0) is the most significant bit
// of byte 0.  zel::nr::attach(frame, A, model) writes the parity bits
// p0 .. p(L-1) at bits A .. A+L-1, p0 first; zel::nr::check reads them back.
#include <cinttypes>
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "zeley8.hpp"

namespace {

constexpr size_t tb_bits = 15003;     // A: transport block payload, not whole bytes
constexpr size_t crc_len = 24;
constexpr size_t max_cb_bits = 8448;  // K_cb of LDPC base graph 1, CRC24B included
constexpr size_t dci_bits = 43;       // a DCI payload
constexpr uint32_t rnti = 0x4601;     // C-RNTI of the receiving UE

using Bits = std::vector<uint8_t>;

// The message bits of both examples.
class Lcg {
public:
    bool next_bit()
    {
        state_ = state_ * 1103515245u + 12345u;
        return (state_ >> 30) & 1;
    }

private:
    uint32_t state_ = 12345;
};

Bits zeroed_bits(size_t n)
{
    return Bits((n + 7) / 8);
}

bool get_bit(const Bits &buf, size_t pos)
{
    return (buf[pos / 8] >> (7 - pos % 8)) & 1;
}

void put_bit(Bits &buf, size_t pos, bool bit)
{
    const auto mask = static_cast<uint8_t>(0x80u >> (pos % 8));
    buf[pos / 8] = static_cast<uint8_t>(bit ? buf[pos / 8] | mask : buf[pos / 8] & ~mask);
}

void copy_bits(Bits &dst, size_t dst_pos, const Bits &src, size_t src_pos, size_t n)
{
    for (size_t i = 0; i < n; i++)
        put_bit(dst, dst_pos + i, get_bit(src, src_pos + i));
}

const zel::Model &crc24a = zel::model("gCRC24A");
const zel::Model &crc24b = zel::model("gCRC24B");
const zel::Model &dci_crc = zel::model("CRC-24/NR-DCI");  // gCRC24C over 24 ones, then the payload

struct CodeBlocks {
    size_t data_bits;  // transport block bits per code block (K'), its CRC24B not counted
    std::vector<Bits> blocks;
};

// Transport block with CRC24A -> code blocks with CRC24B (the last one padded with zeros).
CodeBlocks transmit(const Bits &payload)
{
    const size_t b = tb_bits + crc_len;
    Bits tb = zeroed_bits(b);
    copy_bits(tb, 0, payload, 0, tb_bits);
    zel::nr::attach(tb, tb_bits, crc24a);
    std::printf("transport block %zu bits + CRC24A 0x%06" PRIX64, tb_bits, zel::crc_bits(crc24a, tb, tb_bits));

    const size_t count = (b + max_cb_bits - crc_len - 1) / (max_cb_bits - crc_len);
    CodeBlocks cbs{(b + count - 1) / count, {}};
    for (size_t start = 0; start < b; start += cbs.data_bits) {
        Bits cb = zeroed_bits(cbs.data_bits + crc_len);
        copy_bits(cb, 0, tb, start, std::min(cbs.data_bits, b - start));
        zel::nr::attach(cb, cbs.data_bits, crc24b);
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
        if (!zel::nr::check(cbs.blocks[r], cbs.data_bits, crc24b))
            rx.failed_blocks++;
        copy_bits(tb, r * cbs.data_bits, cbs.blocks[r], 0, cbs.data_bits);
    }
    rx.tb_ok = zel::nr::check(tb, tb_bits, crc24a);
    return rx;
}

void report(const char *what, const Reception &rx)
{
    std::printf("%s: %zu code blocks fail CRC24B, transport block %s CRC24A\n", what, rx.failed_blocks,
                rx.tb_ok ? "passes" : "fails");
}

// A DCI with its CRC, the RNTI XORed onto the last 16 parity bits; a UE
// with another RNTI finds the CRC wrong.
bool dci_as_expected(Lcg &bits)
{
    Bits dci = zeroed_bits(dci_bits + crc_len);
    for (size_t i = 0; i < dci_bits; i++)
        put_bit(dci, i, bits.next_bit());
    zel::nr::attach(dci, dci_bits, dci_crc, rnti);
    const bool ours = zel::nr::check(dci, dci_bits, dci_crc, rnti);
    const bool others = zel::nr::check(dci, dci_bits, dci_crc, rnti ^ 1);
    std::printf("DCI of %zu bits + CRC24C 0x%06" PRIX64 " scrambled by RNTI 0x%04X: %s for it, %s for RNTI 0x%04X\n",
                dci_bits, zel::crc_bits(dci_crc, dci, dci_bits), rnti, ours ? "passes" : "fails",
                others ? "passes" : "fails", rnti ^ 1);
    return ours && !others;
}

} // namespace

int main()
{
    Lcg bits;
    Bits payload = zeroed_bits(tb_bits);
    for (size_t i = 0; i < tb_bits; i++)
        put_bit(payload, i, bits.next_bit());

    try {
        CodeBlocks cbs = transmit(payload);
        std::printf(" -> %zu code blocks of %zu bits + CRC24B\n", cbs.blocks.size(), cbs.data_bits);

        const Reception clean = receive(cbs);
        report("received as sent", clean);

        const size_t flip = cbs.data_bits / 3;
        cbs.blocks[1][flip / 8] ^= static_cast<uint8_t>(0x80u >> (flip % 8));
        const Reception corrupted = receive(cbs);
        const std::string what = "bit " + std::to_string(flip) + " of block 1 flipped";
        report(what.c_str(), corrupted);

        const bool as_expected = clean.failed_blocks == 0 && clean.tb_ok && corrupted.failed_blocks == 1 &&
                                 !corrupted.tb_ok && dci_as_expected(bits);
        std::puts(as_expected ? "all checks as expected" : "a check went wrong");
        return as_expected ? 0 : 1;
    } catch (const zel::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
