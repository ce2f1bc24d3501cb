#include "storage/Hash.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

alignas(64) unsigned char hashSecret[XXH3_SECRET_DEFAULT_SIZE];

namespace {

// Fills `size` bytes at `into` from getrandom; false when it cannot.
bool fillRandom(unsigned char* into, size_t size) {
    while (size > 0) {
        const ssize_t got = getrandom(into, size, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        into += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// Drawn before main runs, so that the first table hashed already has it.
const bool drawnAtStart = (drawHashKey(), true);

}  // namespace

void drawHashKey() {
    if (fillRandom(hashSecret, sizeof hashSecret)) {
        return;
    }
    // No random source (a kernel before getrandom, a sandbox that forbids
    // it): the clock and the process, spread by XXH3's own seeded secret.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const auto seed = static_cast<uint64_t>(now) ^ (static_cast<uint64_t>(getpid()) << 32);
    XXH3_generateSecret_fromSeed(hashSecret, seed);
}
