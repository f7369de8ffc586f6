// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// The CRC of one input, and the modes built on it.
#ifndef ZELCRC_COMPUTE_H
#define ZELCRC_COMPUTE_H

#include <cstdint>
#include <new>
#include <string>

#include "input.h"
#include "options.h"
#include "output.h"

namespace zelcrc {

// The CRC of what `input` holds, as far as `extent` reaches, read by `jobs`
// threads at once (0: as many as its size and the processor's cores are
// worth; only a regular file is read by more than one); throws InputError
// (zel::Error for what the library refuses, such as a fixed function's
// input beyond its length limit).
uint64_t crc_of_input(Reader &input, const Selection &crc, const Extent &extent, unsigned jobs);

// Runs `work` on one input; reports an error of that input (open, read,
// memory, or what the library refuses) with its name and gives false, so
// that the run goes on with the next input.
template <class Work>
bool done_or_reported(const std::string &name, Work work)
{
    try {
        work();
        return true;
    } catch (const InputError &error) {
        report(error.what()); // names the input already
    } catch (const zel::Error &error) {
        report(name + ": " + error.what());
    } catch (const std::bad_alloc &) {
        report(name + ": not enough memory");
    }
    return false;
}

// Exit statuses.
enum Status { status_ok = 0, status_failed = 1, status_usage = 2 };

// -c: checks the lists named by the inputs; status_failed when a line did
// not match, a listed file could not be read or a list held no CRC line.
Status check_lists(const Options &options);

// --self-test: the check value of every model and fixed function through
// the library's paths; status_failed when one differs.
Status self_test();

} // namespace zelcrc

#endif
