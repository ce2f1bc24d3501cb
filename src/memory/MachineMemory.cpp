#include "memory/MachineMemory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <new>
#include <string_view>
#include <utility>

namespace {

// The files read are a few kilobytes at most (a v2 memory.stat is the
// longest); a longer one is cut off here, and its fields past the cut are
// then not found.
using FileBuffer = std::array<char, 16384>;

// The text of the file at `path`, read into `buffer`; nothing when it cannot
// be read.
std::optional<std::string_view> readSmallFile(const std::string& path, FileBuffer& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    size_t filled = 0;
    bool ok = true;
    while (filled < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (n > 0) {
            filled += static_cast<size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (!ok) {
        return std::nullopt;
    }
    return std::string_view(buffer.data(), filled);
}

// The number at the start of `text`, after any blanks; nothing when there is none.
std::optional<uint64_t> leadingNumber(std::string_view text) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    uint64_t value = 0;
    const char* const first = text.data() + start;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error != std::errc() || end == first) {
        return std::nullopt;
    }
    return value;
}

// The number after `key` on the line that begins with it followed by a
// colon or a blank ("MemTotal:  24678064 kB", "inactive_file 1024").
std::optional<uint64_t> fieldOf(std::string_view text, std::string_view key) {
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.size() > key.size() && line.starts_with(key) &&
            (line[key.size()] == ':' || line[key.size()] == ' ')) {
            return leadingNumber(line.substr(key.size() + 1));
        }
    }
    return std::nullopt;
}

// The files of one cgroup version.
struct CgroupFiles {
    const char* limit;
    const char* usage;
    const char* inactiveCache;  //!< the key in memory.stat
};
constexpr CgroupFiles version2{"memory.max", "memory.current", "inactive_file"};
constexpr CgroupFiles version1{"memory.limit_in_bytes", "memory.usage_in_bytes",
                               "total_inactive_file"};

// Where the process's memory cgroup is: its folder of cgroups and its path
// there, from the lines "ID:CONTROLLERS:PATH" of /proc/self/cgroup. A v1
// memory controller comes first: where both are mounted, v2 has no memory
// controller.
struct CgroupPlace {
    std::string base;
    std::string path;
    const CgroupFiles* files = nullptr;
};

std::optional<CgroupPlace> cgroupOf(std::string_view text, const std::string& cgroupDirectory) {
    std::optional<CgroupPlace> unified;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const size_t first = line.find(':');
        const size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) {
            continue;
        }
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string path(line.substr(second + 1));
        if (line.substr(0, first) == "0" && controllers.empty()) {
            unified = CgroupPlace{cgroupDirectory, path, &version2};
            continue;
        }
        // A comma-separated list of controllers that holds "memory".
        std::string_view rest = controllers;
        while (!rest.empty()) {
            const size_t comma = std::min(rest.find(','), rest.size());
            if (rest.substr(0, comma) == "memory") {
                return CgroupPlace{cgroupDirectory + "/memory", path, &version1};
            }
            rest.remove_prefix(std::min(comma + 1, rest.size()));
        }
    }
    return unified;
}

// The path one level up: "/a/b" gives "/a", "/a" gives "/".
std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// Lowers `reading` to what the cgroup in `folder` leaves, when it has a limit.
void applyCgroup(const std::string& folder, const CgroupFiles& files, FileBuffer& buffer,
                 std::optional<MemoryReading>& reading) {
    const std::optional<std::string_view> limitText = readSmallFile(folder + files.limit, buffer);
    // "max" (v2) and unreadable files are no limit; a v1 cgroup without one
    // shows a number far past any machine's memory, which changes nothing.
    const std::optional<uint64_t> limit = limitText ? leadingNumber(*limitText) : std::nullopt;
    if (!limit) {
        return;
    }
    const std::optional<std::string_view> usageText = readSmallFile(folder + files.usage, buffer);
    const std::optional<uint64_t> usage = usageText ? leadingNumber(*usageText) : std::nullopt;
    if (!usage) {
        return;
    }
    const std::optional<std::string_view> stat = readSmallFile(folder + "memory.stat", buffer);
    const uint64_t inactive = stat ? fieldOf(*stat, files.inactiveCache).value_or(0) : 0;
    const uint64_t used = *usage > inactive ? *usage - inactive : 0;
    const uint64_t left = *limit > used ? *limit - used : 0;
    if (!reading) {
        reading = MemoryReading{left, *limit};
    } else {
        reading->available = std::min(reading->available, left);
        reading->total = std::min(reading->total, *limit);
    }
}

}  // namespace

MachineMemory::MachineMemory(std::string procDirectory, std::string cgroupDirectory)
    : proc(std::move(procDirectory)), cgroups(std::move(cgroupDirectory)) {}

std::optional<MemoryReading> MachineMemory::read() {
    FileBuffer buffer;
    std::optional<MemoryReading> reading;
    if (const std::optional<std::string_view> meminfo = readSmallFile(proc + "/meminfo", buffer)) {
        const std::optional<uint64_t> total = fieldOf(*meminfo, "MemTotal");
        // Kernels before 3.14 have no MemAvailable; free memory is less, and safe.
        std::optional<uint64_t> available = fieldOf(*meminfo, "MemAvailable");
        if (!available) {
            available = fieldOf(*meminfo, "MemFree");
        }
        if (total && available) {
            reading = MemoryReading{*available * 1024, *total * 1024};
        }
    }
    const std::optional<std::string_view> cgroupText = readSmallFile(proc + "/self/cgroup", buffer);
    const std::optional<CgroupPlace> place =
        cgroupText ? cgroupOf(*cgroupText, cgroups) : std::nullopt;
    if (place) {
        // Each cgroup's limit holds for every cgroup below it.
        for (std::string path = place->path;; path = parentOf(path)) {
            const std::string folder = place->base + (path == "/" ? "" : path) + "/";
            applyCgroup(folder, *place->files, buffer, reading);
            if (path == "/" || path.empty()) {
                break;
            }
        }
    }
    return reading;
}

// --- The ceiling --------------------------------------------------------------

uint64_t MemoryCeiling::marginFor(uint64_t total) {
    constexpr uint64_t least = uint64_t{256} << 20;
    constexpr uint64_t most = uint64_t{4} << 30;
    return std::clamp(total / 8, least, most);
}

uint64_t MemoryCeiling::roomAfter(const MemoryReading& reading, uint64_t held) {
    const uint64_t kept = marginFor(reading.total) + held / 2;
    return reading.available > kept ? reading.available - kept : 0;
}

MemoryCeiling::MemoryCeiling(MemoryReader& memoryReader) : reader(memoryReader) {}

bool MemoryCeiling::refreshFor(uint64_t bytes, uint64_t held) {
    constexpr auto readingLifetime = std::chrono::milliseconds(100);
    const auto now = std::chrono::steady_clock::now();
    const bool fresh = readingCount > 0 && now - readAt < readingLifetime;
    // Within its lifetime a reading answers at once, but for a growth that
    // fits yet takes a large share of the room it left.
    const uint64_t wanted = granted + std::min(bytes, UINT64_MAX - granted);
    const bool large = reading && wanted <= room && wanted > room / 8;
    if (!fresh || large) {
        reading = reader.read();
        readAt = now;
        ++readingCount;
        granted = 0;
        room = reading ? roomAfter(*reading, held) : 0;
    }
    return reading.has_value();
}

void MemoryCeiling::admit(uint64_t bytes, uint64_t held) {
    const std::lock_guard<std::mutex> guard(lock);
    if (!refreshFor(bytes, held)) {
        return;  // nothing is known: only the system's own refusals hold
    }
    if (bytes > room - std::min(granted, room)) {
        throw std::bad_alloc();
    }
    granted += bytes;
}

bool MemoryCeiling::fits(uint64_t bytes, uint64_t held) {
    const std::lock_guard<std::mutex> guard(lock);
    return !refreshFor(bytes, held) || bytes <= room - std::min(granted, room);
}

uint64_t MemoryCeiling::readings() const {
    const std::lock_guard<std::mutex> guard(lock);
    return readingCount;
}
