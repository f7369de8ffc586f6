// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Exit codes of zelcrc and the errors that end a run (or, for an unreadable
// input, just that input) with one of them.
#ifndef ZELCRC_ERRORS_H
#define ZELCRC_ERRORS_H

#include <stdexcept>
#include <string>

#include "zeley8.h"

namespace zelcrc {

enum ExitCode {
    exit_ok = 0,
    exit_check_failed = 1, // a check value differs from the expected one
    exit_usage = 2,        // bad arguments
    exit_unreadable = 3,   // an input could not be read, or the output not written
    exit_library = 4,      // a library call returned an error status
};

// An error with the exit code it calls for; what() is the one-line message.
class ToolError : public std::runtime_error {
public:
    ToolError(ExitCode code, const std::string &message) : std::runtime_error(message), code_(code) {}
    ExitCode code() const { return code_; }

private:
    ExitCode code_;
};

// Bad arguments: the message is followed by a pointer to --help.
class UsageError : public ToolError {
public:
    explicit UsageError(const std::string &message) : ToolError(exit_usage, message) {}
};

// One input could not be opened or read; the other inputs still run.
class InputError : public ToolError {
public:
    explicit InputError(const std::string &message) : ToolError(exit_unreadable, message) {}
};

// The name of a status code, "zelErrPolyDegree" for -228.
const char *result_name(zelResult status);

// Throws ToolError(exit_library) when `status` is an error, with the message
// "zelsCRC_8u failed: zelErrPolyDegree (-228)"; warnings pass.
void require_success(zelResult status, const char *function);

} // namespace zelcrc

#endif
