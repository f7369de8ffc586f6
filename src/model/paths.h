// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The code paths of a bound model: one register update per path and kind,
// each compiled with its own instruction set (fold_path.cpp once per
// vector width), chosen once when the model is bound.
#ifndef ZEL_MODEL_PATHS_H
#define ZEL_MODEL_PATHS_H

#include <cstddef>
#include <cstdint>

#include "bound.h"

namespace zel::model {

// The register after the len bytes at p, from `reg` (both in the engine's domain).
using Update = uint64_t (*)(const Bound &b, uint64_t reg, const uint8_t *p, size_t len);


// The registers after each of lockstep_lanes messages of one length, from
// the model's initial register.
inline constexpr int lockstep_lanes = 4;
using Lockstep = void (*)(const Bound &b, const uint8_t *const *src, size_t len, uint64_t *regs);

// A lockstep of msb models that also copies each message to dst[i].
using LockstepCopy = void (*)(const Bound &b, const uint8_t *const *src, size_t len, uint64_t *regs,
                              uint8_t *const *dst);

// The CRC of the len bytes at p, written to *crc: zelmCRC_8u's last step,
// so that it ends in a jump.
using OneShot = zelResult (*)(const Bound &b, const uint8_t *p, size_t len, uint64_t *crc);

#define ZELM_DECLARE_UPDATES(ns)                                                        \
    namespace ns {                                                                     \
    uint64_t update_msb(const Bound &b, uint64_t reg, const uint8_t *p, size_t len);    \
    uint64_t update_lsb(const Bound &b, uint64_t reg, const uint8_t *p, size_t len);    \
    uint64_t update_crc32c(const Bound &b, uint64_t reg, const uint8_t *p, size_t len); \
    zelResult crc_msb(const Bound &b, const uint8_t *p, size_t len, uint64_t *crc);     \
    zelResult crc_lsb(const Bound &b, const uint8_t *p, size_t len, uint64_t *crc);     \
    zelResult crc_crc32c(const Bound &b, const uint8_t *p, size_t len, uint64_t *crc);  \
    }
#define ZELM_DECLARE_LOCKSTEPS(ns)                                                          \
    namespace ns {                                                                         \
    void lockstep_msb(const Bound &b, const uint8_t *const *src, size_t len, uint64_t *regs);    \
    void lockstep_lsb(const Bound &b, const uint8_t *const *src, size_t len, uint64_t *regs);    \
    void lockstep_crc32c(const Bound &b, const uint8_t *const *src, size_t len, uint64_t *regs); \
    void lockstep_copy_msb(const Bound &b, const uint8_t *const *src, size_t len, uint64_t *regs,  \
                           uint8_t *const *dst);                                                   \
    }
ZELM_DECLARE_UPDATES(bitwise)
ZELM_DECLARE_UPDATES(fold128sse)
ZELM_DECLARE_UPDATES(fold128avx)
ZELM_DECLARE_UPDATES(fold256)
ZELM_DECLARE_UPDATES(fold512)
ZELM_DECLARE_LOCKSTEPS(fold128sse)
ZELM_DECLARE_LOCKSTEPS(fold128avx)
ZELM_DECLARE_LOCKSTEPS(fold256)
ZELM_DECLARE_LOCKSTEPS(fold512)
#undef ZELM_DECLARE_UPDATES
#undef ZELM_DECLARE_LOCKSTEPS

// The updates of every path and kind, at update_index(path, kind), and
// their lockstep forms (none for the bit-serial path).
extern const Update updates[update_count];
extern const OneShot one_shots[update_count];
extern const Lockstep locksteps[update_count];
// Per path (none for the bit-serial one).
extern const LockstepCopy lockstep_copies[zelmPathCount];

// The path this processor runs best, asked of zelcore.
int32_t best_path();

const char *path_name(int32_t path);

} // namespace zel::model

#endif
