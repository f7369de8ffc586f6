// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// zel::Error: a negative status of zeley8.h or zelmodel.h, or of an argument
// the C++ layer rejects before calling them.
#ifndef ZELEY8_ERROR_HPP
#define ZELEY8_ERROR_HPP

#include <stdexcept>
#include <string>

#include "zeley8.h"
#include "zelmodel.h"

namespace zel {

// A bit-granular call (crc_bits, nr::attach, nr::check) on a model with
// refin, which has no most-significant-bit-first order.
inline constexpr zelResult errReflectedModel = zelmErrReflected;

// Thrown, not returned: a CRC call fails only on a programming error (a
// model the library cannot compute, a bit position beyond the buffer), so the
// return value stays the CRC itself.  Positive statuses are not errors.
class Error : public std::runtime_error {
public:
    explicit Error(zelResult status)
        : std::runtime_error(std::string("zeley8: ") + describe(status)), status_(status) {}
    // The same, naming what was refused.
    Error(zelResult status, const std::string &what)
        : std::runtime_error(std::string("zeley8: ") + describe(status) + ": " + what), status_(status) {}

    zelResult status() const noexcept { return status_; }

    static const char *describe(zelResult status) noexcept
    {
        switch (status) {
        case zelErrPolyMismatch: return "record made for another polynomial (zelErrPolyMismatch)";
        case zelErrLength: return "length or bit position out of range (zelErrLength)";
        case zelErrNullPointer: return "null pointer (zelErrNullPointer)";
        case zelErrBitOffset: return "bit offset out of range (zelErrBitOffset)";
        case zelErrPolyDegree: return "degree of the polynomial not 8, 16, 24 or 32 (zelErrPolyDegree)";
        case zelmErrWidth: return "width not in 1..64 (zelmErrWidth)";
        case zelmErrParameter: return "poly, init, xorout or a CRC wider than the width (zelmErrParameter)";
        case zelmErrModel: return "not a bound model (zelmErrModel)";
        case zelmErrReflected: return "reflected model in a bit-granular call (zelmErrReflected)";
        case zelmErrName: return "no catalogue model of that name (zelmErrName)";
        case zelmErrIndex: return "catalogue index out of range (zelmErrIndex)";
        case zelmErrSegmentation: return "no code-block segmentation of TS 38.212 5.2.2 (zelmErrSegmentation)";
        case zelmErrCodeRate: return "code rate not in (0, 1] (zelmErrCodeRate)";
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
