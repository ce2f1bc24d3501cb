// Test helpers: a machine of little memory for the memory ceiling, and a
// ceiling put in use for a scope.
#pragma once

#include <cstdint>
#include <optional>

#include "memory/LargeMemory.h"
#include "memory/MachineMemory.h"

//! A machine of 1 GiB in all, so that the ceiling keeps 256 MiB free, which
//! can still give `budget` bytes less what large memory holds: as if large
//! memory were all the memory used.
class SmallMachine : public MemoryReader {
  public:
    explicit SmallMachine(uint64_t bytes) : budget(bytes) {}
    std::optional<MemoryReading> read() override {
        const uint64_t held = largeBytesHeld();
        return MemoryReading{budget > held ? budget - held : 0, uint64_t{1} << 30};
    }
    uint64_t budget;
};

//! Puts a ceiling in use for as long as it lives.
class CeilingInUse {
  public:
    explicit CeilingInUse(MemoryCeiling& ceiling) : previous(useMemoryCeiling(&ceiling)) {}
    ~CeilingInUse() { useMemoryCeiling(previous); }
    CeilingInUse(const CeilingInUse&) = delete;
    CeilingInUse& operator=(const CeilingInUse&) = delete;

  private:
    MemoryCeiling* previous;
};
