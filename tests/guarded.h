// SPDX-License-Identifier: BSD-3-Clause
// SPDX-FileCopyrightText: the zeley8 authors
// Buffers pressed against inaccessible pages, so that any read before the
// first byte or after the last byte of a message faults.
#ifndef ZEL_TEST_GUARDED_H
#define ZEL_TEST_GUARDED_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <sys/mman.h>
#  include <unistd.h>
#endif

// [guard page][readable pages][guard page]
class GuardedRegion {
public:
    explicit GuardedRegion(size_t capacity)
    {
        page_ = page_size();
        usable_ = (capacity + page_ - 1) / page_ * page_;
        total_ = usable_ + 2 * page_;
#if defined(_WIN32)
        base_ = static_cast<uint8_t *>(VirtualAlloc(nullptr, total_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (base_ == nullptr)
            throw std::runtime_error("VirtualAlloc failed");
        DWORD old;
        VirtualProtect(base_, page_, PAGE_NOACCESS, &old);
        VirtualProtect(base_ + page_ + usable_, page_, PAGE_NOACCESS, &old);
#else
        void *m = mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            throw std::runtime_error("mmap failed");
        base_ = static_cast<uint8_t *>(m);
        mprotect(base_, page_, PROT_NONE);
        mprotect(base_ + page_ + usable_, page_, PROT_NONE);
#endif
    }
    ~GuardedRegion()
    {
#if defined(_WIN32)
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, total_);
#endif
    }
    GuardedRegion(const GuardedRegion &) = delete;
    GuardedRegion &operator=(const GuardedRegion &) = delete;

    // `len` bytes copied so that they start right after the leading guard.
    uint8_t *at_start(const uint8_t *msg, size_t len)
    {
        if (len != 0)  // msg may be null then
            std::memcpy(first(), msg, len);
        return first();
    }
    // `len` bytes copied so that they end right before the trailing guard.
    uint8_t *at_end(const uint8_t *msg, size_t len)
    {
        uint8_t *p = first() + usable_ - len;
        if (len != 0)
            std::memcpy(p, msg, len);
        return p;
    }
    // Makes the usable pages read-only (or writable again).
    void set_read_only(bool read_only)
    {
#if defined(_WIN32)
        DWORD old;
        VirtualProtect(first(), usable_, read_only ? PAGE_READONLY : PAGE_READWRITE, &old);
#else
        mprotect(first(), usable_, read_only ? PROT_READ : PROT_READ | PROT_WRITE);
#endif
    }
    size_t capacity() const { return usable_; }

private:
    static size_t page_size()
    {
#if defined(_WIN32)
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        return si.dwPageSize;
#else
        return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
    }
    uint8_t *first() { return base_ + page_; }

    uint8_t *base_ = nullptr;
    size_t page_ = 0, usable_ = 0, total_ = 0;
};

#endif
