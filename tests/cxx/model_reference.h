// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The tests' bit-serial reference (model/model_reference.h) over zel::Model.
#ifndef ZEL_CXX_MODEL_REFERENCE_H
#define ZEL_CXX_MODEL_REFERENCE_H

#include <cstddef>
#include <cstdint>

#include "model/model_reference.h"
#include "zeley8/model.hpp"

namespace mref {

using model_ref::mask;

constexpr model_ref::Model of(const zel::Model &m)
{
    return {m.width, m.poly, m.init, m.refin, m.refout, m.xorout};
}

constexpr uint64_t crc(const zel::Model &m, const uint8_t *data, size_t len)
{
    return model_ref::crc(of(m), data, len);
}

// CRC of the first bit_len bits, each byte's most significant bit first.
constexpr uint64_t crc_msb_bits(const zel::Model &m, const uint8_t *data, size_t bit_len)
{
    return model_ref::crc_bits(of(m), data, bit_len);
}

// The register (reflected as the output is) after a message and its CRC.
constexpr uint64_t residue(const zel::Model &m, const uint8_t *data, size_t len)
{
    return model_ref::residue_after_bits(of(m), data, len);
}

} // namespace mref

#endif
