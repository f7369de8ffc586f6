// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// zelsCRC_8u: validates, asks zelcore for carry-less multiplication, and
// hands the message to exactly one engine.  Builds that fold 256 bits wide
// ask first for VPCLMULQDQ with it and, only when told no, for carry-less
// multiplication alone, folding 128 bits wide then.
//
// With the feature, the seven built-in polynomials fold without looking at
// the caller's record (0x18BB7 on its dedicated engine); any other
// polynomial folds with a matching record, or runs bit-serially with
// zelWarnBitwiseFallback when none is given.  Without the feature every
// polynomial runs bit-serially, and a record given must still match.
#include <array>
#include <type_traits>
#include <cstring>

#include "engines.h"
#include "opt_poly.h"
#include "zelcore/zelcore.h"

namespace zel {
namespace {

// The seven polynomials served without the caller's record, found with one
// multiplication: the top three bits of poly * hash_multiplier are distinct
// for the seven.  A route without a record is the dedicated 0x18BB7 engine;
// the empty slot holds a polynomial that hashes elsewhere, so it never matches.
struct Route {
    uint64_t poly;
    const CrcOptPoly *record;
    int32_t degree;
};

constexpr uint64_t hash_multiplier = 0xE1FAB9D78C7E134F;

constexpr unsigned route_slot(uint64_t poly)
{
    return static_cast<unsigned>((poly * hash_multiplier) >> 61);
}

constexpr std::array<Route, 8> make_routes()
{
    std::array<Route, 8> routes{};
    for (Route &r : routes)
        r = {builtin_records[0].poly, nullptr, 0};
    for (const CrcOptPoly &rec : builtin_records) {
        const bool dedicated = &rec == &builtin_records[builtin_t10dif];
        routes[route_slot(rec.poly)] = {rec.poly, dedicated ? nullptr : &rec, poly_degree(rec.poly)};
    }
    return routes;
}

constexpr bool routes_complete(const std::array<Route, 8> &routes)
{
    for (const CrcOptPoly &rec : builtin_records)
        if (routes[route_slot(rec.poly)].poly != rec.poly)
            return false;
    return true;
}

constexpr std::array<Route, 8> routes = make_routes();
static_assert(routes_complete(routes), "hash_multiplier must separate the seven polynomials");

// The fold the processor can run: none, 128 bits wide, or wide (256 or 512
// bits) in the builds that have it.
enum class Fold { none, narrow, wide };

#if ZEL_FOLD_VECTOR_BITS >= 256
constexpr uint64_t wide_fold_features =
    ZEL_FEATURE_VPCLMULQDQ | ZEL_FEATURE_PCLMULQDQ | (ZEL_FOLD_VECTOR_BITS >= 512 ? ZEL_FEATURE_AVX512F : 0);
#endif

Fold available_fold()
{
#if ZEL_FOLD_VECTOR_BITS >= 256
    if (ownGetFeature(wide_fold_features) != 0)
        return Fold::wide;
#endif
    return ownGetFeature(ZEL_FEATURE_PCLMULQDQ) != 0 ? Fold::narrow : Fold::none;
}

zelResult fold_with_record(Fold fold, const uint8_t *src, uint32_t init, int32_t len, int32_t degree,
                           const CrcOptPoly *record, uint32_t *crc)
{
#if ZEL_FOLD_VECTOR_BITS >= 256
    if (fold == Fold::wide)
        return ownCrcFoldWide(src, init, len, degree, record, crc);
#endif
    (void)fold;
    return ownCrcFold(src, init, len, degree, record, crc);
}

zelResult fold_t10dif(Fold fold, const uint8_t *src, uint32_t init, int32_t len, int32_t degree, uint32_t *crc)
{
#if ZEL_FOLD_VECTOR_BITS >= 256
    if (fold == Fold::wide)
        return ownCrcFoldT10DifWide(src, init, len, degree, nullptr, crc);
#endif
    (void)fold;
    return ownCrcFoldT10Dif(src, init, len, degree, nullptr, crc);
}

bool record_matches(const CrcOptPoly *record, uint64_t poly)
{
    uint64_t recorded;
    std::memcpy(&recorded, reinterpret_cast<const uint8_t *>(record) + offsetof(CrcOptPoly, poly),
                sizeof recorded);
    return recorded == poly;
}

// The entry after the feature query: the route of the polynomial and the
// engine that serves it with `fold` (a Fold, or one fixed at compile time).
template <class FoldChoice>
[[gnu::always_inline]] inline zelResult route(FoldChoice fold, const uint8_t *src, int32_t len, uint64_t poly,
                                              const CrcOptPoly *optPoly, uint32_t init, uint32_t *crc)
{
    const Route &r = routes[route_slot(poly)];
    const bool builtin = r.poly == poly;
    const bool can_fold = fold != Fold::none;

    if (can_fold && builtin) {
        if (r.record == nullptr)
            return fold_t10dif(fold, src, init, len, r.degree, crc);
        return fold_with_record(fold, src, init, len, r.degree, r.record, crc);
    }
    const int degree = poly_degree(poly);
    if (!degree_admitted(degree))
        return zelErrPolyDegree;
    if (optPoly != nullptr && !record_matches(optPoly, poly))
        return zelErrPolyMismatch;
    if (!can_fold)
        return ownCrcBitwise(src, len, poly, init, crc);
    if (optPoly != nullptr)
        return fold_with_record(fold, src, init, len, degree, optPoly, crc);
    ownCrcBitwise(src, len, poly, init, crc);
    return zelWarnBitwiseFallback;
}

} // namespace
} // namespace zel

extern "C" ZEL_API zelResult zelsCRC_8u(const uint8_t *src, int32_t len, uint64_t poly,
                                        const CrcOptPoly *optPoly, uint32_t init, uint32_t *crc)
{
    using namespace zel;
    if (src == nullptr || crc == nullptr)
        return zelErrNullPointer;
    if (len < 1)
        return zelErrLength;
    // The arguments wait in memory while the processor is asked: six stores
    // and six loads, instead of six registers saved, filled and emptied.
    Fold fold;
    {
        struct {
            const uint8_t *src;
            uint64_t poly;
            const CrcOptPoly *optPoly;
            uint32_t *crc;
            int32_t len;
            uint32_t init;
        } args{src, poly, optPoly, crc, len, init};
        asm("" : : "m"(args));
        fold = available_fold();
        asm("" : "+m"(args));
        src = args.src, poly = args.poly, optPoly = args.optPoly, crc = args.crc, len = args.len, init = args.init;
    }
#if ZEL_FOLD_VECTOR_BITS >= 256
    // The wide fold with its choice known to the compiler: the route to it
    // straight, without testing the fold again.
    if (fold == Fold::wide)
        return route(std::integral_constant<Fold, Fold::wide>{}, src, len, poly, optPoly, init, crc);
#endif
    return route(fold, src, len, poly, optPoly, init, crc);
}
