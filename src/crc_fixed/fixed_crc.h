// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The four fixed polynomials of the byte-stream and bit-string CRCs.
#ifndef ZEL_FIXED_CRC_H
#define ZEL_FIXED_CRC_H

#include "shift_register.h"

namespace zel {

struct FixedPoly {
    uint64_t poly;
    int degree;
    constexpr uint32_t feedback() const { return register_feedback(poly, degree); }
    constexpr int shift() const { return 32 - degree; }
};

inline constexpr FixedPoly crc16_poly{0x11023, 16};
inline constexpr FixedPoly crc24a_poly{0x1864CFB, 24};
inline constexpr FixedPoly crc24b_poly{0x1800063, 24};
inline constexpr FixedPoly crc24c_poly{0x1B2B117, 24};

} // namespace zel

#endif
