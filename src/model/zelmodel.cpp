// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The C interface of zelmodel: argument checks, the bound model in the
// caller's zelmModel, and the register in and out of the engine's domain.
#include <cstring>
#include <new>

#include "derive.h"
#include "paths.h"
#include "zelmodel.h"

namespace zel::model {
namespace {

const uint8_t check_message[9] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

// The bound model in `m`, or null when it is not one zelmBind made: the
// tag carries the update's index, so a stray index is refused too.
const Bound *bound_of(const zelmModel *m)
{
    const Bound *b = std::launder(reinterpret_cast<const Bound *>(m));
    const bool valid = b->update < update_count && b->tag == (bound_tag ^ b->update);
    return valid ? b : nullptr;
}

uint64_t update(const Bound &b, uint64_t reg, const uint8_t *src, size_t len)
{
    return updates[b.update](b, reg, src, len);
}

// The engine's register for a model register (msb order, `width` bits).
uint64_t engine_register(const Bound &b, uint64_t model_reg)
{
    return b.kind == Kind::msb ? model_reg << b.shift : gf2::reflect(model_reg, b.params.width);
}

// The model register that gives `crc`.
uint64_t register_of(const Bound &b, uint64_t crc)
{
    const uint64_t value = crc ^ b.xorout;
    const uint64_t reg = b.params.refout ? gf2::reflect(value, b.params.width) : value;
    return reg;
}

// Arithmetic modulo P through G = P * x^s: a top-aligned register a * x^s
// times any b, mod G, is (a * b mod P) * x^s.
uint64_t mul_mod(uint64_t a, uint64_t b, uint64_t g)
{
    uint64_t r = 0;
    for (int i = 63; i >= 0; i--) {
        r = gf2::times_x(r, g);
        if ((b >> i) & 1)
            r ^= a;
    }
    return r;
}

// x^(8 n) mod G by squaring, from x^8 mod G.
uint64_t x_pow_8n_mod(uint64_t n, uint64_t g)
{
    uint64_t base = gf2::x_pow_mod(8, g), result = 1;
    for (; n != 0; n >>= 1) {
        if (n & 1)
            result = mul_mod(result, base, g);
        base = mul_mod(base, base, g);
    }
    return result;
}

bool same_lengths(const size_t *len, int n)
{
    for (int i = 1; i < n; i++)
        if (len[i] != len[0])
            return false;
    return true;
}

uint64_t top_poly(const Bound &b)
{
    return b.params.poly << b.shift;
}

} // namespace
} // namespace zel::model

using namespace zel::model;
namespace gf2 = zel::gf2;

extern "C" {

ZELM_API zelResult zelmBind(const zelmParams *params, zelmModel *model)
{
    if (params == nullptr || model == nullptr)
        return zelErrNullPointer;
    const zelResult status = validate(*params);
    if (status != zelOk)
        return status;
    Bound b = derive(*params);
    b.update = update_index(best_path(), b.kind);
    b.tag = bound_tag ^ b.update;
    std::memset(model, 0, sizeof *model);
    new (model) Bound(b);
    return zelOk;
}

ZELM_API zelResult zelmParamsOf(const zelmModel *model, zelmParams *params)
{
    if (model == nullptr || params == nullptr)
        return zelErrNullPointer;
    const Bound *b = bound_of(model);
    if (b == nullptr)
        return zelmErrModel;
    *params = b->params;
    return zelOk;
}

ZELM_API zelResult zelmCRC_8u(const zelmModel *model, const uint8_t *src, size_t len, uint64_t *crc)
{
    if (model == nullptr || crc == nullptr || (src == nullptr && len != 0))
        return zelErrNullPointer;
    const Bound *b = bound_of(model);
    if (b == nullptr)
        return zelmErrModel;
    return one_shots[b->update](*b, src, len, crc);
}

ZELM_API zelResult zelmStart(const zelmModel *model, zelmState *state)
{
    if (model == nullptr || state == nullptr)
        return zelErrNullPointer;
    const Bound *b = bound_of(model);
    if (b == nullptr)
        return zelmErrModel;
    *state = zelmState{{b->init_reg, 0, 0, 0}};
    return zelOk;
}

ZELM_API zelResult zelmUpdate_8u(const zelmModel *model, zelmState *state, const uint8_t *src, size_t len)
{
    if (model == nullptr || state == nullptr || (src == nullptr && len != 0))
        return zelErrNullPointer;
    const Bound *b = bound_of(model);
    if (b == nullptr)
        return zelmErrModel;
    state->opaque[0] = update(*b, state->opaque[0], src, len);
    return zelOk;
}

ZELM_API zelResult zelmFinish(const zelmModel *model, const zelmState *state, uint64_t *crc)
{
    if (model == nullptr || state == nullptr || crc == nullptr)
        return zelErrNullPointer;
    const Bound *b = bound_of(model);
    if (b == nullptr)
        return zelmErrModel;
    *crc = output(*b, state->opaque[0]);
    return zelOk;
}

// Runs of lockstep_lanes messages of one length fold in lockstep; the
// others one by one.
ZELM_API zelResult zelmCRCMany_8u(const zelmModel *model, const uint8_t *const *src, const size_t *len,
                                  size_t count, uint64_t *crc)
{
    if (model == nullptr || ((src == nullptr || len == nullptr || crc == nullptr) && count != 0))
        return zelErrNullPointer;
    for (size_t i = 0; i < count; i++)
        if (src[i] == nullptr && len[i] != 0)
            return zelErrNullPointer;
    const Bound *b = bound_of(model);
    if (b == nullptr)
        return zelmErrModel;
    const Lockstep lockstep = locksteps[b->update];
    for (size_t i = 0; i < count;) {
        if (lockstep != nullptr && count - i >= lockstep_lanes && same_lengths(len + i, lockstep_lanes)) {
            uint64_t regs[lockstep_lanes];
            lockstep(*b, src + i, len[i], regs);
            for (int j = 0; j < lockstep_lanes; j++)
                crc[i + j] = output(*b, regs[j]);
            i += lockstep_lanes;
        } else {
            crc[i] = output(*b, update(*b, b->init_reg, src[i], len[i]));
            i++;
        }
    }
    return zelOk;
}

// The register is linear in its start: R(B from R_A) = R(B from init) +
// (R_A + init) * x^(8 lenB) mod P.
ZELM_API zelResult zelmCombine(const zelmModel *model, uint64_t crcA, uint64_t crcB, uint64_t lenB, uint64_t *crc)
{
    if (model == nullptr || crc == nullptr)
        return zelErrNullPointer;
    const Bound *b = bound_of(model);
    if (b == nullptr)
        return zelmErrModel;
    const uint64_t mask = gf2::low_mask(b->params.width);
    if (((crcA | crcB) & ~mask) != 0)
        return zelmErrParameter;
    const uint64_t g = top_poly(*b);
    const uint64_t carried = (register_of(*b, crcA) ^ b->params.init) << b->shift;
    const uint64_t shifted = mul_mod(carried, x_pow_8n_mod(lenB, g), g) >> b->shift;
    *crc = output(*b, engine_register(*b, register_of(*b, crcB) ^ shifted));
    return zelOk;
}

ZELM_API zelResult zelmCRC_1u(const zelmModel *model, const uint8_t *src, uint64_t bitLen, uint64_t *crc)
{
    if (model == nullptr || crc == nullptr || (src == nullptr && bitLen != 0))
        return zelErrNullPointer;
    const Bound *b = bound_of(model);
    if (b == nullptr)
        return zelmErrModel;
    if (b->kind != Kind::msb)
        return zelmErrReflected;
    const size_t whole = static_cast<size_t>(bitLen / 8);
    uint64_t reg = update(*b, b->init_reg, src, whole);
    const int tail = static_cast<int>(bitLen % 8);
    for (int i = 0; i < tail; i++) {
        reg ^= uint64_t{(src[whole] >> (7 - i)) & 1u} << 63;
        reg = gf2::times_x(reg, b->serial_poly);
    }
    *crc = output(*b, reg);
    return zelOk;
}

// The residue: the CRC field brings X = xorout as the register sees it, so
// the register ends at X * x^w mod P, X's bits shifted in from zero.
ZELM_API zelResult zelmCheck(const zelmModel *model, uint64_t *check, uint64_t *residue)
{
    if (model == nullptr || check == nullptr || residue == nullptr)
        return zelErrNullPointer;
    const Bound *b = bound_of(model);
    if (b == nullptr)
        return zelmErrModel;
    const int w = b->params.width;
    const uint64_t g = top_poly(*b);
    const uint64_t x = b->params.refout ? gf2::reflect(b->xorout, w) : b->xorout;
    const uint64_t reg = mul_mod(x << b->shift, gf2::x_pow_mod(w, g), g) >> b->shift;
    *check = output(*b, update(*b, b->init_reg, check_message, sizeof check_message));
    *residue = b->params.refout ? gf2::reflect(reg, w) : reg;
    return zelOk;
}

ZELM_API zelResult zelmPath(const zelmModel *model, int32_t *path, const char **name)
{
    if (model == nullptr || path == nullptr || name == nullptr)
        return zelErrNullPointer;
    const Bound *b = bound_of(model);
    if (b == nullptr)
        return zelmErrModel;
    *path = path_of_update(b->update);
    *name = path_name(*path);
    return zelOk;
}

} // extern "C"
