// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "selection.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <optional>

#include "output.h"

namespace zelcrc {
namespace {

// Turns each way a user can name a CRC into one Selection: a model, perhaps a fixed function, and
// a label. select_model sends text holding a "=" through parse_notation, which splits it into
// fields, checks them and has zel::make_model complete the model; other text is looked up in the
// catalogue. select_library_poly and select_fixed share library_convention_model, which drops the
// x^n term. Refusals are thrown as BadValue. select_by_label reads labels back, so notation,
// quoted_value, split_fields and label_end have to stay in step.
constexpr std::array required_fields = {"width", "poly", "init", "refin", "refout", "xorout"};
constexpr std::array optional_fields = {"name", "check", "residue"};

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    // The lambda takes unsigned char because std::tolower is undefined for a negative char. Texts
    // of different lengths compare unequal.
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The position of the quote that closes the one at `open`; a backslash
// escapes the character after it.  npos when there is none.
size_t closing_quote(std::string_view text, size_t open)
{
    for (size_t at = open + 1; at < text.size(); at++) {
        if (text[at] == '"')
            return at;
        // Steps over the escaped character, so in "a\"b" the inner quote does not end the value.
        at += text[at] == '\\' ? 1 : 0;
    }
    return std::string_view::npos;
}

// "VALUE" with \\, \", \n and \r, as split_fields reads it back.
std::string quoted_value(std::string_view value)
{
    std::string text = "\"";
    // Quotes are escaped after escape has run, so that the backslash added here is not doubled.
    for (const char c : escape(value).text)
        text += c == '"' ? std::string("\\\"") : std::string(1, c);
    return text += '"';
}

// "key=value key="quoted value" ..." -> key -> value; in quotes, \" is a
// quote, \\ a backslash, \n a newline and \r a carriage return.
std::map<std::string, std::string, std::less<>> split_fields(std::string_view text)
{
    std::map<std::string, std::string, std::less<>> fields;
    size_t at = 0;
    while (true) {
        at = text.find_first_not_of(" \t", at);
        if (at == std::string_view::npos)
            return fields;
        const size_t equals = text.find('=', at);
        const size_t blank = text.find_first_of(" \t", at);
        // A blank before the next "=" means this word has none: in "width 16 poly=0x07" the blank
        // is at 5 and the "=" at 13, so 'width' is reported. With no blank at all, npos compares
        // above every position.
        if (equals == std::string_view::npos || equals > blank)
            throw BadValue(quoted(text.substr(at, blank - at)) + " is not a field=value pair");
        const std::string key(text.substr(at, equals - at));
        size_t end;
        std::string value;
        if (equals + 1 < text.size() && text[equals + 1] == '"') {
            end = closing_quote(text, equals + 1);
            if (end == std::string_view::npos)
                throw BadValue("the value of " + key + "= lacks its closing quote");
            const auto unescaped = unescape(text.substr(equals + 2, end - equals - 2), "\"");
            if (!unescaped)
                throw BadValue("the value of " + key + "= holds an escape other than \\\\, \\\", \\n and \\r");
            value = *unescaped;
            end++;
        } else {
            // For the last field the search gives npos, which min turns into the end of the text.
            // A bare "init=" yields an empty value, refused later by parse_number.
            end = std::min(text.find_first_of(" \t", equals), text.size());
            value = text.substr(equals + 1, end - equals - 1);
        }
        // emplace leaves an existing key alone and reports it, so a repeated field is an error
        // instead of being dropped unnoticed.
        if (!fields.emplace(key, value).second)
            throw BadValue(key + "= given twice");
        at = end;
    }
}

// A number in hexadecimal with 0x, or in decimal.
uint64_t parse_number(std::string_view key, std::string_view text)
{
    // from_chars takes no 0x prefix, so it is cut off: "0x1021" is read as "1021" in base 16. "0x"
    // alone leaves no digits and is refused.
    const bool hex = text.starts_with("0x") || text.starts_with("0X");
    const std::optional<uint64_t> value = parse_unsigned(hex ? text.substr(2) : text, hex ? 16 : 10);
    if (!value)
        throw BadValue(std::string(key) + "= needs a number of at most 64 bits, not " + quoted(text));
    return *value;
}

// Takes the exact lower-case words; "True" and "1" throw. `key` serves the message alone.
bool parse_bool(std::string_view key, std::string_view text)
{
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    throw BadValue(std::string(key) + "= needs true or false, not " + quoted(text));
}

bool known_field(std::string_view key)
{
    // `key` is a string_view, so the entries are compared by content, and case counts: "Width=" is
    // unknown.
    return std::ranges::find(required_fields, key) != required_fields.end() ||
           std::ranges::find(optional_fields, key) != optional_fields.end();
}

// Why the C++ layer refuses a model of width 1 to 64, in the terms of its fields.
void require_computable(const zel::Model &model)
{
    // Shifting a 64-bit value by 64 is undefined, hence the separate case. Width 16 gives 0xffff,
    // so poly=0x11021, written with its x^16 term, is refused below.
    const uint64_t limit = model.width == 64 ? ~uint64_t{0} : (uint64_t{1} << model.width) - 1;
    if (model.poly > limit)
        throw BadValue("poly=0x" + hex_digits(model.poly, std::bit_width(model.poly)) + " has a term at or above x^" +
                       std::to_string(model.width) + ": the catalogue's notation leaves out the x^width term");
    if (model.init > limit || model.xorout > limit)
        throw BadValue("init= and xorout= must fit in width=" + std::to_string(model.width) + " bits");
    try {
        zel::validate(model);
    } catch (const zel::Error &error) {
        throw BadValue(error.what());
    }
}

Selection parse_notation(std::string_view text)
{
    const auto fields = split_fields(text);
    // Unknown fields are looked for before missing ones, so a misspelt "widht=16" is reported as
    // such and not as a missing width=.
    for (const auto &[key, value] : fields)
        if (!known_field(key))
            throw BadValue("unknown field " + key + "= (the fields: width poly init refin refout xorout, and "
                                                    "name check residue)");
    // Gathers the absent fields into one message, as in "missing init= xorout=". After this test,
    // find() on a required field cannot return end().
    std::string missing;
    for (std::string_view key : required_fields)
        if (!fields.contains(key))
            missing.append(" ").append(key).append("=");
    if (!missing.empty())
        throw BadValue(missing.insert(0, "missing"));

    Selection selection;
    zel::Model &model = selection.model;
    const std::string &width_text = fields.find("width")->second;
    const std::optional<uint64_t> width = parse_unsigned(width_text, 10);
    // A number beyond 64 bits is not called malformed: out_of_range is true for it, so it falls
    // through to the range message, as 65 does.
    if (!width && !out_of_range(width_text, 10))
        throw BadValue("width= needs a whole number, not " + quoted(width_text));
    if (!width || *width < 1 || *width > 64)
        throw BadValue("width=" + width_text + ": the library takes widths 1 to 64");
    model.width = static_cast<int>(*width);
    model.poly = parse_number("poly", fields.find("poly")->second);
    model.init = parse_number("init", fields.find("init")->second);
    model.refin = parse_bool("refin", fields.find("refin")->second);
    model.refout = parse_bool("refout", fields.find("refout")->second);
    model.xorout = parse_number("xorout", fields.find("xorout")->second);
    require_computable(model);
    // make_model works out the check and residue that the comparisons below need. The user's name=
    // stays out of the model and goes into the label.
    model = zel::make_model({}, model.width, model.poly, model.init, model.refin, model.refout, model.xorout);
    if (const auto check = fields.find("check"); check != fields.end()) {
        const uint64_t given = parse_number("check", check->second);
        // With width=16 poly=0x1021 init=0xffff, no reflection and xorout=0, the computed check is
        // 0x29b1; any other check= is refused.
        if (given != model.check)
            throw BadValue("check=0x" + hex_digits(given, model.width) + ", but these parameters give 0x" +
                           hex_digits(model.check, model.width) + " for \"123456789\"");
    }
    if (const auto residue = fields.find("residue"); residue != fields.end()) {
        const uint64_t given = parse_number("residue", residue->second);
        if (given != model.residue)
            throw BadValue("residue=0x" + hex_digits(given, model.width) + ", but these parameters give 0x" +
                           hex_digits(model.residue, model.width));
    }
    const auto name = fields.find("name");
    // The label lets -c find the model again: the parameters, and the name.
    selection.label = notation(model);
    if (name != fields.end())
        selection.label += " name=" + quoted_value(name->second);
    return selection;
}

// A CRC in the library's convention: `poly` with its x^n term, most
// significant bit first, no reflection, no final XOR.  The catalogue's
// notation leaves out the x^n term.
zel::Model library_convention_model(uint64_t poly, uint64_t init)
{
    // 0x11021 has a bit width of 17, so the degree is 16, and clearing bit 16 leaves 0x1021.
    // `poly` must not be 0, which would give a degree of -1.
    const int degree = std::bit_width(poly) - 1;
    return zel::make_model({}, degree, poly ^ uint64_t{1} << degree, init, false, false, 0);
}

Selection of_model(const zel::Model &model)
{
    // The label is the model's own name, whatever alias or case was typed.
    return {model, nullptr, std::string(model.name)};
}

} // namespace

int Selection::width() const
{
    return fixed != nullptr ? fixed->width() : model.width;
}

Selection default_selection()
{
    // This name must be in the catalogue, since the pointer is dereferenced at once.
    return of_model(*zel::find_model("CRC-32/ISO-HDLC"));
}

Selection select_model(std::string_view text)
{
    if (text.find('=') != std::string_view::npos)
        return parse_notation(text);
    if (const zel::Model *model = zel::find_model(text))
        return of_model(*model);
    throw BadValue("unknown model " + quoted(text) + " (zelcrc --list shows them)");
}

Selection select_library_poly(uint64_t poly, std::string_view poly_text, uint32_t init)
{
    const int degree = std::bit_width(poly) - 1;
    if (poly == 0)
        throw BadValue("--poly 0 is no polynomial");
    if (degree != 8 && degree != 16 && degree != 24 && degree != 32) {
        std::string message = "--poly " + std::string(poly_text) + " has degree " + std::to_string(degree) +
                              "; the library takes 8, 16, 24 or 32, the x^n term included";
        // Written with n/4 hex digits and below x^n: most likely the
        // catalogue's notation, which leaves out the x^n term.
        std::string_view digits = poly_text;
        if (digits.starts_with("0x") || digits.starts_with("0X"))
            digits.remove_prefix(2);
        // A hex digit stands for 4 bits: "0x1021" gives n = 16 but has degree 12, so the hint
        // offers 0x11021. An empty `poly_text` gives n = 0 and no hint.
        const int n = 4 * static_cast<int>(digits.size());
        if ((n == 8 || n == 16 || n == 24 || n == 32) && degree < n)
            message += " (did you mean --poly 0x1" + std::string(digits) + ", or --model 'width=" +
                       std::to_string(n) + " poly=0x" + std::string(digits) +
                       " init=0 refin=false refout=false xorout=0'?)";
        throw BadValue(message);
    }
    // Any 32-bit init fits degree 32, and shifting by 32 would be undefined. With degree 8, 0xff
    // passes, while 0x1ff >> 8 is 1 and is refused.
    if (degree < 32 && init >> degree != 0)
        throw BadValue("--init 0x" + hex_digits(init, std::bit_width(init)) + " has more bits than --poly's degree " +
                       std::to_string(degree));
    const zel::Model model = library_convention_model(poly, init);
    return {model, nullptr, notation(model)};
}

Selection select_fixed(std::string_view name)
{
    // Taken by reference because the Selection keeps the element's address; a loop copy would
    // leave it dangling.
    for (const zel::FixedCrc &fixed : zel::fixed_crcs)
        if (same_ignoring_case(fixed.name(), name))
            return {library_convention_model(fixed.generator(), 0), &fixed, std::string(fixed.name())};
    throw BadValue("unknown fixed function " + quoted(name) + ": choose crc16, crc24a, crc24b or crc24c");
}

Selection select_by_label(std::string_view label)
{
    for (const zel::FixedCrc &fixed : zel::fixed_crcs)
        if (fixed.name() == label)
            return select_fixed(label);
    return select_model(label);
}

size_t label_end(std::string_view line)
{
    for (size_t at = 0; at < line.size(); at++) {
        if (line[at] == '"') {
            // Jumps over the quoted value, so the "(" in name="a(b" does not end the label.
            at = closing_quote(line, at);
            if (at == std::string_view::npos)
                return at;
        } else if (line[at] == '(') {
            // In "crc16 (file)" the "(" is at 6 and the blank at 5, so 5 is returned and the label
            // is "crc16".
            return at > 0 && line[at - 1] == ' ' ? at - 1 : at;
        }
    }
    return std::string_view::npos;
}

std::string notation(const zel::Model &model)
{
    const auto hex = [&](uint64_t value) { return "0x" + hex_digits(value, model.width); };
    return "width=" + std::to_string(model.width) + " poly=" + hex(model.poly) + " init=" + hex(model.init) +
           " refin=" + (model.refin ? "true" : "false") + " refout=" + (model.refout ? "true" : "false") +
           " xorout=" + hex(model.xorout);
}

std::optional<uint64_t> parse_unsigned(std::string_view digits, int base)
{
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // from_chars stops at the first character that is no digit, so the test of `end` is what
    // refuses "12x".
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

bool out_of_range(std::string_view digits, int base)
{
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // On overflow from_chars still moves past all the digits, so an overlong number followed by
    // "x" counts as malformed, not as out of range.
    return error == std::errc::result_out_of_range && end == digits.data() + digits.size();
}

std::string quoted(std::string_view text)
{
    std::string result(1, '\'');
    return result.append(text).append(1, '\'');
}

std::string hex_digits(uint64_t value, int width)
{
    char text[24];
    // Rounds up to whole digits: width 24 gives 6, width 5 gives 2. A larger value is not cut, and
    // 64 bits take 16 digits, which the buffer holds.
    std::snprintf(text, sizeof text, "%0*" PRIx64, (width + 3) / 4, value);
    return text;
}

} // namespace zelcrc
