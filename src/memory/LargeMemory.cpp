#include "memory/LargeMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <new>

#include "memory/MachineMemory.h"

namespace {

// Mappings are made in whole 2 MiB, the size of a huge page, though they are
// not advised to use them (see LargeMemory.h).
constexpr size_t hugePageBytes = size_t{2} << 20;

constexpr size_t pageBytes = size_t{4} << 10;

// False once the system has said it does not know MADV_POPULATE_WRITE
// (Linux before 5.14): the pages are then faulted in as they are written.
std::atomic<bool> populateKnown{true};

bool isMapped(size_t bytes) {
    return bytes >= largeAllocationBytes;
}

// A whole number of huge pages: the kernel gives a mapping huge pages where
// it is aligned to them, which it does for mappings of whole huge pages.
// Requires bytes <= SIZE_MAX - hugePageBytes, which every mapping made meets.
size_t mappedSize(size_t bytes) {
    return (bytes + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
}

// The size of a new mapping for `bytes`; throws when there can be none.
size_t newMappingSize(size_t bytes) {
    if (bytes > SIZE_MAX - hugePageBytes) {
        throw std::bad_alloc();
    }
    return mappedSize(bytes);
}

// The bytes given out, as largeBytesHeld tells them.
size_t heldSize(size_t bytes) {
    return isMapped(bytes) ? mappedSize(bytes) : bytes;
}

// The ceiling every request is put to; set by useMemoryCeiling.
std::atomic<MemoryCeiling*> ceilingInUse{nullptr};
// What large memory gives out now.
std::atomic<size_t> held{0};

// Puts `bytes` more to the ceiling in use.
void admit(size_t bytes) {
    if (MemoryCeiling* const ceiling = ceilingInUse.load(std::memory_order_acquire)) {
        ceiling->admit(bytes, held.load(std::memory_order_relaxed));
    }
}

// Requests below largeAllocationBytes (a new column's first cells, a short
// log) are put to the ceiling ahead, smallCredit bytes at a time, and most
// of them then pass without its lock and its clock: the credit left, which
// the ceiling counts as given already, is at most smallCredit. 100,000
// one-row tables take 5% fewer instructions (a build with DBSHELL_PLAIN puts
// each request to the ceiling).
constexpr size_t smallCredit = size_t{64} << 10;
std::atomic<size_t> credit{0};

void admitSmall(size_t bytes) {
#ifndef DBSHELL_PLAIN
    size_t left = credit.load(std::memory_order_relaxed);
    while (left >= bytes) {
        if (credit.compare_exchange_weak(left, left - bytes, std::memory_order_relaxed)) {
            return;
        }
    }
    try {
        admit(bytes + smallCredit);
    } catch (const std::bad_alloc&) {
        admit(bytes);  // no room for the credit: for this request alone, or none
        return;
    }
    credit.fetch_add(smallCredit, std::memory_order_relaxed);
#else
    admit(bytes);
#endif
}

}  // namespace

MemoryCeiling* useMemoryCeiling(MemoryCeiling* ceiling) noexcept {
    credit.store(0, std::memory_order_relaxed);  // what the last ceiling granted is not this one's
    return ceilingInUse.exchange(ceiling, std::memory_order_acq_rel);
}

void admitGrowth(size_t bytes) {
    admit(bytes);
}

bool fitsUnderCeiling(uint64_t bytes) {
    MemoryCeiling* const ceiling = ceilingInUse.load(std::memory_order_acquire);
    return ceiling == nullptr || ceiling->fits(bytes, held.load(std::memory_order_relaxed));
}

size_t largeBytesHeld() noexcept {
    return held.load(std::memory_order_relaxed);
}

void* allocateLarge(size_t bytes) {
    if (!isMapped(bytes)) {
        admitSmall(bytes);
        void* memory = ::operator new(bytes);
        held.fetch_add(bytes, std::memory_order_relaxed);
        return memory;
    }
    const size_t size = newMappingSize(bytes);
    admit(size);
    void* memory =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        throw std::bad_alloc();
    }
    held.fetch_add(size, std::memory_order_relaxed);
    return memory;
}

void freeLarge(void* memory, size_t bytes) noexcept {
    held.fetch_sub(heldSize(bytes), std::memory_order_relaxed);
    if (!isMapped(bytes)) {
        ::operator delete(memory);
        return;
    }
    ::munmap(memory, mappedSize(bytes));
}

void* resizeLarge(void* memory, size_t oldBytes, size_t keptBytes, size_t newBytes) {
    if (memory != nullptr && isMapped(oldBytes)) {
        const size_t oldSize = mappedSize(oldBytes);
        const size_t newSize = newMappingSize(newBytes);
        if (newSize == oldSize) {
            return memory;
        }
        admit(newSize - oldSize);
        // The pages move to a larger mapping.
        void* moved = ::mremap(memory, oldSize, newSize, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED) {
            throw std::bad_alloc();
        }
        held.fetch_add(newSize - oldSize, std::memory_order_relaxed);
        return moved;
    }
    void* grown = allocateLarge(newBytes);
    if (memory != nullptr) {
        std::memcpy(grown, memory, keptBytes);
        freeLarge(memory, oldBytes);
    }
    return grown;
}

void prepareLarge(void* memory, size_t bytes, size_t from, size_t to) noexcept {
    if (!isMapped(bytes) || !populateKnown.load(std::memory_order_relaxed)) {
        return;
    }
    from = from / pageBytes * pageBytes;
    to = std::min(mappedSize(bytes), (to + pageBytes - 1) / pageBytes * pageBytes);
    if (from >= to) {
        return;
    }
    // Only advice: pages it could not fault in (memory is short) are
    // faulted in when they are written, as without it.
    if (::madvise(static_cast<char*>(memory) + from, to - from, MADV_POPULATE_WRITE) != 0 &&
        errno == EINVAL) {
        populateKnown.store(false, std::memory_order_relaxed);
    }
}
