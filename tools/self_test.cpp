// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// --self-test: the check value, the CRC of "123456789", of every model and
// fixed function, through each way into the library.
#include <array>
#include <cstdio>
#include <span>
#include <string>

#include "compute.h"
#include "output.h"

namespace zelcrc {
namespace {

const std::string_view digits = "123456789";

std::span<const uint8_t> digit_bytes()
{
    return {reinterpret_cast<const uint8_t *>(digits.data()), digits.size()};
}

// The library says, with a warning status, when a polynomial outside its
// built-in ones runs bit by bit for want of a record: only where it folds.
// The C++ layer does not pass warnings on, so this one asks the C call.
bool library_folds()
{
    const uint8_t byte = 0x5A;
    uint32_t crc = 0;
    return zelsCRC_8u(&byte, 1, 0x107, nullptr, 0, &crc) == zelWarnBitwiseFallback;
}

// The values that differ from `expected`, or "OK".
std::string verdict(uint64_t expected, int width, std::initializer_list<std::pair<const char *, uint64_t>> results)
{
    std::string wrong;
    for (const auto &[path, value] : results)
        if (value != expected)
            wrong += std::string(wrong.empty() ? "FAILED:" : ",") + " " + path + " 0x" + hex_digits(value, width);
    return wrong.empty() ? "OK" : wrong;
}

// Whole, in two pieces, and bit by bit where the model takes that.
std::string test_model(const zel::Model &model)
{
    const uint64_t whole = zel::crc(model, digit_bytes());
    const uint64_t pieces = zel::Crc(model).update(digit_bytes().first(4)).update(digit_bytes().subspan(4)).value();
    const bool bitwise = !model.refin && !model.refout;
    const uint64_t bits = bitwise ? zel::crc_bits(model, digit_bytes(), 8 * digits.size()) : whole;
    return verdict(model.check, model.width, {{"whole", whole}, {"in pieces", pieces}, {"bits", bits}});
}

// Bytes and bits against the same polynomial through the general path.
std::string test_fixed(const zel::FixedCrc &fixed, uint64_t expected, int width)
{
    return verdict(expected, width,
                   {{"bytes", fixed(digit_bytes())}, {"bits", fixed.bits_lsb_first(digit_bytes(), 8 * digits.size())}});
}

} // namespace

Status self_test()
{
    std::printf("carry-less multiplication: %s\n",
                library_folds() ? "yes, the library folds" : "no, every CRC runs bit by bit");
    int failed = 0;
    int tested = 0;
    const auto print = [&](std::string_view name, uint64_t check, int width, const std::string &result) {
        std::printf("%-24s 0x%-18s %s\n", std::string(name).c_str(), hex_digits(check, width).c_str(), result.c_str());
        failed += result == "OK" ? 0 : 1;
        tested++;
    };
    for (const zel::Model &model : zel::models())
        print(model.name, model.check, model.width, test_model(model));
    for (const zel::FixedCrc &fixed : zel::fixed_crcs) {
        const Selection general = select_library_poly(fixed.generator(), "", 0);
        print(fixed.name(), general.model.check, general.width(),
              test_fixed(fixed, general.model.check, general.width()));
    }
    if (failed > 0) {
        std::printf("FAILED: %d of %d\n", failed, tested);
        return status_failed;
    }
    std::printf("OK: all %d give their check value\n", tested);
    return status_ok;
}

} // namespace zelcrc
