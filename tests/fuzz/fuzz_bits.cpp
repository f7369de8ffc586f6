// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Fuzz target of the four bit-string CRCs against a model of their rules:
// which source bits enter, where the CRC lands, the order of the checks, and
// that nothing else is written.  The byte-stream CRC of the same polynomial
// is checked on the whole source bytes beside it.
//
// Input (fuzz_support.h reads it; make_corpus.py writes it):
//   byte 0         function: CRC16, CRC24A, CRC24B, CRC24C (mod 4)
//   byte 1, 2..5   source offset: mode, raw value (see offset())
//   byte 6, 7..10  destination offset: mode, raw value
//   byte 11, 12..15 bit length: mode, raw value (see bit_length())
//   byte 16        call: mod 16, 0 null source, 1 null destination; bit 4
//                  the source at the start of its page instead of the end;
//                  bits 5..6 the destination's place in its canary area
//   byte 17        overlap: mod 4 == 0 puts the destination over the source,
//   bytes 18..19   at this value mod (source bytes + k + 1), minus k + 1
//   bytes 20..35   the destination area (canaries and destination bytes)
//   bytes 36..     the source
//
// A separate destination sits in a 16-byte area that must change exactly
// as the rule says, and the source lies in a read-only page against a guard
// page.  An overlapping destination must receive what the rule writes for
// the source as it was before the call.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "guarded.h"
#include "reference.h"
#include "zeley8.h"

namespace {

using BitCrc = zelResult (*)(const uint8_t *, int32_t, uint8_t *, int32_t, int32_t);
using ByteCrc = zelResult (*)(const uint8_t *, int32_t, uint32_t *);

struct BitFn {
    const char *name;
    BitCrc fn;
    ByteCrc bytes;  // the byte-stream CRC of the same polynomial
    uint64_t poly;
    int k;          // CRC bytes
};

const BitFn bit_fns[4] = {
    {"CRC16", zelsCRC16_1u, zelsCRC16_8u, 0x11023, 2},
    {"CRC24A", zelsCRC24a_1u, zelsCRC24a_8u, 0x1864CFB, 3},
    {"CRC24B", zelsCRC24b_1u, zelsCRC24b_8u, 0x1800063, 3},
    {"CRC24C", zelsCRC24c_1u, zelsCRC24c_8u, 0x1B2B117, 3},
};

constexpr size_t area_size = 16;
constexpr size_t max_source = size_t{1} << 16;

struct Case {
    const BitFn *f;
    int32_t src_off, dst_off, bit_len;
    bool null_src, null_dst, src_at_start;
    size_t dst_at;       // destination's place in the area
    bool overlap;
    long overlap_at;     // destination relative to the source, -(k+1) .. nbytes-1
    std::array<uint8_t, area_size> area;
    const uint8_t *src;  // the source bytes: ceil(bit_len / 8) when bit_len >= 1
    size_t nbytes;
};

// Offsets: mostly small (0..71 covers 0, 1..7, 8..31 and beyond 32), some
// zero, any 32-bit value, near INT32_MAX, or small negative.
int32_t offset(uint8_t mode, uint32_t raw)
{
    switch (mode % 8) {
    case 4: return 0;
    case 5: return static_cast<int32_t>(raw);
    case 6: return INT32_MAX - static_cast<int32_t>(raw % 64);
    case 7: return -1 - static_cast<int32_t>(raw % 64);
    default: return static_cast<int32_t>(raw % 72);
    }
}

// Bit lengths: below 1 (0, any negative) or 1 .. 8 * available bytes.
int32_t bit_length(uint8_t mode, uint32_t raw, size_t available)
{
    const uint64_t max_bits = 8 * std::min(available, max_source);
    if (mode % 8 == 0)
        return static_cast<int32_t>(raw | 0x80000000u);
    if (mode % 8 == 1 || max_bits == 0)
        return 0;
    return static_cast<int32_t>(1 + raw % max_bits);
}

Case parse(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    Case c{};
    c.f = &bit_fns[in.u8() % 4];
    const uint8_t src_mode = in.u8();
    c.src_off = offset(src_mode, in.u32());
    const uint8_t dst_mode = in.u8();
    c.dst_off = offset(dst_mode, in.u32());
    const uint8_t len_mode = in.u8();
    const uint32_t len_raw = in.u32();
    const uint8_t call = in.u8();
    c.null_src = call % 16 == 0;
    c.null_dst = call % 16 == 1;
    c.src_at_start = (call >> 4) & 1;
    c.dst_at = 2 + ((call >> 5) & 3);
    c.overlap = in.u8() % 4 == 0;
    const uint32_t overlap_lo = in.u8();
    const uint32_t overlap_raw = overlap_lo | uint32_t{in.u8()} << 8;
    for (uint8_t &b : c.area)
        b = in.u8();
    c.bit_len = bit_length(len_mode, len_raw, in.rest_size());
    c.src = in.rest();
    c.nbytes = c.bit_len >= 1 ? (static_cast<size_t>(c.bit_len) + 7) / 8 : std::min(in.rest_size(), max_source);
    const long span = static_cast<long>(c.nbytes) + c.f->k + 1;
    c.overlap_at = static_cast<long>(overlap_raw % span) - (c.f->k + 1);
    return c;
}

// The bits that enter: ceil(bitLen / 8) bytes, the first masked by
// (0xFF << (srcOff mod 32)) & 0xFF, a partial last byte keeping its low
// bitLen mod 8 bits.
uint32_t model_crc(const Case &c, const uint8_t *src)
{
    std::vector<uint8_t> msg(src, src + c.nbytes);
    msg[0] = static_cast<uint8_t>(msg[0] & ((0xFFull << (c.src_off % 32)) & 0xFF));
    if (c.bit_len % 8 != 0)
        msg.back() = static_cast<uint8_t>(msg.back() & ((1u << (c.bit_len % 8)) - 1));
    return static_cast<uint32_t>(ref::crc(msg.data(), msg.size(), c.f->poly, 0));
}

// Where the CRC lands: offset 0, k bytes least significant first; any other
// offset, W = (CRC << (offset mod 32)) mod 2^32 OR-ed into bytes 0 and k,
// its bytes 1..k-1 replacing the destination's.
void model_place(const Case &c, uint32_t crc, uint8_t *dst)
{
    const int k = c.f->k;
    if (c.dst_off == 0) {
        for (int j = 0; j < k; j++)
            dst[j] = static_cast<uint8_t>(crc >> (8 * j));
        return;
    }
    const uint32_t w = static_cast<uint32_t>(uint64_t{crc} << (c.dst_off % 32));
    dst[0] = static_cast<uint8_t>(dst[0] | (w & 0xFF));
    for (int j = 1; j < k; j++)
        dst[j] = static_cast<uint8_t>(w >> (8 * j));
    dst[k] = static_cast<uint8_t>(dst[k] | ((w >> (8 * k)) & 0xFF));
}

// The checks in their order; 0 when the call must succeed.
zelResult expected_status(const Case &c)
{
    if (c.null_src || c.null_dst)
        return zelErrNullPointer;
    if (c.bit_len < 1)
        return zelErrLength;
    if (c.src_off < 0 || c.dst_off < 0)
        return zelErrBitOffset;
    return zelOk;
}

void report_bytes(const char *what, const uint8_t *p, size_t n)
{
    std::fprintf(stderr, "%s:", what);
    for (size_t i = 0; i < n; i++)
        std::fprintf(stderr, " %02x", p[i]);
    std::fputc('\n', stderr);
}

void expect_bytes(const Case &c, const char *where, const uint8_t *got, const uint8_t *want, size_t n)
{
    if (std::memcmp(got, want, n) == 0)
        return;
    report_bytes("got ", got, n);
    report_bytes("want", want, n);
    fuzz_fail("%s %s: src_off %d dst_off %d bit_len %d: bytes differ", c.f->name, where, c.src_off,
              c.dst_off, c.bit_len);
}

void expect_status(const Case &c, const char *where, zelResult got, zelResult want)
{
    FUZZ_EXPECT(got == want, "%s %s: src_off %d dst_off %d bit_len %d: status %d, want %d", c.f->name,
                where, c.src_off, c.dst_off, c.bit_len, got, want);
}

// The byte-stream CRC over the source's bytes, unmasked, with the same null
// pointers (the destination's standing for the result's) and lengths below 1.
void check_bytes(const Case &c, const uint8_t *src)
{
    uint32_t out[3] = {0xA5A5A5A5, 0x5A5A5A5A, 0xA5A5A5A5};
    const int32_t len = c.bit_len >= 1 ? static_cast<int32_t>(c.nbytes) : c.bit_len;
    const zelResult want = c.null_src || c.null_dst ? zelErrNullPointer : len < 1 ? zelErrLength : zelOk;
    const uint32_t want_crc = want == zelOk ? ref::crc(src, c.nbytes, c.f->poly, 0) : 0x5A5A5A5A;
    const zelResult st = c.f->bytes(c.null_src ? nullptr : src, len, c.null_dst ? nullptr : &out[1]);
    FUZZ_EXPECT(st == want && out[0] == 0xA5A5A5A5 && out[1] == want_crc && out[2] == 0xA5A5A5A5,
                "%s bytes: len %d: status %d result 0x%x, want %d 0x%x", c.f->name, len, st, out[1], want,
                want_crc);
}

// Source read-only against a guard page (at its start or end), destination
// in its own canary area.
void check_separate(const Case &c, zelResult want_status)
{
    static GuardedRegion region(max_source);
    region.set_read_only(false);
    const uint8_t *src = c.src_at_start ? region.at_start(c.src, c.nbytes) : region.at_end(c.src, c.nbytes);
    region.set_read_only(true);

    std::array<uint8_t, area_size> area = c.area, want = c.area;
    if (want_status == zelOk)
        model_place(c, model_crc(c, c.src), want.data() + c.dst_at);
    const zelResult st = c.f->fn(c.null_src ? nullptr : src, c.src_off,
                                 c.null_dst ? nullptr : area.data() + c.dst_at, c.dst_off, c.bit_len);
    expect_status(c, "separate", st, want_status);
    expect_bytes(c, "separate", area.data(), want.data(), area_size);
    check_bytes(c, src);
}

// Destination over the source: one buffer, the source between two pads
// taken from the area bytes.
void check_overlap(const Case &c, zelResult want_status)
{
    const size_t pad = 8;
    std::vector<uint8_t> buf(pad + c.nbytes + pad);
    std::copy(c.area.begin(), c.area.begin() + pad, buf.begin());
    std::copy(c.src, c.src + c.nbytes, buf.begin() + pad);
    std::copy(c.area.end() - pad, c.area.end(), buf.end() - pad);
    std::vector<uint8_t> want = buf;
    uint8_t *dst = buf.data() + pad + c.overlap_at;
    if (want_status == zelOk)
        model_place(c, model_crc(c, c.src), want.data() + pad + c.overlap_at);
    const zelResult st = c.f->fn(buf.data() + pad, c.src_off, dst, c.dst_off, c.bit_len);
    expect_status(c, "overlapping", st, want_status);
    expect_bytes(c, "overlapping", buf.data(), want.data(), buf.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Case c = parse(data, size);
    const zelResult want = expected_status(c);
    if (c.overlap && !c.null_src && !c.null_dst && c.nbytes > 0)
        check_overlap(c, want);
    else
        check_separate(c, want);
    return 0;
}
