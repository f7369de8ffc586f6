// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// zeley8 for C++20, header only, over the C functions of zeley8.h and
// zelmodel.h (no export of its own; it links against libzeley8 and
// libzelmodel).
//
//   zel::models(), zel::find_model()   the CRC catalogue       zeley8/catalogue.hpp
//   zel::model(name)                   the throwing lookup     zeley8/model_crc.hpp
//   zel::crc(model, bytes), zel::Crc   any model, widths 1-64  zeley8/model_crc.hpp
//   zel::combine                       CRC of A||B from both   zeley8/model_crc.hpp
//   zel::residue, zel::make_model      check and residue       zeley8/model_crc.hpp
//   zel::append_crc, check_codeword    a message and its CRC   zeley8/codeword.hpp
//   zel::crc_bits, zel::nr             TS 38.212 bit order     zeley8/bits.hpp
//   zel::nr::segment, desegment        TS 38.212 code blocks   zeley8/nr_chain.hpp
//   zel::Record, zel::crc_generator    zeley8.h's convention   zeley8/record.hpp
//   zel::crc16 ... zel::crc24c         the fixed exports       zeley8/fixed.hpp
//   zel::Error                         a negative status       zeley8/error.hpp
//
// Beyond the C functions: zeley8.h's calls accept empty messages and cut
// messages longer than INT32_MAX bytes into blocks, and errors are thrown as
// zel::Error, which carries the zelResult.  Every function may be called
// from any number of threads at once; objects are plain values.
#ifndef ZELEY8_HPP
#define ZELEY8_HPP

#if __cplusplus < 202002L && !(defined(_MSVC_LANG) && _MSVC_LANG >= 202002L)
#  error "zeley8.hpp needs C++20 (std::span, constexpr algorithms): compile with -std=c++20 or later"
#else

#include "zeley8.h"
#include "zelmodel.h"
#include "zeley8/bits.hpp"
#include "zeley8/catalogue.hpp"
#include "zeley8/codeword.hpp"
#include "zeley8/error.hpp"
#include "zeley8/fixed.hpp"
#include "zeley8/model.hpp"
#include "zeley8/model_crc.hpp"
#include "zeley8/nr_chain.hpp"
#include "zeley8/record.hpp"

namespace zel {

// The version record of the loaded libzeley8.
inline const zelLibVersion &library_version() noexcept
{
    return *zeleGetLibVersion();
}

} // namespace zel

#endif // C++20
#endif
