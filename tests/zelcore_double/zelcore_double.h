// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Control of the test-double zelcore: the answer ownGetFeature gives (any
// value for every mask, default 1; or, after zelcoreDoubleSetFeatures, 1
// exactly when every feature of the mask is present), and the calls it has
// seen.  No answer claims a feature this processor lacks.
#ifndef ZELCORE_DOUBLE_H
#define ZELCORE_DOUBLE_H

#include <stdint.h>

#if defined(_WIN32) && defined(ZELCORE_BUILDING)
#  define ZELCORE_DOUBLE_API __declspec(dllexport)
#elif defined(_WIN32)
#  define ZELCORE_DOUBLE_API __declspec(dllimport) /* as zelcore.h declares ownGetFeature */
#else
#  define ZELCORE_DOUBLE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

ZELCORE_DOUBLE_API int32_t ownGetFeature(uint64_t mask);
ZELCORE_DOUBLE_API void zelcoreDoubleSetAnswer(int32_t value);
ZELCORE_DOUBLE_API void zelcoreDoubleSetFeatures(uint64_t present);
ZELCORE_DOUBLE_API int64_t zelcoreDoubleCalls(void);
ZELCORE_DOUBLE_API uint64_t zelcoreDoubleLastMask(void);
/* The features of this processor, which bound every answer. */
ZELCORE_DOUBLE_API uint64_t zelcoreDoubleProcessorFeatures(void);

#ifdef __cplusplus
}
#endif

#endif
