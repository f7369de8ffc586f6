/* SPDX-License-Identifier: BSD-3-Clause */
/* SPDX-FileCopyrightText: the zeley8 authors */
/*
 * zelcore: processor-feature query shared by the zel libraries.
 *
 * ownGetFeature(mask) returns non-zero when the processor (and, for the AVX
 * family, the operating system) offers every feature in `mask`, zero
 * otherwise.  Cheap: CPUID is read once per process and the answer kept.
 * Callable from any thread at any time.
 */
#ifndef ZELCORE_H
#define ZELCORE_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(ZELCORE_BUILDING)
#    define ZELCORE_API __declspec(dllexport)
#  else
#    define ZELCORE_API __declspec(dllimport)
#  endif
#else
#  define ZELCORE_API __attribute__((visibility("default")))
#endif

#define ZEL_FEATURE_SSE2       0x0001u
#define ZEL_FEATURE_SSE3       0x0002u
#define ZEL_FEATURE_SSSE3      0x0004u
#define ZEL_FEATURE_SSE41      0x0008u
#define ZEL_FEATURE_SSE42      0x0010u
#define ZEL_FEATURE_POPCNT     0x0020u
#define ZEL_FEATURE_AVX        0x0040u
#define ZEL_FEATURE_AVX2       0x0080u
#define ZEL_FEATURE_BMI1       0x0100u
#define ZEL_FEATURE_BMI2       0x0200u
#define ZEL_FEATURE_AES        0x0400u
#define ZEL_FEATURE_PCLMULQDQ  0x0800u
#define ZEL_FEATURE_VPCLMULQDQ 0x1000u
#define ZEL_FEATURE_AVX512F    0x2000u
#define ZEL_FEATURE_LZCNT      0x4000u
#define ZEL_FEATURE_AVX512BW   0x8000u
#define ZEL_FEATURE_AVX512VL   0x10000u
#define ZEL_FEATURE_AVX512DQ   0x20000u

#ifdef __cplusplus
extern "C" {
#endif

ZELCORE_API int32_t ownGetFeature(uint64_t mask);

#ifdef __cplusplus
}
#endif

#endif /* ZELCORE_H */
