// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Every timed CRC behind one call shape, crc(p, len, init) -> CRC, so that
// the timing loops and the cross-check treat zeley8 and its peers alike.
// `takes_init` tells whether `init` enters the CRC (a chained caller passes
// the previous result there) or is ignored (the fixed functions).
#ifndef ZEL_BENCH_IMPLEMENTATIONS_H
#define ZEL_BENCH_IMPLEMENTATIONS_H

#include <isa-l/crc.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <string_view>

#include "peers.h"
#include "zeley8.hpp"

namespace bench {

// A catalogue model's polynomial with its x^n term, as zelsCRC_8u takes it.
constexpr uint64_t catalogue_poly(std::string_view name)
{
    const zel::Model &model = *zel::find_model(name);
    return uint64_t{1} << model.width | model.poly;
}

// Polynomials of the caller, outside the built-in seven: folded with their
// record, and without one on the bitwise engine (unreflected, in zeley8's
// convention).
inline constexpr uint64_t caller_poly16 = catalogue_poly("CRC-16/ARC");
inline constexpr uint64_t caller_poly24 = catalogue_poly("CRC-24/FLEXRAY-A");
inline constexpr uint64_t caller_poly32 = catalogue_poly("CRC-32/ISCSI");

struct CallerRecords {
    CrcOptPoly poly24;
    CrcOptPoly poly32;
};

struct Zeley8General {
    static constexpr bool takes_init = true;
    uint64_t poly;
    const CrcOptPoly *record;

    zelResult status(const uint8_t *p, int32_t len, uint32_t init, uint32_t *crc) const
    {
        return zelsCRC_8u(p, len, poly, record, init, crc);
    }
    uint32_t operator()(const uint8_t *p, int32_t len, uint32_t init) const
    {
        uint32_t crc;
        status(p, len, init, &crc);
        return crc;
    }
};

using FixedBytesFn = zelResult (*)(const uint8_t *, int32_t, uint32_t *);
using FixedBitsFn = zelResult (*)(const uint8_t *, int32_t, uint8_t *, int32_t, int32_t);

template <FixedBytesFn Fn>
struct Zeley8FixedBytes {
    static constexpr bool takes_init = false;
    uint32_t operator()(const uint8_t *p, int32_t len, uint32_t) const
    {
        uint32_t crc;
        Fn(p, len, &crc);
        return crc;
    }
};

// The bit-string function over whole bytes (offsets 0, bitLen = 8 len); the
// CRC bytes come out least significant first.
template <FixedBitsFn Fn>
struct Zeley8FixedBits {
    static constexpr bool takes_init = false;
    uint32_t operator()(const uint8_t *p, int32_t len, uint32_t) const
    {
        uint8_t dst[4] = {};
        Fn(p, 0, dst, 0, 8 * len);
        return dst[0] | uint32_t{dst[1]} << 8 | uint32_t{dst[2]} << 16;
    }
};

// ISA-L's SSE-class kernels (PCLMULQDQ on xmm, as zeley8's y8 build),
// exported by the library but not declared in its header; the dispatched
// functions above pick the widest kernel the processor has.
extern "C" uint16_t crc16_t10dif_01(uint16_t seed, const uint8_t *buf, uint64_t len);
extern "C" uint32_t crc32_ieee_01(uint32_t seed, const uint8_t *buf, uint64_t len);

struct IsalT10Dif {
    static constexpr bool takes_init = true;
    uint32_t operator()(const uint8_t *p, int32_t len, uint32_t init) const
    {
        return crc16_t10dif(static_cast<uint16_t>(init), p, static_cast<uint64_t>(len));
    }
};

struct IsalCrc32Ieee {
    static constexpr bool takes_init = true;
    uint32_t operator()(const uint8_t *p, int32_t len, uint32_t init) const
    {
        return crc32_ieee(init, p, static_cast<uint64_t>(len));
    }
};

struct IsalSseT10Dif {
    static constexpr bool takes_init = true;
    uint32_t operator()(const uint8_t *p, int32_t len, uint32_t init) const
    {
        return crc16_t10dif_01(static_cast<uint16_t>(init), p, static_cast<uint64_t>(len));
    }
};

struct IsalSseCrc32Ieee {
    static constexpr bool takes_init = true;
    uint32_t operator()(const uint8_t *p, int32_t len, uint32_t init) const
    {
        return crc32_ieee_01(init, p, static_cast<uint64_t>(len));
    }
};

struct LibdeflateCrc32 {
    static constexpr bool takes_init = true;
    uint32_t operator()(const uint8_t *p, int32_t len, uint32_t init) const
    {
        return libdeflate_crc32(init, p, static_cast<size_t>(len));
    }
};

struct ZlibCrc32 {
    static constexpr bool takes_init = true;
    uint32_t operator()(const uint8_t *p, int32_t len, uint32_t init) const
    {
        return static_cast<uint32_t>(crc32(init, p, static_cast<uInt>(len)));
    }
};

struct TableCrc24a {
    static constexpr bool takes_init = true;
    uint32_t operator()(const uint8_t *p, int32_t len, uint32_t init) const
    {
        return table_crc24a(p, static_cast<size_t>(len), init);
    }
};

struct Slice8Crc32 {
    static constexpr bool takes_init = true;
    uint32_t operator()(const uint8_t *p, int32_t len, uint32_t init) const
    {
        return slice8_crc32(init, p, static_cast<size_t>(len));
    }
};

template <uint64_t Poly>
struct NaiveCrc {
    static constexpr bool takes_init = true;
    uint32_t operator()(const uint8_t *p, int32_t len, uint32_t init) const
    {
        return naive_crc<Poly>(p, static_cast<size_t>(len), init);
    }
};

} // namespace bench

#endif
