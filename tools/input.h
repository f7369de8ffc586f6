// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The inputs of zelcrc, read in blocks: a file (binary mode), standard
// input, or the bytes of a command-line text.
#ifndef ZELCRC_INPUT_H
#define ZELCRC_INPUT_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "options.h"

namespace zelcrc {

class InputReader {
public:
    // Opens the input; throws InputError when a file cannot be opened.
    explicit InputReader(const Input &input);

    // Fills `buffer` as far as the input goes and returns the byte count,
    // which is below buffer.size() only at the end.  Throws InputError on a
    // read error.
    size_t read(std::span<uint8_t> buffer);

    // The name printed with the CRC: the file name, "-", or the quoted text.
    const std::string &name() const { return name_; }

    // Size in bytes, when known before reading (regular files and texts).
    std::optional<uint64_t> size() const { return size_; }

private:
    struct FileCloser {
        void operator()(std::FILE *file) const { std::fclose(file); }
    };

    std::string name_;
    std::unique_ptr<std::FILE, FileCloser> owned_file_;
    std::FILE *stream_ = nullptr; // null for a text
    std::string_view unread_text_;
    std::optional<uint64_t> size_;
};

} // namespace zelcrc

#endif
