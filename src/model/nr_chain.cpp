// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The transport-block chain of TS 38.212 for LDPC: TB CRC attachment,
// base-graph selection, code-block segmentation and its inverse.  The CRCs
// are the catalogue's 3GPP models, found by name at compile time and taken
// in the library's bound form; their widths are the lengths L and L'.
#include <cstring>
#include <string_view>

#include "zelmodel.h"
#include "zeley8/catalogue_data.hpp"

namespace {

using zel::detail::catalogue_aliases;
using zel::detail::catalogue_models;

constexpr size_t model_count = std::size(catalogue_models);

// The catalogue index of a model name or alias, exactly as written there.
constexpr size_t index_of(std::string_view name)
{
    for (size_t i = 0; i < model_count; i++)
        if (catalogue_models[i].name == name)
            return i;
    for (const zel::Alias &a : catalogue_aliases)
        if (a.name == name)
            return index_of(a.model);
    return model_count;
}

constexpr size_t crc24a = index_of("gCRC24A");
constexpr size_t crc16 = index_of("gCRC16");
constexpr size_t crc24b = index_of("gCRC24B");
static_assert(crc24a < model_count && crc16 < model_count && crc24b < model_count);

constexpr uint32_t width_of(size_t index)
{
    return static_cast<uint32_t>(catalogue_models[index].width);
}

// 7.2.1: gCRC24A above 3824 bits, gCRC16 up to it.
constexpr uint32_t crc24a_above = 3824;

constexpr size_t tb_crc_index(uint32_t A)
{
    return A > crc24a_above ? crc24a : crc16;
}

const zelmModel *bound_model(size_t index)
{
    const zelmModel *model = nullptr;
    zelmCatalogueModel(index, &model);
    return model;
}

// A CRC of the catalogue over bits 0 .. bit_len - 1.
uint64_t crc_of(size_t index, const uint8_t *bits, uint64_t bit_len)
{
    uint64_t crc = 0;
    zelmCRC_1u(bound_model(index), bits, bit_len, &crc);
    return crc;
}

// Base graphs: the systematic columns of each (K = columns Zc, Kcb =
// columns Zmax), and the lifting sizes of Table 5.3.2-1, a 2^j up to Zmax.
constexpr uint32_t bg1_columns = 22;
constexpr uint32_t bg2_columns = 10;
constexpr uint32_t max_lifting = 384;
constexpr uint32_t lifting_bases[] = {2, 3, 5, 7, 9, 11, 13, 15};

// 7.2.2: base graph 2 for A <= 292, or A <= 3824 and R <= 0.67, or R <= 0.25.
int32_t base_graph(uint32_t A, uint32_t rate_num, uint32_t rate_den)
{
    const uint64_t num = rate_num, den = rate_den;
    const bool low_rate = 100 * num <= 67 * den;
    const bool lowest_rate = 4 * num <= den;
    return A <= 292 || (A <= crc24a_above && low_rate) || lowest_rate ? 2 : 1;
}

// Kb of 5.2.2: all 22 columns for base graph 1, fewer for short blocks of 2.
uint32_t info_columns(int32_t bg, uint32_t B)
{
    if (bg == 1)
        return bg1_columns;
    return B > 640 ? 10 : B > 560 ? 9 : B > 192 ? 8 : 6;
}

// The least lifting size Z with kb Z >= k_prime (there is one: K' <= Kcb).
uint32_t lifting_size(uint32_t kb, uint32_t k_prime)
{
    uint32_t least = max_lifting;
    for (uint32_t a : lifting_bases)
        for (uint32_t z = a; z <= max_lifting; z *= 2)
            if (kb * z >= k_prime && z < least)
                least = z;
    return least;
}

constexpr bool tb_size_valid(uint32_t A)
{
    return A != 0 && A <= ZELM_NR_MAX_TB_BITS;
}

// 5.2.2 for A bits on base graph bg (1 or 2).
zelResult derive(uint32_t A, int32_t bg, zelmNrSegmentation *seg)
{
    if (!tb_size_valid(A))
        return zelErrLength;
    const uint32_t L = width_of(tb_crc_index(A));
    const uint32_t B = A + L;
    const uint32_t columns = bg == 1 ? bg1_columns : bg2_columns;
    const uint32_t kcb = columns * max_lifting;
    uint32_t C = 1, Lcb = 0;
    if (B > kcb) {
        Lcb = width_of(crc24b);
        C = (B + (kcb - Lcb) - 1) / (kcb - Lcb);
    }
    const uint64_t b_prime = uint64_t{B} + uint64_t{C} * Lcb;
    if (b_prime % C != 0)
        return zelmErrSegmentation;
    const auto k_prime = static_cast<uint32_t>(b_prime / C);
    const uint32_t zc = lifting_size(info_columns(bg, B), k_prime);
    const uint32_t K = columns * zc;
    *seg = {A, L, B, bg, C, Lcb, k_prime, K, zc, K - k_prime};
    return zelOk;
}

static_assert(sizeof(zelmNrSegmentation) == 10 * sizeof(uint32_t), "no padding: compared with memcmp");

// Whether `seg` is what derive gives for its A and base graph.
bool is_segmentation(const zelmNrSegmentation &seg)
{
    zelmNrSegmentation want;
    if (seg.baseGraph != 1 && seg.baseGraph != 2)
        return false;
    return derive(seg.A, seg.baseGraph, &want) == zelOk && std::memcmp(&seg, &want, sizeof want) == 0;
}

constexpr uint64_t bytes_of(uint64_t bits)
{
    return (bits + 7) / 8;
}

// C rows of row_bytes fit in len bytes (without overflow).
bool rows_fit(uint32_t C, size_t row_bytes, size_t len)
{
    return row_bytes <= len / C;
}

unsigned bit_at(const uint8_t *bits, uint64_t pos)
{
    return (bits[pos / 8] >> (7 - pos % 8)) & 1u;
}

// Bits pos .. pos + 7, pos first, at the top; all eight lie in the string.
uint8_t byte_at(const uint8_t *bits, uint64_t pos)
{
    const size_t i = static_cast<size_t>(pos / 8);
    const unsigned s = pos % 8;
    if (s == 0)
        return bits[i];
    return static_cast<uint8_t>(bits[i] << s | bits[i + 1] >> (8 - s));
}

void or_bit(uint8_t *bits, uint64_t pos, unsigned bit)
{
    bits[pos / 8] |= static_cast<uint8_t>(bit << (7 - pos % 8));
}

// Bits from .. from + n - 1 of src into bits to .. to + n - 1 of dst, which
// are zeros: bit by bit until dst is at a byte, then a byte at a time.
void or_bits(uint8_t *dst, uint64_t to, const uint8_t *src, uint64_t from, uint64_t n)
{
    for (; n > 0 && to % 8 != 0; n--)
        or_bit(dst, to++, bit_at(src, from++));
    for (; n >= 8; n -= 8, to += 8, from += 8)
        dst[to / 8] = byte_at(src, from);
    for (; n > 0; n--)
        or_bit(dst, to++, bit_at(src, from++));
}

// A CRC field as a bit string, p0 (the top bit of the width) first.
struct Field {
    uint8_t bits[8];
};

Field field_of(uint64_t crc, uint32_t width)
{
    const uint64_t top = crc << (64 - width);
    Field f;
    for (int i = 0; i < 8; i++)
        f.bits[i] = static_cast<uint8_t>(top >> (56 - 8 * i));
    return f;
}

uint64_t value_of(const Field &f, uint32_t width)
{
    uint64_t top = 0;
    for (int i = 0; i < 8; i++)
        top = top << 8 | f.bits[i];
    return top >> (64 - width);
}

// The CRC field of `width` bits at bit `pos`.
uint64_t field_at(const uint8_t *bits, uint64_t pos, uint32_t width)
{
    Field f{};
    or_bits(f.bits, 0, bits, pos, width);
    return value_of(f, width);
}

// Code block r's share of b (the bits of a, then the TB CRC field): bits
// first .. first + count - 1 of b, of which the first in_a lie in a.
struct Share {
    uint64_t first;
    uint64_t count;
    uint64_t in_a;
};

Share share_of(const zelmNrSegmentation &seg, uint32_t r)
{
    const uint64_t count = seg.Kprime - seg.Lcb;
    const uint64_t first = r * count;
    const uint64_t in_a = first >= seg.A ? 0 : (first + count < seg.A ? count : seg.A - first);
    return {first, count, in_a};
}

void write_block(const zelmNrSegmentation &seg, uint32_t r, const uint8_t *a, const Field &tb_field, uint8_t *row)
{
    const Share s = share_of(seg, r);
    std::memset(row, 0, bytes_of(seg.K));
    or_bits(row, 0, a, s.first, s.in_a);
    if (s.count > s.in_a)
        or_bits(row, s.in_a, tb_field.bits, s.first + s.in_a - seg.A, s.count - s.in_a);
    if (seg.Lcb != 0) {
        const Field cb_field = field_of(crc_of(crc24b, row, s.count), seg.Lcb);
        or_bits(row, s.count, cb_field.bits, 0, seg.Lcb);
    }
}

// Joins code block r's share into a and the TB CRC field; the syndrome of
// its CRC24B (0 without one).
uint64_t read_block(const zelmNrSegmentation &seg, uint32_t r, const uint8_t *row, uint8_t *a, Field &tb_field)
{
    const Share s = share_of(seg, r);
    or_bits(a, s.first, row, 0, s.in_a);
    if (s.count > s.in_a)
        or_bits(tb_field.bits, s.first + s.in_a - seg.A, row, s.in_a, s.count - s.in_a);
    if (seg.Lcb == 0)
        return 0;
    return crc_of(crc24b, row, s.count) ^ field_at(row, s.count, seg.Lcb);
}

} // namespace

extern "C" {

ZELM_API zelResult zelmNrSegmentationOf(uint32_t A, uint32_t rateNum, uint32_t rateDen, zelmNrSegmentation *seg)
{
    if (seg == nullptr)
        return zelErrNullPointer;
    if (!tb_size_valid(A))
        return zelErrLength;
    if (rateDen == 0 || rateNum == 0 || rateNum > rateDen)
        return zelmErrCodeRate;
    return derive(A, base_graph(A, rateNum, rateDen), seg);
}

ZELM_API zelResult zelmNrCheckSegmentation(const zelmNrSegmentation *seg)
{
    if (seg == nullptr)
        return zelErrNullPointer;
    if (!is_segmentation(*seg))
        return zelmErrSegmentation;
    return zelOk;
}

// The CRC first, so that b may be a: then the whole bytes stay in place.
ZELM_API zelResult zelmNrAttachTbCrc(const uint8_t *a, size_t aLen, uint32_t A, uint8_t *b, size_t bLen,
                                     uint64_t *crc)
{
    if (a == nullptr || b == nullptr || crc == nullptr)
        return zelErrNullPointer;
    if (!tb_size_valid(A))
        return zelErrLength;
    const size_t model = tb_crc_index(A);
    const uint32_t L = width_of(model);
    if (aLen < bytes_of(A) || bLen < bytes_of(uint64_t{A} + L))
        return zelErrLength;
    const uint64_t value = crc_of(model, a, A);
    const size_t whole = A / 8;
    if (b != a)
        std::memcpy(b, a, whole);
    const uint8_t head = A % 8 == 0 ? 0 : static_cast<uint8_t>(a[whole] & (0xFF00u >> (A % 8)));
    std::memset(b + whole, 0, bytes_of(uint64_t{A} + L) - whole);
    b[whole] = head;
    or_bits(b, A, field_of(value, L).bits, 0, L);
    *crc = value;
    return zelOk;
}

ZELM_API zelResult zelmNrSegment(const zelmNrSegmentation *seg, const uint8_t *a, size_t aLen, uint8_t *blocks,
                                 size_t blocksLen, size_t rowBytes)
{
    if (seg == nullptr || a == nullptr || blocks == nullptr)
        return zelErrNullPointer;
    if (!is_segmentation(*seg))
        return zelmErrSegmentation;
    if (aLen < bytes_of(seg->A) || rowBytes < bytes_of(seg->K) || !rows_fit(seg->C, rowBytes, blocksLen))
        return zelErrLength;
    const Field tb_field = field_of(crc_of(tb_crc_index(seg->A), a, seg->A), seg->L);
    for (uint32_t r = 0; r < seg->C; r++)
        write_block(*seg, r, a, tb_field, blocks + size_t{r} * rowBytes);
    return zelOk;
}

ZELM_API zelResult zelmNrDesegment(const zelmNrSegmentation *seg, const uint8_t *blocks, size_t blocksLen,
                                   size_t rowBytes, uint8_t *a, size_t aLen, uint64_t *syndromes,
                                   size_t syndromeCount, zelmNrVerdict *verdict)
{
    if (seg == nullptr || blocks == nullptr || a == nullptr || syndromes == nullptr || verdict == nullptr)
        return zelErrNullPointer;
    if (!is_segmentation(*seg))
        return zelmErrSegmentation;
    if (rowBytes < bytes_of(seg->Kprime) || !rows_fit(seg->C, rowBytes, blocksLen) || aLen < bytes_of(seg->A) ||
        syndromeCount < seg->C)
        return zelErrLength;
    std::memset(a, 0, bytes_of(seg->A));
    Field tb_field{};
    for (uint32_t r = 0; r < seg->C; r++)
        syndromes[r] = read_block(*seg, r, blocks + size_t{r} * rowBytes, a, tb_field);
    const uint64_t tb_syndrome = crc_of(tb_crc_index(seg->A), a, seg->A) ^ value_of(tb_field, seg->L);
    if (seg->C == 1)
        syndromes[0] = tb_syndrome;
    uint32_t failed = 0;
    for (uint32_t r = 0; r < seg->C; r++)
        failed += syndromes[r] != 0;
    *verdict = {tb_syndrome, failed, failed == 0 && tb_syndrome == 0};
    return zelOk;
}

} // extern "C"
