// MachineMemory: how much memory the machine can still give the shell, and
// the ceiling the shell keeps below it.
//
// Linux hands out memory it does not have: a mapping succeeds whatever its
// size, and a process that then writes more pages than the machine can back
// is killed, with every table it held. So before a large buffer grows, the
// shell asks how much the machine can still give and refuses the growth
// itself, as it refuses an allocation the system turns down (std::bad_alloc),
// when too little would be left. The reading goes through MemoryReader, so
// that a test can stand for a machine of any size.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

//! What a reading of the machine's memory found.
struct MemoryReading {
    uint64_t available = 0;  //!< bytes the process can still be given
    uint64_t total = 0;      //!< bytes there are in all for the process
};

//! Reads how much memory the process can still be given.
class MemoryReader {
  public:
    virtual ~MemoryReader() = default;
    //! The memory now; nothing when it cannot be told.
    virtual std::optional<MemoryReading> read() = 0;
};

//! The machine's own memory, read from the files the kernel keeps: the least
//! of MemAvailable in /proc/meminfo (free memory and the page cache the kernel
//! can take back) and, for the memory cgroup the process is in and every
//! cgroup above it, its limit less its usage (v2: memory.max and
//! memory.current; v1: memory.limit_in_bytes and memory.usage_in_bytes). A
//! cgroup's usage counts its page cache, of which the inactive part
//! (inactive_file in memory.stat, total_inactive_file in v1) is taken back
//! before anything is killed, so that part counts as available. The total is
//! the least of MemTotal and those limits. A cgroup path that is not found
//! under the cgroup directory (a container that shows its own cgroup as the
//! root) is looked for at each level above it, down to the root. Nothing is
//! cached; a reading opens a few small files. They are opened and read with
//! the system's calls themselves, not through the file interface every other
//! file call goes through (io/FileSystem.h): memory is the lowest layer, and
//! io, above it, allocates through it; a test stands for the machine through
//! MemoryReader, or through the directories given here.
class MachineMemory final : public MemoryReader {
  public:
    //! Reads `procDirectory`/meminfo, `procDirectory`/self/cgroup and the
    //! cgroups under `cgroupDirectory` (v1 controllers in folders of their
    //! name there, such as memory/).
    explicit MachineMemory(std::string procDirectory = "/proc",
                           std::string cgroupDirectory = "/sys/fs/cgroup");
    std::optional<MemoryReading> read() override;

  private:
    std::string proc;
    std::string cgroups;
};

//! The ceiling the shell keeps below the machine's memory. Large memory asks
//! it before every growth (see LargeMemory.h), giving the bytes the growth
//! adds; it refuses with std::bad_alloc the growth that would leave less than
//! marginFor(total) of what the machine can give. Thread-safe.
//!
//! A reading is used again for a tenth of a second, so that the files are
//! read a few times a second at most, however often buffers grow: a check
//! then costs a clock reading and a few additions. Within that time a growth
//! that does not fit is refused at once, and one that fits is granted at
//! once unless, with what was granted since the reading, it would take more
//! than an eighth of the room the reading left; then the memory is read
//! again first. Memory that large memory held at the reading counts as half
//! taken already: a buffer that grows by at most two is at least half full
//! after growing, and the other half has not been written, so the machine
//! has not given it yet, though it will have to once the buffer fills.
class MemoryCeiling {
  public:
    //! The memory kept free for a machine (or cgroup) of `total` bytes: an
    //! eighth of it, at least 256 MiB and at most 4 GiB.
    //!
    //! The least part stands for what a statement takes besides large memory
    //! without asking: a line of up to 64 MiB, its list of tokens (5 bytes a
    //! token, 2.5 times the line at most), the values of an INSERT and the
    //! output buffer come to about 256 MiB at worst. The share of the total
    //! stands for what a reading cannot foresee: MemAvailable is an estimate
    //! (not all page cache is given back as fast as it is needed), other
    //! processes take memory between readings, and a machine close to its
    //! last pages spends its time reclaiming long before it kills. Past 32
    //! GiB an eighth is more than those need, so the margin stops at 4 GiB.
    static uint64_t marginFor(uint64_t total);

    //! A ceiling over what `reader` reads; the reader must outlive it.
    explicit MemoryCeiling(MemoryReader& reader);
    MemoryCeiling(const MemoryCeiling&) = delete;
    MemoryCeiling& operator=(const MemoryCeiling&) = delete;

    //! Grants `bytes` more, given that large memory holds `held` bytes now;
    //! throws std::bad_alloc when they do not fit under the ceiling. Without
    //! a reading, everything is granted.
    void admit(uint64_t bytes, uint64_t held);
    //! True when admit(bytes, held) would grant them now; grants nothing.
    bool fits(uint64_t bytes, uint64_t held);

    //! The number of readings taken so far.
    uint64_t readings() const;

  private:
    //! What may be granted after the reading, given what was held then.
    static uint64_t roomAfter(const MemoryReading& reading, uint64_t held);
    //! Reads the memory again when the last reading is too old for a growth
    //! of `bytes`, or they would take too large a share of its room; false
    //! when there is no reading. Requires `lock`.
    bool refreshFor(uint64_t bytes, uint64_t held);

    MemoryReader& reader;
    mutable std::mutex lock;
    std::optional<MemoryReading> reading;          //!< the last reading, if any
    std::chrono::steady_clock::time_point readAt;  //!< when it was taken
    uint64_t room = 0;                             //!< what the reading left to grant
    uint64_t granted = 0;                          //!< granted since the reading
    uint64_t readingCount = 0;
};
