// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Fuzz target of the general CRC, zelsCRC_8u, against the bit-serial
// reference and an independent statement of the status rule.
//
// Input (fuzz_support.h reads it; make_corpus.py writes it):
//   byte 0        polynomial kind: 0..4 built-in (v mod 7), 5..12 admitted
//                 degree (admitted_poly(v)), 13..15 v itself (any degree)
//   bytes 1..8    v
//   bytes 9..12   initial value
//   byte 13       record: 0 none, 1 or 3 made for the polynomial, 2 made for
//                 another (admitted_poly(w), never the polynomial itself)
//   bytes 14..21  w
//   byte 22       feature answer of the test double: 0 absent, 1 or 3
//                 present, 2 the value of bytes 23..26 (any, zero included)
//   bytes 23..26  raw answer
//   byte 27       call: 0 null message, 1 null result, 2 length 0,
//                 3 negative length (bytes 23..26), 4..31 the message
//   byte 28       alignment of the heap copy (mod 64)
//   bytes 29..    the message
//
// Each message is checked three times: at the start of a read-only page
// after a guard page, at the end of a read-only page before one, and in an
// exactly sized heap block at the chosen alignment (AddressSanitizer), so a
// read outside the message is a crash.  The record lies read-only against a
// guard page too.  A call that must fail gets a message pointer into the
// guard page, so any read faults.
#include <algorithm>
#include <cstring>
#include <memory>

#include "crc_general/opt_poly.h"
#include "fuzz_support.h"
#include "guarded.h"
#include "reference.h"
#include "target.h"
#include "zelcore_double.h"
#include "zeley8.h"
#include "zeley8/record.hpp"

namespace {

constexpr size_t max_message = size_t{1} << 17;

const auto &builtin_polys = zel::builtin_polys;

struct Case {
    uint64_t poly;
    uint32_t init;
    int record_kind;  // 0 none, 1 own, 2 other
    uint64_t other_poly;
    int32_t answer;
    int call;  // 0 null message, 1 null result, 2 zero length, 3 negative, 4 normal
    int32_t bad_len;
    size_t align;
    const uint8_t *msg;
    size_t len;
};

uint64_t choose_poly(uint8_t kind, uint64_t v)
{
    if (kind % 16 < 5)
        return builtin_polys[v % builtin_polys.size()];
    if (kind % 16 < 13)
        return admitted_poly(v);
    return v;
}

Case parse(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    Case c{};
    const uint8_t kind = in.u8();
    c.poly = choose_poly(kind, in.u64());
    c.init = in.u32();
    const uint8_t rec = in.u8() % 4;
    c.record_kind = rec == 3 ? 1 : rec;
    c.other_poly = admitted_poly(in.u64());
    if (c.other_poly == c.poly)
        c.other_poly ^= 1;
    const uint8_t answer_kind = in.u8() % 4;
    const int32_t raw_answer = in.i32();
    c.answer = answer_kind == 0 ? 0 : answer_kind == 2 ? raw_answer : 1;
    const uint8_t call = in.u8() % 32;
    c.call = std::min<int>(call, 4);
    c.bad_len = raw_answer < 0 ? raw_answer : -1 - raw_answer;
    c.align = in.u8() % 64;
    c.msg = in.rest();
    c.len = std::min(in.rest_size(), max_message);
    if (c.len == 0 && c.call == 4)
        c.call = 2;
    return c;
}

bool is_builtin(uint64_t poly)
{
    return std::find(std::begin(builtin_polys), std::end(builtin_polys), poly) != std::end(builtin_polys);
}

bool degree_admitted(uint64_t poly)
{
    const int n = ref::degree(poly);
    return n == 8 || n == 16 || n == 24 || n == 32;
}

// The status the header promises: pointers, then length; with the feature a
// built-in polynomial folds whatever the record; then degree, then the
// record's polynomial; the bitwise fallback is a warning only when folding
// was possible.
zelResult expected_status(const Case &c, const CrcOptPoly *rec)
{
    if (c.call == 0 || c.call == 1)
        return zelErrNullPointer;
    if (c.call == 2 || c.call == 3)
        return zelErrLength;
    const bool folding = c.answer != 0;
    if (folding && is_builtin(c.poly))
        return zelOk;
    if (!degree_admitted(c.poly))
        return zelErrPolyDegree;
    if (rec != nullptr && rec->poly != c.poly)
        return zelErrPolyMismatch;
    return folding && rec == nullptr ? zelWarnBitwiseFallback : zelOk;
}

// The record of the case: made by the generator, or for an inadmissible
// polynomial a record that claims it, with arbitrary constants.
CrcOptPoly make_record(const Case &c)
{
    CrcOptPoly rec;
    std::memset(&rec, 0x3C, sizeof rec);
    const uint64_t poly = c.record_kind == 1 ? c.poly : c.other_poly;
    if (zelsGenCRCOptPoly_8u(poly, &rec) != zelOk)
        rec.poly = poly;
    return rec;
}

// The record, read-only against a guard page.
const CrcOptPoly *place_record(const CrcOptPoly &rec)
{
    static GuardedRegion region(sizeof rec);
    region.set_read_only(false);
    const uint8_t *p = region.at_end(reinterpret_cast<const uint8_t *>(&rec), sizeof rec);
    region.set_read_only(true);
    return reinterpret_cast<const CrcOptPoly *>(p);
}

struct Placement {
    const char *name;
    const uint8_t *src;
};

void check_call(const Case &c, const CrcOptPoly *rec, const Placement &at, zelResult want_status,
                uint32_t want_crc)
{
    uint32_t out[3] = {0xA5A5A5A5, 0x5A5A5A5A, 0xA5A5A5A5};
    const int32_t len = c.call == 2 ? 0 : c.call == 3 ? c.bad_len : static_cast<int32_t>(c.len);
    const uint8_t *src = c.call == 0 ? nullptr : at.src;
    uint32_t *result = c.call == 1 ? nullptr : &out[1];
    const int64_t queries = zelcoreDoubleCalls();

    const zelResult st = zelsCRC_8u(src, len, c.poly, rec, c.init, result);
    const char *rec_name = rec == nullptr ? "none" : c.record_kind == 1 ? "own" : "other";
    FUZZ_EXPECT(st == want_status, "%s: poly 0x%llx len %d record %s answer %d: status %d, want %d",
                at.name, static_cast<unsigned long long>(c.poly), len, rec_name, c.answer, st, want_status);
    const uint32_t want_out = st < 0 ? 0x5A5A5A5A : want_crc;
    FUZZ_EXPECT(out[0] == 0xA5A5A5A5 && out[2] == 0xA5A5A5A5 && out[1] == want_out,
                "%s: poly 0x%llx len %d record %s answer %d init 0x%x: result 0x%x, want 0x%x", at.name,
                static_cast<unsigned long long>(c.poly), len, rec_name, c.answer, c.init, out[1], want_out);
    const int64_t want_queries = st == zelErrNullPointer || st == zelErrLength ? 0 : target::queries(c.answer);
    FUZZ_EXPECT(zelcoreDoubleCalls() - queries == want_queries, "%s: %lld feature queries, want %lld",
                at.name, static_cast<long long>(zelcoreDoubleCalls() - queries),
                static_cast<long long>(want_queries));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static GuardedRegion region(max_message);
    const Case c = parse(data, size);
    const CrcOptPoly *rec = c.record_kind == 0 ? nullptr : place_record(make_record(c));
    zelcoreDoubleSetAnswer(c.answer);

    const zelResult want_status = expected_status(c, rec);
    const uint32_t want_crc = want_status >= 0 ? ref::crc(c.msg, c.len, c.poly, c.init) : 0;
    if (c.call != 4) {  // nothing may be read: the message pointer is the guard page
        check_call(c, rec, {"error call", region.at_end(c.msg, 0)}, want_status, want_crc);
        return 0;
    }

    region.set_read_only(false);
    const uint8_t *start = region.at_start(c.msg, c.len);
    region.set_read_only(true);
    check_call(c, rec, {"at page start", start}, want_status, want_crc);

    region.set_read_only(false);
    const uint8_t *end = region.at_end(c.msg, c.len);
    region.set_read_only(true);
    check_call(c, rec, {"at page end", end}, want_status, want_crc);

    std::unique_ptr<uint8_t[]> heap(new uint8_t[c.align + c.len]);
    std::memcpy(heap.get() + c.align, c.msg, c.len);
    check_call(c, rec, {"heap", heap.get() + c.align}, want_status, want_crc);
    return 0;
}
