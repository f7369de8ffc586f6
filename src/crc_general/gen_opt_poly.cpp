// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// zelsGenCRCOptPoly_8u: fills a caller's record for any admitted polynomial.
// The record may sit at any address; its 92 bytes are written field by
// field, in order, and nothing beyond them.
#include <cstring>

#include "opt_poly.h"

extern "C" ZEL_API zelResult zelsGenCRCOptPoly_8u(uint64_t poly, CrcOptPoly *optPoly)
{
    if (optPoly == nullptr)
        return zelErrNullPointer;
    const int degree = zel::poly_degree(poly);
    if (!zel::degree_admitted(degree))
        return zelErrPolyDegree;

    const zel::OptConstants c = zel::derive_constants(poly, degree);
    auto *out = reinterpret_cast<unsigned char *>(optPoly);
    std::memcpy(out + offsetof(CrcOptPoly, poly), &poly, sizeof poly);
    std::memcpy(out + offsetof(CrcOptPoly, mu), &c.mu, sizeof c.mu);
    for (std::size_t i = 0; i < c.k.size(); i++)
        std::memcpy(out + offsetof(CrcOptPoly, k) + 4 * i, &c.k[i], sizeof c.k[i]);
    return zelOk;
}
