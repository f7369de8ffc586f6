// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// CRCs of any model of widths 1 to 64, over zelmodel.h.  The library binds
// a model (derives its constants, chooses its code path) into a zelmModel;
// for an element of models() it keeps its own bound form, made once.
#ifndef ZELEY8_MODEL_CRC_HPP
#define ZELEY8_MODEL_CRC_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "zelmodel.h"
#include "zeley8/bytes.hpp"
#include "zeley8/catalogue.hpp"
#include "zeley8/error.hpp"
#include "zeley8/model.hpp"

namespace zel {
namespace detail {

inline void bind(const Model &m, zelmModel &bound)
{
    const zelmParams params = params_of(m);
    check(zelmBind(&params, &bound));
}

// Position of `m` in models() if it is one of its elements, else none.
// std::less and std::greater_equal order pointers into different objects.
inline std::size_t catalogue_index(const Model &m) noexcept
{
    const Model *first = models().data();
    const Model *last = first + models().size();
    if (std::greater_equal<const Model *>()(&m, first) && std::less<const Model *>()(&m, last))
        return static_cast<std::size_t>(&m - first);
    return none;
}

// The library's bound catalogue, one zelmModel per element of models() in
// its order, asked for once per program.
inline const zelmModel *bound_catalogue()
{
    static const zelmModel *const first = [] {
        const zelmModel *m = nullptr;
        check(zelmCatalogueModel(0, &m));
        return m;
    }();
    return first;
}

// The library's bound form of an element of models(); any other model bound into `own`.
inline const zelmModel &bound_form(const Model &m, zelmModel &own)
{
    const std::size_t index = catalogue_index(m);
    if (index == none) {
        bind(m, own);
        return own;
    }
    return bound_catalogue()[index];
}

} // namespace detail

// The model of that name or alias, in any case (ASCII); Error(zelmErrName),
// naming it, if none.
inline const Model &model(std::string_view name_or_alias)
{
    const Model *m = find_model(name_or_alias);
    if (m == nullptr) {
        std::string quoted(1, '"');
        quoted.append(name_or_alias).push_back('"');
        throw Error(zelmErrName, quoted);
    }
    return *m;
}

// Throws Error(status) for a model zelmBind refuses: zelmErrWidth for a
// width outside 1..64, zelmErrParameter for poly, init or xorout wider.
inline void validate(const Model &m)
{
    zelmModel bound;
    detail::bind(m, bound);
}

// CRC of `data` under the model.  Error(status) for a model zelmBind
// refuses.  A hand-filled Model binds on every call; bind once with zel::Crc.
[[nodiscard]] inline uint64_t crc(const Model &m, std::span<const uint8_t> data)
{
    zelmModel own;
    uint64_t value = 0;
    detail::check(zelmCRC_8u(&detail::bound_form(m, own), data.data(), data.size(), &value));
    return value;
}

[[nodiscard]] inline uint64_t crc(const Model &m, std::span<const std::byte> data)
{
    return crc(m, detail::as_u8(data));
}

[[nodiscard]] inline uint64_t crc(const Model &m, std::string_view data)
{
    return crc(m, detail::as_u8(data));
}

// The CRCs of many independent messages in one call: results[i] is the CRC
// of messages[i] (runs of messages of one length fold in lockstep, keeping
// the multiplier busy while each message's chain waits).
// Error(zelErrLength) when results is shorter than messages.
inline void crc(const Model &m, std::span<const std::span<const uint8_t>> messages, std::span<uint64_t> results)
{
    if (results.size() < messages.size())
        throw Error(zelErrLength, "fewer results than messages");
    zelmModel own;
    const zelmModel &bound = detail::bound_form(m, own);
    constexpr std::size_t chunk = 64;
    const uint8_t *src[chunk];
    std::size_t len[chunk];
    for (std::size_t at = 0; at < messages.size(); at += chunk) {
        const std::size_t n = std::min(chunk, messages.size() - at);
        for (std::size_t i = 0; i < n; i++) {
            src[i] = messages[at + i].data();
            len[i] = messages[at + i].size();
        }
        detail::check(zelmCRCMany_8u(&bound, src, len, n, results.data() + at));
    }
}

// A CRC over a message that arrives in pieces: update() with each piece in
// order; value() gives the CRC of everything so far.  Binds its model once;
// model() is a copy of the Model it was made from.
class Crc {
public:
    explicit Crc(const Model &m) : model_(m)
    {
        detail::bind(m, bound_);
        reset();
    }

    Crc &update(std::span<const uint8_t> piece)
    {
        detail::check(zelmUpdate_8u(&bound_, &state_, piece.data(), piece.size()));
        return *this;
    }
    Crc &update(std::span<const std::byte> piece) { return update(detail::as_u8(piece)); }
    Crc &update(std::string_view piece) { return update(detail::as_u8(piece)); }

    uint64_t value() const
    {
        uint64_t value = 0;
        detail::check(zelmFinish(&bound_, &state_, &value));
        return value;
    }
    void reset() { detail::check(zelmStart(&bound_, &state_)); }
    const Model &model() const noexcept { return model_; }

private:
    Model model_;
    zelmModel bound_;
    zelmState state_;
};

// The CRC of A followed by B, from crc_a = crc(m, A), crc_b = crc(m, B) and
// B's length in bytes, in O(log len_b).  Error(zelmErrParameter) for a CRC
// wider than the model.
[[nodiscard]] inline uint64_t combine(const Model &m, uint64_t crc_a, uint64_t crc_b, uint64_t len_b)
{
    zelmModel own;
    uint64_t joined = 0;
    detail::check(zelmCombine(&detail::bound_form(m, own), crc_a, crc_b, len_b, &joined));
    return joined;
}

// The register (reflected as the output is) that any message followed by its
// CRC leaves, before xorout.  Error(status) for a model zelmBind refuses.
[[nodiscard]] inline uint64_t residue(const Model &m)
{
    zelmModel own;
    uint64_t check = 0, residue = 0;
    detail::check(zelmCheck(&detail::bound_form(m, own), &check, &residue));
    return residue;
}

// A model from the catalogue's six parameters, with its check and residue
// derived.  Error(status) for parameters zelmBind refuses.
[[nodiscard]] inline Model make_model(std::string_view name, int width, uint64_t poly, uint64_t init, bool refin,
                                      bool refout, uint64_t xorout)
{
    if (name.size() > ModelName::max_size)
        throw Error(zelErrLength, "a model name has at most 47 characters");
    Model m{name, width, poly, init, refin, refout, xorout, 0, 0};
    zelmModel bound;
    detail::bind(m, bound);
    detail::check(zelmCheck(&bound, &m.check, &m.residue));
    return m;
}

} // namespace zel

#endif
