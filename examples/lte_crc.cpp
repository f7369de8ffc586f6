// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The CRCs of an NR downlink chain (TS 38.212) with zeley8.hpp: the
// transmitter attaches CRC24A to a transport block, cuts it into code blocks
// and attaches CRC24B to each (zel::nr::segment), and sends a DCI with its
// CRC24C scrambled by the RNTI; the receiver checks every code block, joins
// them and checks the transport block (zel::nr::desegment), and the DCI.  A flipped bit must fail its checks.  It
// prints what lte_crc.c prints, CRC values included.
//
// Bit order of TS 38.212: bit 0 of a frame (a0) is the most significant bit
// of byte 0.  zel::nr::attach(frame, A, model) writes the parity bits
// p0 .. p(L-1) at bits A .. A+L-1, p0 first; zel::nr::check reads them back.
#include <cinttypes>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "zeley8.hpp"

namespace {

constexpr size_t tb_bits = 15000;     // A: a transport block size of TS 38.214
constexpr zel::nr::CodeRate rate{658, 1024};
constexpr size_t crc_len = 24;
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

// The 24 bits at pos, the first the most significant.
uint32_t field_at(std::span<const uint8_t> buf, size_t pos)
{
    uint32_t field = 0;
    for (size_t i = 0; i < crc_len; i++)
        field = field << 1 | ((buf[(pos + i) / 8] >> (7 - (pos + i) % 8)) & 1u);
    return field;
}

void put_bit(Bits &buf, size_t pos, bool bit)
{
    const auto mask = static_cast<uint8_t>(0x80u >> (pos % 8));
    buf[pos / 8] = static_cast<uint8_t>(bit ? buf[pos / 8] | mask : buf[pos / 8] & ~mask);
}

const zel::Model &crc24a = zel::model("gCRC24A");
const zel::Model &dci_crc = zel::model("CRC-24/NR-DCI");  // gCRC24C over 24 ones, then the payload

// The TB CRC, the code blocks of 5.2.2 (each its share of b and its CRC24B,
// then the filler bits) in one call.
zel::nr::CodeBlocks transmit(const Bits &payload)
{
    std::printf("transport block %zu bits + CRC24A 0x%06" PRIX64, tb_bits, zel::crc_bits(crc24a, payload, tb_bits));
    return zel::nr::segment(zel::nr::segmentation(tb_bits, rate), payload);
}

struct Reception {
    size_t failed_blocks;
    bool tb_ok;
};

// Every code block's CRC24B, the blocks joined, the TB CRC.
Reception receive(const zel::nr::CodeBlocks &cbs)
{
    const zel::nr::Desegmented rx = zel::nr::desegment(cbs);
    return {rx.failed_blocks, rx.tb_passed()};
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
        zel::nr::CodeBlocks cbs = transmit(payload);
        const size_t share = cbs.params.Kprime - cbs.params.Lcb;
        std::printf(" -> %zu code blocks of K' = %u bits (%zu of the block, CRC24B), K = %u with the filler\n",
                    cbs.count(), cbs.params.Kprime, share, cbs.params.K);
        std::printf("their CRC24B fields:");
        for (size_t r = 0; r < cbs.count(); r++)
            std::printf(" 0x%06X", field_at(cbs.row(r), share));
        std::printf("\n");

        const Reception clean = receive(cbs);
        report("received as sent", clean);

        const size_t flip = share / 3;
        cbs.row(1)[flip / 8] ^= static_cast<uint8_t>(0x80u >> (flip % 8));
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
