// Hash: the one hash function of the shell's hash tables: the rows that
// union and difference look up (RowIndex), the names of the catalog, and
// the keys of joins and groups.
//
// It is keyed, and the key is drawn from the system's random source when
// the shell starts, so that no input chosen in advance can make many cells
// share one hash (which would make every lookup among them walk them all,
// and a union of such rows quadratic). Nothing the shell prints depends on
// the key: no operation gives its rows in the order of their hashes.
//
// The function is XXH3 (libxxhash) with a secret of XXH3's default size
// drawn whole, every byte of it random. Against libsodium's SipHash-2-4 on
// bench/run's queries (callgrind, two tables of 100,000 rows): a UNION took
// 302 against 385 million instructions, a MINUS 190 against 273 (the
// unkeyed hash before them: 283 and 170). Not thread-safe with drawHashKey.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#define XXH_INLINE_ALL
#include <xxhash.h>

//! The secret every hash is made with; see drawHashKey.
alignas(64) extern unsigned char hashSecret[XXH3_SECRET_DEFAULT_SIZE];

//! Draws a new secret: done once before main runs, and again by a test that
//! checks that nothing the shell gives depends on it. From getrandom; where
//! that fails, from the clock and the process, mixed.
void drawHashKey();

//! The hash of `bytes` under the secret.
inline uint64_t hashBytes(std::string_view bytes) {
    return XXH3_64bits_withSecret(bytes.data(), bytes.size(), hashSecret, sizeof hashSecret);
}

//! `seed`, the hash of the texts before, with the hash `next` of the next
//! text mixed in, so that the order of the texts counts.
inline uint64_t mixHash(uint64_t seed, uint64_t next) {
    constexpr uint64_t odd = 0x9e3779b97f4a7c15ULL;
    return (seed ^ next ^ (next >> 29)) * odd + (seed >> 31);
}
