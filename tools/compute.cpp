// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "compute.h"

#include <algorithm>
#include <vector>

#include "progress.h"

namespace zelcrc {
namespace {

// Inputs are read, and handed to the library, in blocks of this size.
constexpr size_t block_size = size_t{1} << 20;

// The first `count` bytes of the input, or all of it when shorter: --bits
// and --bits-lsb-first take the bits in one call.
std::vector<uint8_t> read_up_to(Reader &input, uint64_t count)
{
    std::vector<uint8_t> data;
    data.reserve(static_cast<size_t>(std::min(count, input.size().value_or(0))));
    while (data.size() < count) {
        const size_t start = data.size();
        const size_t want = static_cast<size_t>(std::min<uint64_t>(block_size, count - start));
        data.resize(start + want);
        const size_t got = input.read({data.data() + start, want});
        data.resize(start + got);
        if (got < want)
            break;
    }
    return data;
}

uint64_t crc_of_bits(Reader &input, const Selection &crc, uint64_t bits, bool lsb_first)
{
    const std::vector<uint8_t> data = read_up_to(input, bits / 8 + (bits % 8 != 0));
    if (8 * uint64_t{data.size()} < bits)
        throw InputError(input.name() + ": " + std::to_string(8 * data.size()) + " bits, fewer than the " +
                         std::to_string(bits) + " asked for");
    return lsb_first ? crc.fixed->bits_lsb_first(data, bits) : zel::crc_bits(crc.model, data, bits);
}

// Hands the input to `take` block by block, with a progress bar.
template <class Take>
void each_block(Reader &input, Take take)
{
    ProgressBar progress(input.name(), input.size());
    std::vector<uint8_t> block(block_size);
    size_t count;
    do {
        count = input.read(block);
        take(std::span<const uint8_t>(block.data(), count));
        progress.advance(count);
    } while (count == block.size());
}

uint64_t crc_of_model(Reader &input, const zel::Model &model)
{
    zel::Crc running(model);
    each_block(input, [&](std::span<const uint8_t> block) { running.update(block); });
    return running.value();
}

// A fixed function has no running form; the library's convention (no
// reflection, no final XOR) goes on from the CRC so far as initial value.
uint64_t crc_of_fixed(Reader &input, const zel::FixedCrc &fixed)
{
    const zel::Record record(fixed.poly());
    uint32_t value = 0;
    each_block(input, [&](std::span<const uint8_t> block) { value = zel::crc(record, block, value); });
    return value;
}

} // namespace

uint64_t crc_of_input(Reader &input, const Selection &crc, const Extent &extent)
{
    if (extent.bits)
        return crc_of_bits(input, crc, *extent.bits, extent.bits_lsb_first);
    return crc.fixed != nullptr ? crc_of_fixed(input, *crc.fixed) : crc_of_model(input, crc.model);
}

} // namespace zelcrc
