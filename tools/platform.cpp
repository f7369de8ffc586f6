// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
#include "platform.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#  include <fcntl.h>
#  include <io.h>
#  include <windows.h>
#else
#  include <sys/ioctl.h>
#  include <unistd.h>
#endif

namespace zelcrc {

#ifdef _WIN32

namespace {

// Gives one set of file and terminal calls two implementations, the Windows one or the POSIX one,
// chosen when compiling. A stream from open_for_reading can be measured with regular_file_size and
// read by position with read_at. Failures to open or read are reported through errno, which the
// Windows half sets itself where the system call does not. Both halves must keep the same
// signatures and results.
std::wstring wide(const std::string &name)
{
    const int size = static_cast<int>(name.size());
    std::wstring text(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, name.data(), size, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name.data(), size, text.data(), static_cast<int>(text.size()));
    return text;
}

std::string utf8(const wchar_t *text)
{
    // Length -1 means the text ends at its null, and the size returned then counts that null too,
    // which is why one character is dropped at the end.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.pop_back(); // the terminating null
    return result;
}

} // namespace

std::vector<std::string> utf8_arguments(int argc, wchar_t **argv)
{
    SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> args;
    for (int i = 0; i < argc; i++)
        args.push_back(utf8(argv[i]));
    return args;
}

bool is_terminal(std::FILE *stream)
{
    return _isatty(_fileno(stream)) != 0;
}

int terminal_columns(std::FILE *stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (!GetConsoleScreenBufferInfo(console, &info))
        return 0;
    // Both edges are inclusive: columns 0 to 119 make 120. This is the visible window, not the
    // wider buffer that may lie behind it.
    return info.srWindow.Right - info.srWindow.Left + 1;
}

void set_binary_mode(std::FILE *stream)
{
    _setmode(_fileno(stream), _O_BINARY);
}

std::FILE *open_for_reading(const std::string &name)
{
    // The narrow fopen would read the name in the process's code page, not as UTF-8.
    const std::wstring path = wide(name);
    std::FILE *file = _wfopen(path.c_str(), L"rb");
    if (file != nullptr)
        return file;
    // Windows refuses a directory as it refuses a file it may not read.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // errno still holds the result of _wfopen here, since GetFileAttributesW reports errors
    // through GetLastError instead.
    if (errno == EACCES && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        errno = EISDIR;
    // A wildcard that matched nothing is passed on as written, as by a
    // POSIX shell; no file has such a name.
    if (errno == EINVAL && name.find_first_of("*?") != std::string::npos)
        errno = ENOENT;
    return nullptr;
}

std::optional<uint64_t> regular_file_size(std::FILE *file)
{
    struct _stat64 status;
    // Pipes, consoles and other devices have no fixed size, so they give none.
    if (_fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG)
        return std::nullopt;
    return static_cast<uint64_t>(status.st_size);
}

std::optional<size_t> read_at(std::FILE *file, std::span<uint8_t> buffer, uint64_t offset)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    size_t done = 0;
    while (done < buffer.size()) {
        // The offset of a synchronous read, given in its OVERLAPPED.
        OVERLAPPED at{};
        // The position is split into two 32-bit halves: offset 0x100000005 becomes Offset 5 and
        // OffsetHigh 1.
        at.Offset = static_cast<DWORD>(offset + done);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB; a 3 GiB buffer needs
        // at least three rounds.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(buffer.size() - done, DWORD{1} << 30));
        DWORD got = 0;
        if (!ReadFile(handle, buffer.data() + done, want, &got, &at)) {
            // A read that starts at the end of the file with an explicit offset fails with this
            // code instead of returning zero bytes, so it ends the loop as a normal end of file.
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            // ReadFile does not set errno, so callers would otherwise see a stale value.
            errno = EIO;
            return std::nullopt;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

#else

bool is_terminal(std::FILE *stream)
{
    return isatty(fileno(stream)) != 0;
}

int terminal_columns(std::FILE *stream)
{
    winsize size{};
    // Fails when the stream is not a terminal. A terminal that does not know its size may report 0
    // columns, which also reads as unknown.
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

void set_binary_mode(std::FILE *)
{
}

std::FILE *open_for_reading(const std::string &name)
{
    return std::fopen(name.c_str(), "rb");
}

std::optional<uint64_t> regular_file_size(std::FILE *file)
{
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return static_cast<uint64_t>(status.st_size);
}

std::optional<size_t> read_at(std::FILE *file, std::span<uint8_t> buffer, uint64_t offset)
{
    size_t done = 0;
    while (done < buffer.size()) {
        // pread may return less than asked before the end of the file, so the loop goes on from
        // `done` until the buffer is full or a read gives 0.
        const ssize_t got = pread(fileno(file), buffer.data() + done, buffer.size() - done,
                                  static_cast<off_t>(offset + done));
        // A signal interrupted the call before anything was read; the same range is asked for
        // again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

#endif

} // namespace zelcrc
