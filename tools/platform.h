// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The calls whose spelling differs between POSIX and Windows.  Names are
// UTF-8 everywhere inside zelcrc; on Windows they are converted to and from
// the wide strings of the system at its edge.
#ifndef ZELCRC_PLATFORM_H
#define ZELCRC_PLATFORM_H

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zelcrc {

bool is_terminal(std::FILE *stream);

// Columns of the terminal `stream` writes to; 0 when unknown.
int terminal_columns(std::FILE *stream);

// Stops Windows from translating line ends on `stream`; nothing elsewhere.
void set_binary_mode(std::FILE *stream);

// fopen(name, "rb") for a UTF-8 name; null with errno set on failure,
// EISDIR for a directory.
std::FILE *open_for_reading(const std::string &name);

// Size of the open file when it is a regular file.
std::optional<uint64_t> regular_file_size(std::FILE *file);

// pread: up to buffer.size() bytes of the open file at `offset`, fewer only
// at its end, leaving the stream where it is; callable from several threads
// at once.  None with errno set on failure.
std::optional<size_t> read_at(std::FILE *file, std::span<uint8_t> buffer, uint64_t offset);

#ifdef _WIN32
// The command line as UTF-8, and the console set to show UTF-8.
std::vector<std::string> utf8_arguments(int argc, wchar_t **argv);
#endif

} // namespace zelcrc

#endif
