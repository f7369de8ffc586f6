// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// A CRC model in the notation of the public CRC catalogue: plain constexpr
// data that owns its name, shared by the C++ layer and the model library's
// own catalogue.
#ifndef ZELEY8_MODEL_HPP
#define ZELEY8_MODEL_HPP

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "zelmodel.h"

namespace zel {

// A model's name, held inside the Model (so a Model never outlives its
// name): up to max_size characters, NUL-terminated, read as a
// std::string_view.  A longer name is refused: a compile error in a constant
// expression, std::length_error at run time.
class ModelName {
public:
    static constexpr std::size_t max_size = 47;

    constexpr ModelName() noexcept = default;
    constexpr ModelName(std::string_view s) : size_(static_cast<unsigned char>(checked_size(s.size())))
    {
        for (std::size_t i = 0; i < s.size(); i++)
            text_[i] = s[i];
    }
    constexpr ModelName(const char *s) : ModelName(std::string_view(s)) {}
    template <class T>
        requires(std::is_convertible_v<const T &, std::string_view> && !std::is_convertible_v<const T &, const char *>)
    constexpr ModelName(const T &s) : ModelName(std::string_view(s))
    {
    }

    constexpr operator std::string_view() const noexcept { return {text_, size_}; }
    constexpr const char *data() const noexcept { return text_; }
    constexpr std::size_t size() const noexcept { return size_; }
    constexpr bool empty() const noexcept { return size_ == 0; }

    friend constexpr bool operator==(const ModelName &a, std::string_view b) noexcept
    {
        return std::string_view(a) == b;
    }

private:
    static constexpr std::size_t checked_size(std::size_t n)
    {
        if (n > max_size)
            too_long();
        return n;
    }
    [[noreturn]] static void too_long()
    {
#if defined(__cpp_exceptions)
        throw std::length_error("zel::ModelName: a model name has at most 47 characters");
#else
        __builtin_trap();  // the libraries build names from constants only
#endif
    }

    char text_[max_size + 1] = {};
    unsigned char size_ = 0;
};

// Written as its characters, on any stream that takes a std::string_view
// (Name deduced, so that nothing converts to a ModelName on the way).
template <class Stream, class Name>
    requires std::is_same_v<Name, ModelName>
auto operator<<(Stream &out, const Name &n) -> decltype(out << std::string_view(n))
{
    return out << std::string_view(n);
}

// The register starts at `init`; each message byte enters most significant
// bit first, or least significant first when `refin`; the register is
// reflected when `refout`, then XORed with `xorout`.  Every value is held in
// a 64-bit word, the model's `width` bits at the bottom.
struct Model {
    ModelName name;
    int width;         // 1..64
    uint64_t poly;     // without the x^width term (CRC-24/LTE-A: 0x864CFB)
    uint64_t init;     // register before the first bit, not reflected
    bool refin;
    bool refout;
    uint64_t xorout;
    uint64_t check;    // CRC of the nine ASCII digits "123456789"
    uint64_t residue;  // register (reflected as the output is) after a message and its CRC, before xorout
};

namespace detail {

// The parameters of `m` as zelmodel.h takes them.
constexpr zelmParams params_of(const Model &m)
{
    return {m.poly, m.init, m.xorout, m.width, m.refin, m.refout, {}};
}

} // namespace detail

// Another name of a catalogue model.
struct Alias {
    std::string_view name;
    std::string_view model;
};

} // namespace zel

#endif
