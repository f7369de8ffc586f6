// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The transport-block chain of TS 38.212 for LDPC: TB CRC attachment,
// base-graph selection, code-block segmentation and its inverse.  The CRCs
// are the catalogue's 3GPP models, found by name at compile time and taken
// in the library's bound form; their widths are the lengths L and L'.
#include <array>
#include <cstring>
#include <new>
#include <string_view>

#include "common/gf2.h"
#include "paths.h"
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

// The CRC of bits 0 .. bit_len - 1 under a bound model.
uint64_t crc_bits(const zelmModel *model, const uint8_t *bits, uint64_t bit_len)
{
    uint64_t crc = 0;
    zelmCRC_1u(model, bits, bit_len, &crc);
    return crc;
}

// A CRC of the catalogue over bits 0 .. bit_len - 1.
uint64_t crc_of(size_t index, const uint8_t *bits, uint64_t bit_len)
{
    return crc_bits(bound_model(index), bits, bit_len);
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
    if (from % 8 == 0) {
        const uint64_t whole = n / 8 * 8;
        std::memcpy(dst + to / 8, src + from / 8, static_cast<size_t>(whole / 8));
        n -= whole, to += whole, from += whole;
    }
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
    if (pos % 8 == 0 && width % 8 == 0) {
        uint64_t value = 0;
        for (uint32_t i = 0; i < width / 8; i++)
            value = value << 8 | bits[pos / 8 + i];
        return value;
    }
    Field f{};
    or_bits(f.bits, 0, bits, pos, width);
    return value_of(f, width);
}

// The CRC field of `width` bits into the zero bits at `pos`.
inline void or_field(uint8_t *bits, uint64_t pos, uint64_t crc, uint32_t width)
{
    if (pos % 8 == 0 && width % 8 == 0) {
        for (uint32_t i = 0; i < width / 8; i++)
            bits[pos / 8 + i] = static_cast<uint8_t>(crc >> (width - 8 - 8 * i));
        return;
    }
    or_bits(bits, pos, field_of(crc, width).bits, 0, width);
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

// One pass over the code blocks gives both CRCs.  Each block's n bits D of
// b fold once modulo the product P = gCRC24A * gCRC24B (degree 48, one of
// the engine's models), d = D * x^48 mod P, and since both factors divide P,
//     CRC24B(D) = D * x^24 mod gCRC24B = (d mod gCRC24B) * x^-24,
//     CRC24A(D) = (d mod gCRC24A) * x^-24,
// x being invertible modulo either (both have an x^0 term).  The TB CRC
// joins the blocks' CRC24As by Horner's rule, CRC(X || D) = CRC(X) * x^n +
// CRC(D); every block's D has the same n.  The fold copies the bytes it
// reads, so that the copy into the rows (or back into a) runs beside the
// products instead of in a pass of its own.
//
// Reducing and multiplying by a fixed power of x are linear maps of d's
// bits: a table of the images of every value of each digit of d (a byte or
// a nibble), x^(e + bk + j) mod g for bit j of digit k of b bits, gives
// them in one lookup per digit.

// A CRC polynomial P of degree w as gf2.h takes it: G = P * x^(64 - w),
// a polynomial below P held times x^(64 - w), at the top of the word.
struct Modulus {
    int shift;     // 64 - w
    uint64_t g;    // G without x^64
};

constexpr Modulus modulus_of(size_t index)
{
    const zel::Model &m = catalogue_models[index];
    return {64 - m.width, m.poly << (64 - m.width)};
}

constexpr Modulus crc24a_mod = modulus_of(crc24a);
constexpr Modulus crc24b_mod = modulus_of(crc24b);

constexpr bool plain_crc(size_t index)
{
    const zel::Model &m = catalogue_models[index];
    return m.init == 0 && m.xorout == 0 && !m.refin && !m.refout && (m.poly & 1) != 0;
}
static_assert(plain_crc(crc24a) && plain_crc(crc24b) && plain_crc(crc16),
              "the 3GPP CRCs: register from zero, no reflection, no final XOR");

// x^e mod P, e of either sign, at the top of the word.
constexpr uint64_t x_pow_mod(int64_t e, Modulus m)
{
    uint64_t s = uint64_t{1} << m.shift;
    for (; e < 0; e++)
        s = zel::gf2::divided_by_x(s, m.g);
    for (; e > 0; e--)
        s = zel::gf2::times_x(s, m.g);
    return s;
}

// v * x^e mod g, one lookup per digit of v (`digits` of `digit_bits`
// bits); a paired table holds a second such map in the entries' high halves.
template <int digits, int digit_bits>
struct PowerTable {
    static constexpr int count = digits;
    static constexpr unsigned values = 1u << digit_bits;
    uint64_t entry[digits][values];

    constexpr uint64_t operator()(uint64_t v) const
    {
        uint64_t r = 0;
        for (int k = 0; k < digits; k++)
            r ^= entry[k][(v >> (digit_bits * k)) & (values - 1)];
        return r;
    }
};

// From x^e mod P (at the top of the word): every entry follows by steps
// of x and sums.
template <class Table>
constexpr Table power_table(uint64_t x_pow_e, Modulus m)
{
    Table t{};
    uint64_t s = x_pow_e;
    for (int k = 0; k < Table::count; k++) {
        for (unsigned j = 1; j < Table::values; j *= 2, s = zel::gf2::times_x(s, m.g))
            t.entry[k][j] = s >> m.shift;
        for (unsigned v = 3; v < Table::values; v++)
            if ((v & (v - 1)) != 0)
                t.entry[k][v] = t.entry[k][v & (v - 1)] ^ t.entry[k][v & (0u - v)];
    }
    return t;
}

template <class Table>
constexpr Table times_x_pow(int64_t e, Modulus m)
{
    return power_table<Table>(x_pow_mod(e, m), m);
}

template <class Table>
constexpr Table paired(Table low, const Table &high)
{
    for (int k = 0; k < Table::count; k++)
        for (unsigned v = 0; v < Table::values; v++)
            low.entry[k][v] |= high.entry[k][v] << 32;
    return low;
}

constexpr uint32_t low_half(uint64_t v)
{
    return static_cast<uint32_t>(v);
}

constexpr uint32_t high_half(uint64_t v)
{
    return static_cast<uint32_t>(v >> 32);
}

static_assert(width_of(crc24a) == 24 && width_of(crc24b) == 24);
// d (48 bits) by bytes; a CRC field or register (24 bits) by nibbles, the
// run-time Horner steps quicker to make so.
using FoldTable = PowerTable<6, 8>;
using FieldTable = PowerTable<6, 4>;
using HornerTable = FieldTable;

// CRC24A(D) low, CRC24B(D) high.
constexpr auto crcs_of_d = paired(times_x_pow<FoldTable>(-24, crc24a_mod), times_x_pow<FoldTable>(-24, crc24b_mod));
constexpr auto times_x_pow_minus_24 = times_x_pow<FieldTable>(-24, crc24a_mod);
// CRC24B(X || F) = (CRC24B(X) ^ F) * x^24: the last block ends in the TB CRC field.
constexpr auto crc24b_with_field = times_x_pow<FieldTable>(24, crc24b_mod);
// x^(2^i) mod gCRC24A, for x^n by its binary digits.
constexpr int max_share_log2 = 14;
static_assert(uint64_t{bg1_columns} * max_lifting < uint64_t{1} << max_share_log2);

constexpr auto doublings = [] {
    std::array<HornerTable, max_share_log2> t{};
    for (int i = 0; i < max_share_log2; i++)
        t[i] = times_x_pow<HornerTable>(int64_t{1} << i, crc24a_mod);
    return t;
}();

// Multiplication by x^n mod gCRC24A, the Horner step over a block's n bits.
HornerTable horner_step(uint64_t n)
{
    uint64_t s = 1;
    for (int i = 0; i < max_share_log2; i++)
        if ((n >> i) & 1)
            s = doublings[i](s);
    return power_table<HornerTable>(s << crc24a_mod.shift, crc24a_mod);
}

// P with its x^w term.
constexpr uint64_t full_poly(size_t index)
{
    const zel::Model &m = catalogue_models[index];
    return m.poly | uint64_t{1} << m.width;
}

constexpr uint64_t product_poly(uint64_t a, uint64_t b)
{
    uint64_t p = 0;
    for (int i = 0; i < 64; i++)
        if ((b >> i) & 1)
            p ^= a << i;
    return p;
}

const zelmModel *product_model()
{
    static const zelmModel model = [] {
        const auto width = static_cast<int32_t>(width_of(crc24a) + width_of(crc24b));
        const uint64_t poly = product_poly(full_poly(crc24a), full_poly(crc24b)) & zel::gf2::low_mask(width);
        const zelmParams params{poly, 0, 0, width, 0, 0, {}};
        zelmModel m;
        zelmBind(&params, &m);
        return m;
    }();
    return &model;
}

// d of the `bits` at p.
uint64_t fold_bits(const uint8_t *p, uint64_t bits)
{
    return crc_bits(product_model(), p, bits);
}

// Lanes of blocks whose shares are whole bytes fold in lockstep, copying
// their bytes on the way, where the processor has a carry-less path.
struct Lanes {
    static constexpr int count = zel::model::lockstep_lanes;
    const zel::model::Bound &bound;
    zel::model::LockstepCopy fold_copy;

    // The product model is zelmBind's, so it holds a valid bound form.
    explicit Lanes(uint64_t share_bits)
        : bound(*std::launder(reinterpret_cast<const zel::model::Bound *>(product_model()))),
          fold_copy(share_bits % 8 == 0 ? zel::model::lockstep_copies[zel::model::path_of_update(bound.update)]
                                        : nullptr)
    {
    }

    // d of blocks r .. r + count - 1, of len bytes each at strides of the
    // source and destination, copied on the way.
    void fold(uint32_t r, size_t len, const uint8_t *from, size_t from_stride, uint8_t *to, size_t to_stride,
              uint64_t *d) const
    {
        const uint8_t *src[count];
        uint8_t *dst[count];
        for (int i = 0; i < count; i++) {
            src[i] = from + (r + i) * from_stride;
            dst[i] = to + (r + i) * to_stride;
        }
        uint64_t regs[count];
        fold_copy(bound, src, len, regs, dst);
        for (int i = 0; i < count; i++)
            d[i] = zel::model::output(bound, regs[i]);
    }
};

// Code block r of one TB of C > 1 blocks: its share of a, the bytes after
// it cleared (the rest of its share, its CRC24B, the filler bits).
uint8_t *start_block(const zelmNrSegmentation &seg, uint32_t r, const uint8_t *a, uint8_t *blocks, size_t row_bytes)
{
    const Share s = share_of(seg, r);
    uint8_t *row = blocks + size_t{r} * row_bytes;
    const auto head = static_cast<size_t>(s.in_a / 8);
    std::memset(row + head, 0, static_cast<size_t>(bytes_of(seg.K)) - head);
    or_bits(row, 0, a, s.first, s.in_a);
    return row;
}

// The bytes of a row after its share of whole bytes and its CRC24B: a few,
// cleared in place rather than by a call.
void clear_filler(const zelmNrSegmentation &seg, uint8_t *row)
{
    const auto end = static_cast<size_t>(bytes_of(seg.K));
    for (auto i = static_cast<size_t>(seg.Kprime / 8); i < end; i++)
        row[i] = 0;
}

// Code block r's CRC24B from d, the fold of its share, into its row; its
// CRC24A.
uint64_t finish_block(const zelmNrSegmentation &seg, uint8_t *row, uint64_t d)
{
    const uint64_t crcs = crcs_of_d(d);
    or_field(row, seg.Kprime - seg.Lcb, high_half(crcs), seg.Lcb);
    return low_half(crcs);
}

// The TB CRC by Horner's rule over blocks of n bits.
struct TbCrc {
    HornerTable step;
    uint64_t crc = 0;

    explicit TbCrc(uint64_t n) : step(horner_step(n)) {}
    void add(uint64_t block_crc) { crc = step(crc) ^ block_crc; }
};

// What either way keeps as it walks the C > 1 blocks of n bits of b each:
// the first ones go in lanes while a whole lane of them is left before
// the last block.
struct Walk {
    uint32_t last;
    uint64_t n;
    size_t share_bytes;
    Lanes lanes;
    TbCrc tb;

    explicit Walk(const zelmNrSegmentation &seg)
        : last(seg.C - 1), n(seg.Kprime - seg.Lcb), share_bytes(static_cast<size_t>(n / 8)), lanes(n), tb(n)
    {
    }
    bool in_lanes(uint32_t r) const { return lanes.fold_copy != nullptr && last - r >= Lanes::count; }
};

// Every block's share and CRC24B, the TB CRC from the same folds.
void segment_blocks(const zelmNrSegmentation &seg, const uint8_t *a, uint8_t *blocks, size_t row_bytes)
{
    Walk w(seg);
    uint32_t r = 0;
    for (; w.in_lanes(r); r += Lanes::count) {
        uint64_t d[Lanes::count];
        w.lanes.fold(r, w.share_bytes, a, w.share_bytes, blocks, row_bytes, d);
        for (int i = 0; i < Lanes::count; i++) {
            uint8_t *row = blocks + size_t{r + i} * row_bytes;
            clear_filler(seg, row);
            w.tb.add(finish_block(seg, row, d[i]));
        }
    }
    for (; r < w.last; r++) {
        uint8_t *row = start_block(seg, r, a, blocks, row_bytes);
        w.tb.add(finish_block(seg, row, fold_bits(row, w.n)));
    }
    // The last block's share of a is n - L bits: the Horner step is x^n * x^-L.
    uint8_t *row = start_block(seg, w.last, a, blocks, row_bytes);
    const uint64_t crcs = crcs_of_d(fold_bits(row, w.n - seg.L));
    const uint64_t tb_crc = times_x_pow_minus_24(w.tb.step(w.tb.crc)) ^ low_half(crcs);
    or_field(row, w.n - seg.L, tb_crc, seg.L);
    const uint64_t cb_crc = crc24b_with_field(high_half(crcs) ^ tb_crc);
    or_field(row, w.n, cb_crc, seg.Lcb);
}

// Code block r's syndrome from d, the fold of its n bits of b, and its CRC24A.
struct BlockCheck {
    uint64_t syndrome;
    uint64_t crc24a;
};

BlockCheck check_block(const zelmNrSegmentation &seg, const uint8_t *row, uint64_t d)
{
    const uint64_t n = seg.Kprime - seg.Lcb;
    const uint64_t crcs = crcs_of_d(d);
    return {high_half(crcs) ^ field_at(row, n, seg.Lcb), low_half(crcs)};
}

// The way back for C > 1: every block's syndrome into `syndromes` and its
// share of a into a (where or_bits writes, zeros); the TB syndrome
// CRC24A(a) ^ field, from CRC24A(a || field) = (CRC24A(a) ^ field) * x^L.
uint64_t desegment_blocks(const zelmNrSegmentation &seg, const uint8_t *blocks, size_t row_bytes, uint8_t *a,
                          uint64_t *syndromes)
{
    Walk w(seg);
    uint32_t r = 0;
    for (; w.in_lanes(r); r += Lanes::count) {
        uint64_t d[Lanes::count];
        w.lanes.fold(r, w.share_bytes, blocks, row_bytes, a, w.share_bytes, d);
        for (int i = 0; i < Lanes::count; i++) {
            const BlockCheck check = check_block(seg, blocks + size_t{r + i} * row_bytes, d[i]);
            syndromes[r + i] = check.syndrome;
            w.tb.add(check.crc24a);
        }
    }
    // The last block's share of b ends in the TB CRC field, which a has no room for.
    for (; r <= w.last; r++) {
        const uint8_t *row = blocks + size_t{r} * row_bytes;
        const Share s = share_of(seg, r);
        or_bits(a, s.first, row, 0, s.in_a);
        const BlockCheck check = check_block(seg, row, fold_bits(row, w.n));
        syndromes[r] = check.syndrome;
        w.tb.add(check.crc24a);
    }
    return times_x_pow_minus_24(w.tb.crc);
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
    or_field(b, A, value, L);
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
    if (seg->C > 1) {
        segment_blocks(*seg, a, blocks, rowBytes);
        return zelOk;
    }
    std::memset(blocks, 0, bytes_of(seg->K));
    or_bits(blocks, 0, a, 0, seg->A);
    or_field(blocks, seg->A, crc_of(tb_crc_index(seg->A), blocks, seg->A), seg->L);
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
    // or_bits fills zeros; shares of whole bytes are copied over whatever is there.
    if (seg->A % 8 != 0 || (seg->Kprime - seg->Lcb) % 8 != 0)
        std::memset(a, 0, bytes_of(seg->A));
    uint64_t tb_syndrome = 0;
    if (seg->C > 1) {
        tb_syndrome = desegment_blocks(*seg, blocks, rowBytes, a, syndromes);
    } else {
        or_bits(a, 0, blocks, 0, seg->A);
        tb_syndrome = crc_of(tb_crc_index(seg->A), a, seg->A) ^ field_at(blocks, seg->A, seg->L);
        syndromes[0] = tb_syndrome;
    }
    uint32_t failed = 0;
    for (uint32_t r = 0; r < seg->C; r++)
        failed += syndromes[r] != 0;
    *verdict = {tb_syndrome, failed, failed == 0 && tb_syndrome == 0};
    return zelOk;
}

} // extern "C"
