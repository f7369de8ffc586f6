// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "compute.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "progress.h"

namespace zelcrc {
namespace {

// Inputs are read, and handed to the library, in blocks of this size.
constexpr size_t block_size = size_t{1} << 20;

// A file read by several threads is cut into pieces at multiples of this:
// whole pages, each read straight into a page-aligned buffer.
constexpr uint64_t piece_alignment = 4096;

// Without -j, each thread gets at least this much of a file: below it, the
// start of a thread and the joining of CRCs cost more than they save.
constexpr uint64_t bytes_per_default_thread = uint64_t{16} << 20;

// Without -j, at most this many threads: copies out of the page cache are
// bound by memory bandwidth, and more threads gain little over these (on a
// 15-core EPYC, a cached 1 GiB file: 2.5 GiB/s with one thread, 8.8 with
// 8, 10.5 with 15), while taking cores from everything else.
constexpr unsigned max_default_threads = 8;

// How often the progress bar is redrawn while threads read.
constexpr std::chrono::milliseconds progress_interval{100};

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

// The CRC of blocks handed over in order: a model's running form, or a
// fixed function going on from the CRC so far (its convention has no
// reflection and no final XOR, so that the CRC so far is the next initial
// value).
class RunningCrc {
public:
    explicit RunningCrc(const Selection &crc)
    {
        if (crc.fixed != nullptr)
            record_ = zel::Record::from_generator(crc.fixed->generator());
        else
            model_.emplace(crc.model);
    }

    void update(std::span<const uint8_t> block)
    {
        if (record_)
            fixed_value_ = zel::crc(*record_, block, fixed_value_);
        else
            model_->update(block);
    }

    uint64_t value() const { return record_ ? fixed_value_ : model_->value(); }

private:
    std::optional<zel::Crc> model_;
    std::optional<zel::Record> record_;
    uint32_t fixed_value_ = 0;
};

// One pass over the input in blocks, with a progress bar.
uint64_t crc_in_one_pass(Reader &input, const Selection &crc)
{
    ProgressBar progress(input.name(), input.size());
    RunningCrc running(crc);
    const ReadBuffer buffer(block_size);
    size_t count;
    do {
        count = input.read(buffer.span());
        running.update(buffer.span().first(count));
        progress.advance(count);
    } while (count == block_size);
    return running.value();
}

struct Piece {
    uint64_t offset;
    uint64_t size;
};

// `size` bytes cut into at most `count` pieces, of whole pages but the last.
std::vector<Piece> pieces_of(uint64_t size, unsigned count)
{
    const uint64_t pages = (size + piece_alignment - 1) / piece_alignment;
    count = static_cast<unsigned>(std::min<uint64_t>(count, pages));
    std::vector<Piece> pieces;
    for (unsigned i = 0; i < count; i++) {
        const uint64_t start = std::min(pages * i / count * piece_alignment, size);
        const uint64_t end = std::min(pages * (i + 1) / count * piece_alignment, size);
        pieces.push_back({start, end - start});
    }
    return pieces;
}

// The CRC of one piece, on a thread of its own; `done` counts the bytes
// read by all the pieces.
uint64_t crc_of_piece(const Reader &input, const Selection &crc, Piece piece, std::atomic<uint64_t> &done)
{
    RunningCrc running(crc);
    const ReadBuffer buffer(block_size);
    for (uint64_t at = 0; at < piece.size; at += block_size) {
        const std::span<uint8_t> block = buffer.span().first(std::min<uint64_t>(block_size, piece.size - at));
        input.read_at(block, piece.offset + at);
        running.update(block);
        done += block.size();
    }
    return running.value();
}

// The pieces' CRCs computed at once and joined in order: the CRC of the
// whole, as one pass gives it.
uint64_t crc_in_pieces(const Reader &input, const Selection &crc, const std::vector<Piece> &pieces)
{
    ProgressBar progress(input.name(), input.size());
    std::atomic<uint64_t> done{0};
    std::vector<std::future<uint64_t>> crcs;
    for (const Piece &piece : pieces)
        crcs.push_back(std::async(std::launch::async, crc_of_piece, std::cref(input), std::cref(crc), piece,
                                  std::ref(done)));
    uint64_t shown = 0;
    progress.advance(0); // drawn at once, not after the first interval
    for (std::future<uint64_t> &piece_crc : crcs)
        while (piece_crc.wait_for(progress_interval) != std::future_status::ready) {
            const uint64_t now = done;
            progress.advance(now - shown);
            shown = now;
        }
    progress.advance(done - shown);
    uint64_t value = crcs[0].get();
    for (size_t i = 1; i < pieces.size(); i++)
        value = zel::combine(crc.model, value, crcs[i].get(), pieces[i].size);
    return value;
}

// -j, or without it a thread per bytes_per_default_thread of a regular
// file, up to the cores and max_default_threads.
unsigned threads_for(const Reader &input, unsigned jobs)
{
    if (!input.positional())
        return 1;
    if (jobs != 0)
        return jobs;
    const uint64_t worth = *input.size() / bytes_per_default_thread;
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    return static_cast<unsigned>(std::clamp<uint64_t>(worth, 1, std::min(cores, max_default_threads)));
}

} // namespace

uint64_t crc_of_input(Reader &input, const Selection &crc, const Extent &extent, unsigned jobs)
{
    if (extent.bits)
        return crc_of_bits(input, crc, *extent.bits, extent.bits_lsb_first);
    const unsigned threads = threads_for(input, jobs);
    if (threads > 1 && *input.size() > 0)
        return crc_in_pieces(input, crc, pieces_of(*input.size(), threads));
    return crc_in_one_pass(input, crc);
}

} // namespace zelcrc
