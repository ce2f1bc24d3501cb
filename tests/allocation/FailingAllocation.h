// Test helper of the allocation tests: this binary's global operator new
// (FailingAllocation.cpp) allocates as usual until a FailingAllocation arms
// it, and then fails the allocation it was armed for, once, with
// std::bad_alloc; while a NoAllocation lives, it fails every one. Not
// thread-safe: a test arms it around code of one thread. It also counts the
// bytes it gives, so that a test can bound the work of a statement.
#pragma once

class FailingAllocation {
  public:
    //! Fails the allocation `n` allocations from now (0: the next one) for as
    //! long as this lives; disarmed when it goes.
    explicit FailingAllocation(long n);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    //! True once the armed allocation has failed, until the next one is armed.
    static bool failed();
};

//! Fails every allocation, with std::bad_alloc, for as long as it lives, and
//! counts them.
class NoAllocation {
  public:
    NoAllocation();
    ~NoAllocation();
    NoAllocation(const NoAllocation&) = delete;
    NoAllocation& operator=(const NoAllocation&) = delete;

    //! The allocations refused since the last NoAllocation was made.
    static long refused();
};

//! The bytes operator new has given since the program started.
unsigned long long allocatedBytes();
