// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The CRC zelcrc computes: a model of the C++ layer (from the catalogue, from
// parameters in the catalogue's notation, or from the library's own
// convention), or one of the library's fixed functions.
#ifndef ZELCRC_SELECTION_H
#define ZELCRC_SELECTION_H

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "zeley8.hpp"

namespace zelcrc {

// An argument that cannot be taken; what() says why.
class BadValue : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct Selection {
    zel::Model model{};                 // for a fixed function, the model it computes
    const zel::FixedCrc *fixed = nullptr; // computed through this fixed function when set
    std::string label;                  // names the CRC in --tag lines

    int width() const;
};

// The catalogue's model CRC-32/ISO-HDLC, the "CRC-32" of zip, gzip and PNG.
Selection default_selection();

// A catalogue name or alias, any case, or parameters in the catalogue's
// notation: "width=24 poly=0x864cfb init=0 refin=false refout=false
// xorout=0", fields in any order, name=, check= (verified) and residue=
// accepted.  Throws BadValue.
Selection select_model(std::string_view text);

// --poly/--init, the library's convention: POLY with its x^n term, n one of
// 8, 16, 24, 32, MSB first, no reflection, no final XOR.  `poly_text` is
// the argument as written, for the hint.  Throws BadValue.
Selection select_library_poly(uint64_t poly, std::string_view poly_text, uint32_t init);

// A fixed function by its name, any case (crc16, crc24a, crc24b, crc24c).
// Throws BadValue.
Selection select_fixed(std::string_view name);

// A --tag label read back: a fixed function's name, a model name or alias,
// or parameters.  Throws BadValue.
Selection select_by_label(std::string_view label);

// Where a --tag line's label ends: at the first "(" outside a quoted
// value, less one blank before it; npos when there is none.
size_t label_end(std::string_view line);

// "width=16 poly=0x1021 init=0xffff refin=false refout=false xorout=0x0000",
// values in hexadecimal of the width's digits.
std::string notation(const zel::Model &model);

// The number `digits` spells in `base`, with nothing around it; none on
// overflow.  Shared by the parsers of options, parameters and -c lines.
std::optional<uint64_t> parse_unsigned(std::string_view digits, int base);

// Whether `digits` spells a number in `base` too large for 64 bits: a
// message then says "out of range" rather than what a number looks like.
bool out_of_range(std::string_view digits, int base);

// 'text', quoted for a message.
std::string quoted(std::string_view text);

// "cbf43926": the CRC in lower-case hexadecimal, one digit per 4 bits of
// the width.
std::string hex_digits(uint64_t value, int width);

} // namespace zelcrc

#endif
