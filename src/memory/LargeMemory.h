// LargeMemory: memory for the long buffers of the shell (a column's cells and
// their ends, the command log's text and line starts), grown without copying
// and faulted in ahead of its first writes.
//
// A replayed save file fills these buffers with tens of megabytes. Growing a
// buffer by copying would hold the old and the new one at once, so a request
// of at least largeAllocationBytes is mapped on its own, rounded up to whole
// 2 MiB, and grows by being remapped: the pages move, the bytes are not
// copied. Memory is still taken only as it is written. Smaller requests go to
// operator new. When the system cannot give the memory, the functions throw
// std::bad_alloc, as operator new does, and leave what they were given as it
// was. Thread-safe.
//
// No huge pages are asked for, and LargeVector faults its memory in 256 KiB
// at a time (largePrepareStep), which held the cold 1,000,000-row replay to
// twice the time of the baseline program (bench/floor.cpp) where huge pages
// did not (bench/MEMORY.md has the measurements); where the system does not
// know MADV_POPULATE_WRITE (Linux before 5.14) the pages are faulted in as
// they are written. Steps of 2 MiB left as much faulted in past each
// column's last cell: the 1,000,000-row replay's peak was 43.0 MiB instead
// of 39.5, in the same time.
//
// Every request, and every growth, is first put to the memory ceiling in use
// (see MachineMemory.h), which main sets to the machine's own memory: the
// growth it refuses fails as one the system refuses, with std::bad_alloc. A
// request is asked for the bytes it adds: a remapped buffer for what it grows
// by, any other for its whole size.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

class MemoryCeiling;

//! Requests of this many bytes or more get a mapping of their own.
inline constexpr size_t largeAllocationBytes = size_t{2} << 20;

//! Gives `bytes` of memory (bytes > 0), aligned for any type.
void* allocateLarge(size_t bytes);
//! Gives back memory that allocateLarge or resizeLarge gave for `bytes`.
void freeLarge(void* memory, size_t bytes) noexcept;
//! Gives memory of `newBytes` (> oldBytes) whose first `keptBytes` are those
//! of `memory`, which held `oldBytes` (0 with a null `memory`) and is given
//! back. On failure `memory` is kept unchanged.
void* resizeLarge(void* memory, size_t oldBytes, size_t keptBytes, size_t newBytes);
//! Faults in bytes [from, to) of memory that allocateLarge or resizeLarge
//! gave for `bytes`, in one call, ahead of their first writes; only advice,
//! and nothing for memory from operator new.
void prepareLarge(void* memory, size_t bytes, size_t from, size_t to) noexcept;
//! How far ahead of the items written a LargeVector faults its memory in.
inline constexpr size_t largePrepareStep = size_t{256} << 10;

//! Makes `ceiling` the one every request is put to (none with nullptr), and
//! gives the one that was in use. The ceiling must stay until it is replaced.
MemoryCeiling* useMemoryCeiling(MemoryCeiling* ceiling) noexcept;
//! Puts `bytes` more to the ceiling in use, for a buffer outside large memory
//! that grows as large ones do (a line being read, a list of every logged
//! line); throws std::bad_alloc when it refuses them.
void admitGrowth(size_t bytes);
//! True when the ceiling in use would grant `bytes` more now (always, without
//! one), so that work whose size is known beforehand can be refused before
//! it starts; grants nothing.
bool fitsUnderCeiling(uint64_t bytes);
//! The bytes large memory gives out now: mappings in whole huge pages, and
//! the requests given to operator new.
size_t largeBytesHeld() noexcept;

//! A growable array of trivially copyable items in large memory. Grows twice
//! over, never more, so that a full array asks for no more than it holds
//! again (a remapping moves pages, so growing often costs little). Copies
//! hold exactly the items copied. Not thread-safe.
template <typename T>
class LargeVector {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    LargeVector() = default;
    LargeVector(const LargeVector& other) {
        if (other.count > 0) {
            items = static_cast<T*>(allocateLarge(other.count * sizeof(T)));
            faultedIn = allocated = count = other.count;
            std::memcpy(items, other.items, count * sizeof(T));
        }
    }
    LargeVector& operator=(const LargeVector& other) {
        if (this != &other) {
            LargeVector copy(other);
            swap(copy);
        }
        return *this;
    }
    //! Moving leaves the other array empty.
    LargeVector(LargeVector&& other) noexcept
        : items(std::exchange(other.items, nullptr)),
          count(std::exchange(other.count, 0)),
          allocated(std::exchange(other.allocated, 0)),
          faultedIn(std::exchange(other.faultedIn, 0)) {}
    LargeVector& operator=(LargeVector&& other) noexcept {
        LargeVector taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~LargeVector() {
        if (items != nullptr) {
            freeLarge(items, allocated * sizeof(T));
        }
    }
    void swap(LargeVector& other) noexcept {
        std::swap(items, other.items);
        std::swap(count, other.count);
        std::swap(allocated, other.allocated);
        std::swap(faultedIn, other.faultedIn);
    }

    T* data() { return items; }
    const T* data() const { return items; }
    size_t size() const { return count; }
    size_t capacity() const { return allocated; }
    bool empty() const { return count == 0; }
    //! Item i. Requires i < size().
    T& operator[](size_t i) { return items[i]; }
    const T& operator[](size_t i) const { return items[i]; }

    //! Makes capacity for `total` items in all.
    void reserve(size_t total) {
        if (total > allocated) {
            items = static_cast<T*>(
                resizeLarge(items, allocated * sizeof(T), count * sizeof(T), total * sizeof(T)));
            allocated = total;
        }
    }
    //! Items that can be appended without growing or faulting anything in.
    size_t faultedInSpare() const { return faultedIn - count; }
    //! Appends n items left for the caller to write, and gives where they
    //! start. Requires n <= faultedInSpare().
    T* appendFaultedIn(size_t n) {
        T* const at = items + count;
        count += n;
        return at;
    }
    //! Makes capacity for `more` items after the last, growing as appending does.
    void reserveMore(size_t more) {
        if (more > faultedIn - count) {
            growAndFaultIn(more);
        }
    }
    void push_back(const T& item) {
        reserveMore(1);
        items[count++] = item;
    }
    //! Appends copies of the n items at `first`, which must not lie in this array.
    void append(const T* first, size_t n) {
        if (n == 0) {
            return;  // an empty array has no items pointer to copy to
        }
        reserveMore(n);
        std::memcpy(items + count, first, n * sizeof(T));
        count += n;
    }
    //! Keeps only the first n items. Requires n <= size().
    void truncate(size_t n) { count = n; }
    //! Removes the n items from position `at` on; later items move up.
    //! Requires at + n <= size().
    void erase(size_t at, size_t n) {
        std::memmove(items + at, items + at + n, (count - at - n) * sizeof(T));
        count -= n;
    }
    void clear() { count = 0; }

  private:
    //! Makes capacity for `more` items after the last, and faults in the memory
    //! of at least those, a step at a time.
    void growAndFaultIn(size_t more) {
        if (more > allocated - count) {
            reserve(std::max(count + more, allocated * 2));
        }
        const size_t step = largePrepareStep / sizeof(T);
        const size_t ready = std::min(allocated, std::max(count + more, faultedIn + step));
        prepareLarge(items, allocated * sizeof(T), faultedIn * sizeof(T), ready * sizeof(T));
        faultedIn = ready;
    }

    T* items = nullptr;
    size_t count = 0;
    size_t allocated = 0;
    size_t faultedIn = 0;  //!< items faulted in, or known to be
};
