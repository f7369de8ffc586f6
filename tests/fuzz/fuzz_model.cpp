// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Fuzz target of libzelmodel against the bit-serial model reference
// (tests/model/model_reference.h): any model of widths 1..64, bound on a
// path the test double is made to choose, and every way to compute a CRC.
//
// Input (fuzz_support.h reads it; make_corpus.py writes it):
//   byte 0        width: 1 + v % 64
//   byte 1        bit 0 refin, bit 1 refout, bits 2..7 the path (v % 5,
//                 zelmPath numbering), forced through the double's features
//   bytes 2..25   poly, init, xorout (each masked to the width)
//   bytes 26..27  seed of the split into pieces (zero: one piece)
//   byte 28       alignment of the heap copy (mod 64)
//   byte 29       bits left off the last byte for zelmCRC_1u (mod 8)
//   bytes 30..    the message
//
// The message is computed one-shot at the start of a page after a guard
// page, at the end of a page before one, and in an exactly sized heap block
// at the chosen alignment (AddressSanitizer), so a read outside it crashes;
// then in pieces (empty ones among them), as the combination of two parts,
// as a batch of its quarters and the rest, as a bit string (or refused on a
// model with refin), and the model's check and residue.  A path is checked to be the one forced when this processor
// has its features (the double reports no others).
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "fuzz_support.h"
#include "guarded.h"
#include "model/model_paths.h"
#include "model/model_reference.h"
#include "zelcore_double.h"
#include "zelmodel.h"

namespace {

using model_paths::params_of;

constexpr size_t max_message = size_t{1} << 16;

struct Case {
    model_ref::Model model;
    const model_paths::Path *path;
    uint16_t split_seed;
    size_t align;
    unsigned dropped_bits;
    const uint8_t *msg;
    size_t len;
};

Case parse(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    Case c{};
    const int width = 1 + in.u8() % 64;
    const uint8_t flags = in.u8();
    const uint64_t mask = model_ref::mask(width);
    c.model.width = width;
    c.model.refin = flags & 1;
    c.model.refout = (flags >> 1) & 1;
    c.path = &model_paths::paths[(flags >> 2) % zelmPathCount];
    c.model.poly = in.u64() & mask;
    c.model.init = in.u64() & mask;
    c.model.xorout = in.u64() & mask;
    c.split_seed = static_cast<uint16_t>(in.u8() | in.u8() << 8);
    c.align = in.u8() % 64;
    c.dropped_bits = in.u8() % 8;
    c.msg = in.rest();
    c.len = std::min(in.rest_size(), max_message);
    return c;
}

#define MODEL_FORMAT "width %d poly 0x%llx init 0x%llx refin %d refout %d xorout 0x%llx, path %s, len %zu"
#define MODEL_ARGS(c)                                                                                          \
    (c).model.width, static_cast<unsigned long long>((c).model.poly),                                          \
        static_cast<unsigned long long>((c).model.init), (c).model.refin, (c).model.refout,                   \
        static_cast<unsigned long long>((c).model.xorout), (c).path->name, (c).len

void expect_crc(const Case &c, const char *what, zelResult status, uint64_t got, uint64_t want)
{
    FUZZ_EXPECT(status == zelOk && got == want, MODEL_FORMAT ": %s: status %d crc 0x%llx, want 0x%llx", MODEL_ARGS(c),
                what, status, static_cast<unsigned long long>(got), static_cast<unsigned long long>(want));
}

uint64_t one_shot(const zelmModel &model, const uint8_t *src, size_t len, zelResult &status)
{
    uint64_t crc = 0;
    status = zelmCRC_8u(&model, src, len, &crc);
    return crc;
}

void check_one_shot(const Case &c, const zelmModel &model, uint64_t want)
{
    static GuardedRegion region(max_message);
    zelResult status;
    uint64_t got = one_shot(model, region.at_start(c.msg, c.len), c.len, status);
    expect_crc(c, "one-shot after a guard page", status, got, want);
    got = one_shot(model, region.at_end(c.msg, c.len), c.len, status);
    expect_crc(c, "one-shot before a guard page", status, got, want);
    const std::unique_ptr<uint8_t[]> block(new uint8_t[c.align + c.len]);
    std::memcpy(block.get() + c.align, c.msg, c.len);
    got = one_shot(model, block.get() + c.align, c.len, status);
    expect_crc(c, "one-shot in an exact heap block", status, got, want);
}

// Pieces of random sizes from the split seed, empty ones among them, each
// in a heap block of its own size.
void check_pieces(const Case &c, const zelmModel &model, uint64_t want)
{
    std::minstd_rand rng(c.split_seed + 1u);
    zelmState state;
    zelResult status = zelmStart(&model, &state);
    for (size_t at = 0; status == zelOk && at < c.len;) {
        const size_t bound = size_t{1} << (rng() % 14);
        const size_t piece = c.split_seed == 0 ? c.len : std::min(c.len - at, static_cast<size_t>(rng()) % (bound + 1));
        const std::vector<uint8_t> copy(c.msg + at, c.msg + at + piece);
        status = zelmUpdate_8u(&model, &state, copy.data(), piece);
        at += piece;
    }
    uint64_t got = 0;
    if (status == zelOk)
        status = zelmFinish(&model, &state, &got);
    expect_crc(c, "pieces", status, got, want);
}

void check_combine(const Case &c, const zelmModel &model, const std::vector<uint64_t> &prefix_crcs)
{
    const size_t split = c.len == 0 ? 0 : c.split_seed % (c.len + 1);
    const uint64_t crc_a = prefix_crcs[split];
    const uint64_t crc_b = model_ref::crc(c.model, c.msg + split, c.len - split);
    uint64_t got = 0;
    const zelResult status = zelmCombine(&model, crc_a, crc_b, c.len - split, &got);
    expect_crc(c, "combine", status, got, prefix_crcs[c.len]);
}

// The message cut into four quarters (a run of one length, which the fold
// paths compute side by side) and the rest, each in a heap block of its own
// size, as one batch.
void check_many(const Case &c, const zelmModel &model)
{
    constexpr size_t count = 5;
    const size_t quarter = c.len / 4;
    std::vector<std::vector<uint8_t>> parts;
    const uint8_t *src[count];
    size_t len[count];
    uint64_t crc[count + 1];
    for (size_t i = 0; i < count; i++) {
        const size_t at = i * quarter;
        parts.emplace_back(c.msg + at, c.msg + (i < 4 ? at + quarter : c.len));
        src[i] = parts[i].data();
        len[i] = parts[i].size();
        crc[i] = 0;
    }
    crc[count] = 0x5A5A5A5A5A5A5A5Aull;
    const zelResult status = zelmCRCMany_8u(&model, src, len, count, crc);
    for (size_t i = 0; i < count; i++)
        expect_crc(c, i < 4 ? "batch, a quarter" : "batch, the rest", status, crc[i],
                   model_ref::crc(c.model, parts[i].data(), len[i]));
    FUZZ_EXPECT(crc[count] == 0x5A5A5A5A5A5A5A5Aull, MODEL_FORMAT ": batch written past its end", MODEL_ARGS(c));
}

// The message's bits but the last few, its bytes ending before a guard page.
void check_bits(const Case &c, const zelmModel &model)
{
    static GuardedRegion region(max_message);
    const uint64_t bits = c.len == 0 ? 0 : 8 * uint64_t{c.len} - c.dropped_bits;
    uint64_t got = 0x5A5A5A5A5A5A5A5Aull;
    const zelResult status = zelmCRC_1u(&model, region.at_end(c.msg, c.len), bits, &got);
    if (c.model.refin) {
        FUZZ_EXPECT(status == zelmErrReflected && got == 0x5A5A5A5A5A5A5A5Aull,
                    MODEL_FORMAT ": bit string with refin: status %d, crc 0x%llx", MODEL_ARGS(c), status,
                    static_cast<unsigned long long>(got));
        return;
    }
    expect_crc(c, "bit string", status, got, model_ref::crc_bits(c.model, c.msg, bits));
}

void check_check_and_residue(const Case &c, const zelmModel &model)
{
    static const uint8_t digits[9] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    uint64_t check = 0, residue = 0;
    const zelResult status = zelmCheck(&model, &check, &residue);
    expect_crc(c, "check", status, check, model_ref::crc(c.model, digits, 9));
    expect_crc(c, "residue", status, residue, model_ref::residue(c.model));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Case c = parse(data, size);
    const zelmParams p = params_of(c.model);
    zelmModel model;
    zelcoreDoubleSetFeatures(c.path->features);
    const zelResult bound = zelmBind(&p, &model);
    zelcoreDoubleSetAnswer(1);
    FUZZ_EXPECT(bound == zelOk, MODEL_FORMAT ": zelmBind status %d", MODEL_ARGS(c), bound);
    int32_t path = -1;
    const char *name = nullptr;
    FUZZ_EXPECT(zelmPath(&model, &path, &name) == zelOk, MODEL_FORMAT ": zelmPath failed", MODEL_ARGS(c));
    const bool present = (c.path->features & ~zelcoreDoubleProcessorFeatures()) == 0;
    FUZZ_EXPECT(!present || path == c.path->id, MODEL_FORMAT ": bound on path %d", MODEL_ARGS(c), path);

    const std::vector<uint64_t> prefix_crcs = model_ref::prefix_crcs(c.model, c.msg, c.len);
    check_one_shot(c, model, prefix_crcs[c.len]);
    check_pieces(c, model, prefix_crcs[c.len]);
    check_combine(c, model, prefix_crcs);
    check_many(c, model);
    check_bits(c, model);
    check_check_and_residue(c, model);
    return 0;
}
