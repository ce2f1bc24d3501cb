#include "FailingAllocation.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Allocations left before the one that fails; -1 while disarmed, -2 once the
// armed one has failed.
long allocationsBeforeFailure = -1;
// True while a NoAllocation lives; the allocations it refused.
bool refusingAll = false;
long refusedCount = 0;
// The bytes given so far.
unsigned long long givenBytes = 0;

}  // namespace

FailingAllocation::FailingAllocation(long n) {
    allocationsBeforeFailure = n;
}

FailingAllocation::~FailingAllocation() {
    if (allocationsBeforeFailure != -2) {
        allocationsBeforeFailure = -1;
    }
}

bool FailingAllocation::failed() {
    return allocationsBeforeFailure == -2;
}

NoAllocation::NoAllocation() {
    refusingAll = true;
    refusedCount = 0;
}

NoAllocation::~NoAllocation() {
    refusingAll = false;
}

long NoAllocation::refused() {
    return refusedCount;
}

unsigned long long allocatedBytes() {
    return givenBytes;
}

void* operator new(std::size_t size) {
    if (refusingAll) {
        ++refusedCount;
        throw std::bad_alloc();
    }
    if (allocationsBeforeFailure >= 0 && allocationsBeforeFailure-- == 0) {
        allocationsBeforeFailure = -2;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        givenBytes += size;
        return memory;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
// The replacements below pair malloc with free, as the library's own do;
// the compiler sees only operator new's pointer reaching free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}
#pragma GCC diagnostic pop
