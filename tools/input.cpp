// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform.h"

namespace zelcrc {

namespace {

// Opens one input and hands out its bytes, either in order through read, which counts down what
// the limit still allows, or at an offset through read_at, which leaves that count alone. A text
// is served from memory, files and standard input from a C stream. Failures to open or read become
// an InputError holding the input's name and the reason.
constexpr std::align_val_t page_alignment{4096};

} // namespace

ReadBuffer::ReadBuffer(size_t size)
    : data_(static_cast<uint8_t *>(::operator new(size, page_alignment))), size_(size)
{
}

void ReadBuffer::Free::operator()(uint8_t *data) const
{
    ::operator delete(data, page_alignment);
}

std::string name_of(const Input &input)
{
    return input.kind == Input::Kind::text ? '"' + input.value + '"' : input.value;
}

Reader::Reader(const Input &input, std::optional<uint64_t> max_bytes)
    : name_(name_of(input)),
      left_(max_bytes.value_or(UINT64_MAX))
{
    switch (input.kind) {
    case Input::Kind::text:
        // Only a view is kept, so `input` must outlive the reader.
        text_ = input.value;
        size_ = text_.size();
        break;
    case Input::Kind::standard_input:
        set_binary_mode(stdin);
        stream_ = stdin;
        break;
    case Input::Kind::file:
        owned_.reset(open_for_reading(input.value));
        if (!owned_ && errno == ENOENT)
            throw MissingInput(input.value + ": " + std::strerror(errno));
        if (!owned_)
            throw InputError(input.value + ": " + std::strerror(errno));
        stream_ = owned_.get();
        size_ = regular_file_size(stream_);
        regular_ = size_.has_value();
        break;
    }
    // A limit caps a known size: a text of 10 bytes with a limit of 4 has size 4.
    if (size_ || max_bytes)
        size_ = std::min(size_.value_or(UINT64_MAX), left_);
}

size_t Reader::read(std::span<uint8_t> buffer)
{
    // Cutting the buffer to the bytes left makes the limit look like the end of the input: a short
    // count, then 0.
    buffer = buffer.first(static_cast<size_t>(std::min<uint64_t>(buffer.size(), left_)));
    size_t count;
    if (stream_ == nullptr) {
        count = std::min(buffer.size(), text_.size());
        std::memcpy(buffer.data(), text_.data(), count);
        text_.remove_prefix(count);
    } else {
        count = std::fread(buffer.data(), 1, buffer.size(), stream_);
        // A short fread means the end or an error; only ferror tells which.
        if (count < buffer.size() && std::ferror(stream_))
            throw InputError(name_ + ": " + std::strerror(errno));
    }
    left_ -= count;
    return count;
}

void Reader::read_at(std::span<uint8_t> buffer, uint64_t offset) const
{
    // The namespace is spelled out because the plain name would find this member function.
    const std::optional<size_t> count = zelcrc::read_at(stream_, buffer, offset);
    if (!count)
        throw InputError(name_ + ": " + std::strerror(errno));
    if (*count < buffer.size())
        throw InputError(name_ + ": shorter than when opened");
}

} // namespace zelcrc
