// HighHalves: the upper 32 bits of a list of non-decreasing 64-bit offsets
// whose lower 32 bits are kept elsewhere, 4 bytes an entry.
//
// A column's cells end at offsets into its text (see Attribute), which stay
// below 4 GiB almost always, so the high halves are kept only as the
// positions at which they grow: none at all for a text below 4 GiB, where an
// offset is its low half alone. Owns only that list of positions. Not
// thread-safe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class HighHalves {
  public:
    //! Notes that entry `index` holds `offset`. Entries are noted in index
    //! order, each offset at least the one before it.
    void note(size_t index, uint64_t offset) {
        while ((offset >> 32) > raises.size()) {
            raises.push_back(index);
        }
    }
    //! Makes room so that noting offsets up to `offset` cannot fail.
    void reserveFor(uint64_t offset) {
        if ((offset >> 32) > raises.capacity()) {
            raises.reserve(static_cast<size_t>(offset >> 32));
        }
    }
    //! The offset of entry `index`, whose low half is `low`.
    uint64_t offset(size_t index, uint32_t low) const {
        if (raises.empty()) {
            return low;
        }
        const auto high = std::upper_bound(raises.begin(), raises.end(), index) - raises.begin();
        return (static_cast<uint64_t>(high) << 32) | low;
    }
    //! Forgets the entries from `index` on.
    void truncate(size_t index) noexcept {
        raises.erase(std::lower_bound(raises.begin(), raises.end(), index), raises.end());
    }
    void clear() { raises.clear(); }
    //! True while every offset noted is below 4 GiB.
    bool empty() const { return raises.empty(); }

  private:
    std::vector<size_t> raises;  //!< raises[k]: the first entry whose high half exceeds k
};
