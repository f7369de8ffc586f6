/* SPDX-License-Identifier: BSD-3-Clause */
/* SPDX-FileCopyrightText: the zeley8 authors */
/*
 * zeley8: exact CRCs of degree 8, 16, 24 and 32, bit-serial or by
 * carry-less multiplication.
 *
 * CRC convention of every function: the CRC of a message M of L bytes for a
 * generator polynomial P of degree n and initial value I is
 *     (M * x^n + I * x^(8L)) mod P
 * with the first message bit as the highest coefficient (each byte most
 * significant bit first), only I's low n bits counting, no bit reflection and
 * no final inversion.  A result word holds the CRC in bits 0..n-1 and zeros
 * above.  Polynomials are 64-bit values that include the x^n term
 * (0x11021 is x^16 + x^12 + x^5 + 1).
 *
 * Every function validates its arguments first; on an error (negative
 * status) nothing is written.  No function allocates, keeps state or logs;
 * any number of threads may call any function at once.
 */
#ifndef ZELEY8_H
#define ZELEY8_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(ZELEY8_BUILDING)
#    define ZEL_API __declspec(dllexport)
#  else
#    define ZEL_API __declspec(dllimport)
#  endif
#else
#  define ZEL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status of a call: 0 success, negative an error (nothing written),
 * positive a warning (the result is written and correct). */
typedef int32_t zelResult;
enum {
    zelOk = 0,
    zelWarnBitwiseFallback = 53, /* computed bit-serially: no record given for a
                                    polynomial outside the built-in seven */
    zelErrPolyMismatch = -5,     /* the record was made for another polynomial */
    zelErrLength = -6,           /* length (bytes or bits) below 1 */
    zelErrNullPointer = -8,      /* a required pointer is null */
    zelErrBitOffset = -32,       /* a bit offset is negative */
    zelErrPolyDegree = -228      /* degree of the polynomial not 8, 16, 24 or 32 */
};

/* Both records have one layout whatever #pragma pack is in force where this
 * header is included: zelLibVersion is laid out naturally (pack 8) and
 * CrcOptPoly at pack 4, each between its own push and pop, and every offset
 * is asserted below. */

/* Release and processor target of the loaded library: 48 bytes. */
#pragma pack(push, 8)
typedef struct zelLibVersion {
    int32_t major;
    int32_t minor;
    int32_t update;
    int32_t revision;
    char cpuCode[4];       /* "y8" and two zero bytes */
    const char *name;      /* "zelE SSE4.2 (y8)" */
    const char *version;   /* "2022.0.0 (r0x131e93b0)" */
    const char *buildDate; /* "Mmm dd yyyy", day blank-padded */
} zelLibVersion;
#pragma pack(pop)

/* Optimisation record of one polynomial: 92 bytes, little-endian, no padding.
 * Filled by zelsGenCRCOptPoly_8u and passed back to zelsCRC_8u.  With
 * P' = P * x^(32-n): mu = floor(x^64 / P') and k[i] = x^e[i] mod P' for the
 * exponents 64, 96, 160, 224, ..., 1056 (128j -/+ 32), 2016, 2080. */
#pragma pack(push, 4)
typedef struct CrcOptPoly {
    uint64_t poly;  /* P exactly as given to the generator */
    uint64_t mu;    /* Barrett constant, degree 32 */
    uint32_t k[19]; /* folding constants */
} CrcOptPoly;
#pragma pack(pop)

/* Compile-time checks in any language version: static_assert from C++11,
 * _Static_assert from C11, otherwise an array whose size is negative when
 * the condition fails. */
#if (defined(__cplusplus) && __cplusplus >= 201103L) || (defined(_MSVC_LANG) && _MSVC_LANG >= 201103L)
#  define ZEL_STATIC_ASSERT(c, m) static_assert(c, m)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#  define ZEL_STATIC_ASSERT(c, m) _Static_assert(c, m)
#else
#  define ZEL_STATIC_ASSERT_NAME2(line) zel_static_assert_##line
#  define ZEL_STATIC_ASSERT_NAME(line) ZEL_STATIC_ASSERT_NAME2(line)
#  define ZEL_STATIC_ASSERT(c, m) typedef char ZEL_STATIC_ASSERT_NAME(__LINE__)[(c) ? 1 : -1]
#endif
ZEL_STATIC_ASSERT(offsetof(zelLibVersion, major) == 0, "zelLibVersion.major at byte 0");
ZEL_STATIC_ASSERT(offsetof(zelLibVersion, minor) == 4, "zelLibVersion.minor at byte 4");
ZEL_STATIC_ASSERT(offsetof(zelLibVersion, update) == 8, "zelLibVersion.update at byte 8");
ZEL_STATIC_ASSERT(offsetof(zelLibVersion, revision) == 12, "zelLibVersion.revision at byte 12");
ZEL_STATIC_ASSERT(offsetof(zelLibVersion, cpuCode) == 16, "zelLibVersion.cpuCode at byte 16");
ZEL_STATIC_ASSERT(offsetof(zelLibVersion, name) == 24, "zelLibVersion.name at byte 24");
ZEL_STATIC_ASSERT(offsetof(zelLibVersion, version) == 32, "zelLibVersion.version at byte 32");
ZEL_STATIC_ASSERT(offsetof(zelLibVersion, buildDate) == 40, "zelLibVersion.buildDate at byte 40");
ZEL_STATIC_ASSERT(sizeof(zelLibVersion) == 48, "zelLibVersion is 48 bytes");
ZEL_STATIC_ASSERT(offsetof(CrcOptPoly, poly) == 0, "CrcOptPoly.poly at byte 0");
ZEL_STATIC_ASSERT(offsetof(CrcOptPoly, mu) == 8, "CrcOptPoly.mu at byte 8");
ZEL_STATIC_ASSERT(offsetof(CrcOptPoly, k) == 16, "CrcOptPoly.k at byte 16");
ZEL_STATIC_ASSERT(sizeof(CrcOptPoly) == 92, "CrcOptPoly is 92 bytes");

/* The constant version record; same address on every call, never null. */
ZEL_API const zelLibVersion *zeleGetLibVersion(void);

/* Fixed CRCs from initial value 0 over `len` bytes, written to *crc:
 * CRC16 with 0x11023, CRC24A (0x1864CFB), CRC24B (0x1800063),
 * CRC24C (0x1B2B117).
 * Checks: src or crc null -> zelErrNullPointer; len < 1 -> zelErrLength. */
ZEL_API zelResult zelsCRC16_8u(const uint8_t *src, int32_t len, uint32_t *crc);
ZEL_API zelResult zelsCRC24a_8u(const uint8_t *src, int32_t len, uint32_t *crc);
ZEL_API zelResult zelsCRC24b_8u(const uint8_t *src, int32_t len, uint32_t *crc);
ZEL_API zelResult zelsCRC24c_8u(const uint8_t *src, int32_t len, uint32_t *crc);

/* The same CRCs over a bit string of `bitLen` bits.
 * Bit numbering of these four functions: bit i of a buffer is bit i % 8
 * (weight 2^(i % 8)) of byte i / 8, and a partial last byte contributes its
 * LOW bitLen % 8 bits.  This is not the order of 3GPP TS 38.212, where bit a0
 * is the most significant bit of byte 0 and parity bit p0 (the CRC's highest
 * coefficient) comes first: for that order use zel::crc_bits and zel::nr in
 * zeley8.hpp, or zelsCRC_8u on the whole bytes and the last bits one at a
 * time (examples/lte_crc.c).
 * The CRC is that of ceil(bitLen / 8) bytes
 * from src, the first byte with its bits below (srcBitOffset mod 32) cleared
 * (offsets 8..31 clear it whole), the last byte keeping only its low
 * bitLen mod 8 bits when that is not 0.  The CRC (k = n/8 bytes) goes to dst:
 * at dstBitOffset 0 as k bytes, least significant first; at any other offset
 * t = dstBitOffset mod 32 as the word W = CRC << t, OR-ed into dst[0] and
 * dst[k], replacing dst[1..k-1].  The source is only read.
 * Checks: src or dst null -> zelErrNullPointer; bitLen < 1 -> zelErrLength;
 * an offset negative -> zelErrBitOffset. */
ZEL_API zelResult zelsCRC16_1u(const uint8_t *src, int32_t srcBitOffset, uint8_t *dst,
                               int32_t dstBitOffset, int32_t bitLen);
ZEL_API zelResult zelsCRC24a_1u(const uint8_t *src, int32_t srcBitOffset, uint8_t *dst,
                                int32_t dstBitOffset, int32_t bitLen);
ZEL_API zelResult zelsCRC24b_1u(const uint8_t *src, int32_t srcBitOffset, uint8_t *dst,
                                int32_t dstBitOffset, int32_t bitLen);
ZEL_API zelResult zelsCRC24c_1u(const uint8_t *src, int32_t srcBitOffset, uint8_t *dst,
                                int32_t dstBitOffset, int32_t bitLen);

/* Fills *optPoly for `poly` (writes exactly its 92 bytes, at any address).
 * Checks: optPoly null -> zelErrNullPointer; degree not 8, 16, 24, 32 ->
 * zelErrPolyDegree. */
ZEL_API zelResult zelsGenCRCOptPoly_8u(uint64_t poly, CrcOptPoly *optPoly);

/* General CRC of `len` bytes for `poly` from `init`, written to *crc.
 * The seven built-in polynomials (0x11023, 0x11021, 0x18BB7, 0x1864CFB,
 * 0x1800063, 0x1B2B117, 0x104C11DB7) fold by carry-less multiplication
 * without a record; any other polynomial folds with its record from
 * zelsGenCRCOptPoly_8u, and without one is computed bit-serially with
 * zelWarnBitwiseFallback.  On a processor without carry-less multiplication
 * every call is bit-serial and a record given must match `poly`.
 * Checks: src or crc null -> zelErrNullPointer; len < 1 -> zelErrLength;
 * bad degree -> zelErrPolyDegree; record for another polynomial ->
 * zelErrPolyMismatch. */
ZEL_API zelResult zelsCRC_8u(const uint8_t *src, int32_t len, uint64_t poly,
                             const CrcOptPoly *optPoly, uint32_t init, uint32_t *crc);

#ifdef __cplusplus
}
#endif

#endif /* ZELEY8_H */
