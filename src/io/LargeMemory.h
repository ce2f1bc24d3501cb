// LargeMemory: memory for the long buffers of the shell (a column's cells and
// their ends, the command log's text and line starts), backed by huge pages
// where the system offers them, and grown without copying.
//
// A replayed save file fills these buffers with tens of megabytes. With
// ordinary 4 KiB pages every page costs the kernel a fault when it is first
// written, and growing a buffer by copying holds the old and the new one at
// once. A request of at least largeAllocationBytes is therefore mapped on its
// own, rounded up to whole 2 MiB, and marked for transparent huge pages, so
// the kernel fills it 2 MiB at a time; memory is still taken only as it is
// written. Such a mapping grows by being remapped: the pages move, the bytes
// are not copied. Smaller requests go to operator new. When the system cannot
// give the memory, the functions throw std::bad_alloc, as operator new does,
// and leave what they were given as it was. Thread-safe.
//
// Every request, and every growth, is first put to the memory ceiling in use
// (see MachineMemory.h), which main sets to the machine's own memory: the
// growth it refuses fails as one the system refuses, with std::bad_alloc. A
// request is asked for the bytes it adds: a remapped buffer for what it grows
// by, any other for its whole size.
#pragma once

#include <algorithm>
#include <cstddef>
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

//! Makes `ceiling` the one every request is put to (none with nullptr), and
//! gives the one that was in use. The ceiling must stay until it is replaced.
MemoryCeiling* useMemoryCeiling(MemoryCeiling* ceiling) noexcept;
//! Puts `bytes` more to the ceiling in use, for a buffer outside large memory
//! that grows as large ones do (a line being read, a list of every logged
//! line); throws std::bad_alloc when it refuses them.
void admitGrowth(size_t bytes);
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
            room = count = other.count;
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
          room(std::exchange(other.room, 0)) {}
    LargeVector& operator=(LargeVector&& other) noexcept {
        LargeVector taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~LargeVector() {
        if (items != nullptr) {
            freeLarge(items, room * sizeof(T));
        }
    }
    void swap(LargeVector& other) noexcept {
        std::swap(items, other.items);
        std::swap(count, other.count);
        std::swap(room, other.room);
    }

    T* data() { return items; }
    const T* data() const { return items; }
    size_t size() const { return count; }
    size_t capacity() const { return room; }
    bool empty() const { return count == 0; }
    //! Item i. Requires i < size().
    T& operator[](size_t i) { return items[i]; }
    const T& operator[](size_t i) const { return items[i]; }

    //! Makes room for `total` items in all.
    void reserve(size_t total) {
        if (total > room) {
            items = static_cast<T*>(
                resizeLarge(items, room * sizeof(T), count * sizeof(T), total * sizeof(T)));
            room = total;
        }
    }
    //! Makes room for `more` items after the last, growing as appending does.
    void reserveMore(size_t more) {
        if (more > room - count) {
            reserve(std::max(count + more, room * 2));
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
    T* items = nullptr;
    size_t count = 0;
    size_t room = 0;
};
