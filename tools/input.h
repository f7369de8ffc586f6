// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The inputs of zelcrc, read in blocks: a file, standard input, or the bytes
// of a command-line text; at most --max-bytes of each.
#ifndef ZELCRC_INPUT_H
#define ZELCRC_INPUT_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "options.h"

namespace zelcrc {

// One input could not be opened, read or computed; the others still run.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A named file that does not exist: -c --ignore-missing passes over it.
class MissingInput : public InputError {
public:
    using InputError::InputError;
};

// Memory for reads, aligned to a page: the kernel copies whole pages into
// it.  Throws std::bad_alloc.
class ReadBuffer {
public:
    explicit ReadBuffer(size_t size);

    std::span<uint8_t> span() const { return {data_.get(), size_}; }

private:
    struct Free {
        void operator()(uint8_t *data) const;
    };

    std::unique_ptr<uint8_t, Free> data_;
    size_t size_;
};

// The name printed with the CRC: the file name, "-", or "TEXT".
std::string name_of(const Input &input);

class Reader {
public:
    // Opens the input; throws InputError (MissingInput for a file that
    // does not exist).
    Reader(const Input &input, std::optional<uint64_t> max_bytes);

    // Fills `buffer` as far as the input goes; fewer bytes only at its end.
    // Throws InputError on a read error.
    size_t read(std::span<uint8_t> buffer);

    // name_of(input)
    const std::string &name() const { return name_; }

    // Bytes to be read, when known before reading.
    std::optional<uint64_t> size() const { return size_; }

    // Whether read_at works: a regular file, of known size.
    bool positional() const { return regular_; }

    // Bytes offset to offset + buffer.size() of a positional input, without
    // moving on: several threads may read at once.  Throws InputError, also
    // when the file ends before (it shrank since it was opened).
    void read_at(std::span<uint8_t> buffer, uint64_t offset) const;

private:
    struct Closer {
        void operator()(std::FILE *file) const { std::fclose(file); }
    };

    std::string name_;
    std::unique_ptr<std::FILE, Closer> owned_;
    std::FILE *stream_ = nullptr; // null for a text
    std::string_view text_;
    std::optional<uint64_t> size_;
    bool regular_ = false;
    uint64_t left_ = UINT64_MAX;
};

} // namespace zelcrc

#endif
