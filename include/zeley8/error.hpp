// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// zel::Error: a negative zelResult of the library, or of an argument the C++
// layer rejects before calling it.
#ifndef ZELEY8_ERROR_HPP
#define ZELEY8_ERROR_HPP

#include <stdexcept>
#include <string>

#include "zeley8.h"

namespace zel {

// The C++ layer's own status, beyond those of zeley8.h: a bit-granular call
// (crc_bits, nr::attach, nr::check) on a reflected model, which has no
// most-significant-bit-first order.
inline constexpr zelResult errReflectedModel = -1000;

// Thrown, not returned: a CRC call fails only on a programming error (a
// model the library cannot compute, a bit position beyond the buffer), so the
// return value stays the CRC itself.  Positive statuses are not errors.
class Error : public std::runtime_error {
public:
    explicit Error(zelResult status)
        : std::runtime_error(std::string("zeley8: ") + describe(status)), status_(status) {}

    zelResult status() const noexcept { return status_; }

    static const char *describe(zelResult status) noexcept
    {
        switch (status) {
        case zelErrPolyMismatch: return "record made for another polynomial (zelErrPolyMismatch)";
        case zelErrLength: return "length or bit position out of range (zelErrLength)";
        case zelErrNullPointer: return "null pointer (zelErrNullPointer)";
        case zelErrBitOffset: return "bit offset out of range (zelErrBitOffset)";
        case zelErrPolyDegree: return "polynomial, width or value out of range (zelErrPolyDegree)";
        case errReflectedModel: return "reflected model in a bit-granular call (zel::errReflectedModel)";
        default: return "unknown status";
        }
    }

private:
    zelResult status_;
};

namespace detail {

inline void check(zelResult status)
{
    if (status < 0)
        throw Error(status);
}

} // namespace detail
} // namespace zel

#endif
