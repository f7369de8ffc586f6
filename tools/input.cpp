// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "errors.h"
#include "platform.h"

namespace zelcrc {
namespace {

std::optional<uint64_t> regular_file_size(const std::string &path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    return static_cast<uint64_t>(size);
}

// A file by its name, standard input as "-", a text in double quotes.
std::string display_name(const Input &input)
{
    return input.kind == Input::Kind::text ? '"' + input.value + '"' : input.value;
}

} // namespace

InputReader::InputReader(const Input &input) : name_(display_name(input))
{
    switch (input.kind) {
    case Input::Kind::text:
        unread_text_ = input.value;
        size_ = input.value.size();
        break;
    case Input::Kind::standard_input:
        set_binary_mode(stdin);
        stream_ = stdin;
        break;
    case Input::Kind::file:
        owned_file_.reset(std::fopen(input.value.c_str(), "rb"));
        if (!owned_file_)
            throw InputError("cannot open '" + input.value + "': " + std::strerror(errno));
        stream_ = owned_file_.get();
        size_ = regular_file_size(input.value);
        break;
    }
}

size_t InputReader::read(std::span<uint8_t> buffer)
{
    if (stream_ == nullptr) {
        const size_t count = std::min(buffer.size(), unread_text_.size());
        std::memcpy(buffer.data(), unread_text_.data(), count);
        unread_text_.remove_prefix(count);
        return count;
    }
    const size_t count = std::fread(buffer.data(), 1, buffer.size(), stream_);
    if (count < buffer.size() && std::ferror(stream_))
        throw InputError("cannot read '" + name_ + "': " + std::strerror(errno));
    return count;
}

} // namespace zelcrc
