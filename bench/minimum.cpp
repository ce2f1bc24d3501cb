// minimum FILE: the physical minimum under a replay of the save file FILE:
// the bytes that any program reading the file, keeping its rows and writing
// the shell's output for them has to move, and no parsing. It reads FILE in
// 64 KiB blocks and finds its lines; it copies the values of each line that
// has any, from its first "(" to its last ")", into one store, where the
// cells and the separators between them take as many bytes as the shell's
// columns hold and a little more; and it writes to standard output the bytes
// the shell writes for each line, made as the bytes are moved: the echo is
// the line with each blank doubled (eight characters at a time through a
// table of byte shuffles), the rest is the statement's announcement with the
// line's first word and the ";" the statement gives back. No token is
// found, no statement read, no type checked and no line logged.
//
// It reads the save files bench/run writes of rows, whose tokens are
// separated by one blank, every line a statement of a keyword that gives
// back its ";" (CREATE TABLE and INSERT INTO). bench/run compiles it with
// SSSE3 and checks that it writes the shell's bytes before it times the
// replay against it, beside the floor.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <tmmintrin.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr size_t blockSize = size_t{1} << 16;
constexpr size_t slack = 64;  // room past the end for a whole vector's store

// For each set of blanks among eight characters (bit i: character i is a
// blank), the shuffle that doubles them, and the characters it gives.
struct Doubling {
    std::array<std::array<uint8_t, 16>, 256> shuffles{};
    std::array<uint8_t, 256> sizes{};
    Doubling() {
        for (unsigned mask = 0; mask < 256; ++mask) {
            size_t out = 0;
            for (uint8_t i = 0; i < 8; ++i) {
                shuffles[mask][out++] = i;
                if ((mask >> i) & 1U) {
                    shuffles[mask][out++] = i;
                }
            }
            sizes[mask] = static_cast<uint8_t>(out);
        }
    }
};
const Doubling doubling;

// The output, gathered into blocks of about 64 KiB and written with write(2).
class Output {
  public:
    ~Output() { flush(); }
    //! Room for `size` more bytes and a vector's store past them.
    char* room(size_t size) {
        if (size + slack > blockSize - used) {
            flush();
        }
        return buffer + used;
    }
    void done(char* end) { used = static_cast<size_t>(end - buffer); }
    void add(std::string_view text) {
        char* at = room(text.size());
        std::memcpy(at, text.data(), text.size());
        done(at + text.size());
    }
    void flush() {
        const char* data = buffer;
        while (used > 0) {
            const ssize_t n = ::write(STDOUT_FILENO, data, used);
            if (n <= 0) {
                std::perror("minimum: write");
                _exit(1);
            }
            data += n;
            used -= static_cast<size_t>(n);
        }
    }

  private:
    char buffer[blockSize + slack];
    size_t used = 0;
};

// Writes the line with each blank doubled, then two blanks and a line feed.
// Reads up to 8 characters past the line's end, which are not written.
void echo(const char* text, size_t n, Output& out) {
    const __m128i blank = _mm_set1_epi8(' ');
    // Room for the longest line's echo at once, or for each piece of a longer one.
    const size_t piece = std::min(n, (blockSize - slack) / 2);
    for (size_t from = 0; from < n; from += piece) {
        const size_t to = std::min(n, from + piece);
        char* at = out.room(2 * piece + 16);
        for (size_t i = from; i < to; i += 8) {
            const __m128i chars = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + i));
            const size_t count = std::min<size_t>(to - i, 8);
            const unsigned mask =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chars, blank))) &
                ((1U << count) - 1);
            const __m128i shuffle =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(doubling.shuffles[mask].data()));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_shuffle_epi8(chars, shuffle));
            at += count - 8 + doubling.sizes[mask];
        }
        out.done(at);
    }
    char* at = out.room(3);
    std::memcpy(at, "  \n", 3);
    out.done(at + 3);
}

// Where the values go: one mapping as large as the file, which holds more
// than its values, faulted in 256 KiB at a time ahead of the values written,
// as the shell's columns are, and touched only as far as they reach.
struct Store {
    static constexpr size_t step = size_t{256} << 10;
    char* at = nullptr;
    char* ready = nullptr;  // faulted in up to here
    char* end = nullptr;
    void keepValues(const char* line, size_t n) {
        if (static_cast<size_t>(ready - at) < n) {
            prepare(n);
        }
        const char* const open = static_cast<const char*>(std::memchr(line, '(', n));
        if (open == nullptr) {
            return;
        }
        const char* const close =
            static_cast<const char*>(memrchr(open, ')', static_cast<size_t>(line + n - open)));
        const size_t size = static_cast<size_t>(close - open);
        std::memcpy(at, open, size);
        at += size;
    }
    void prepare(size_t n) {
        char* const to = std::min(end, std::max(at + n, ready + step));
        constexpr int populateWrite = 23;  // MADV_POPULATE_WRITE, Linux 5.14
        ::madvise(ready, static_cast<size_t>(to - ready), populateWrite);
        ready = to;
    }
};

void replayLine(const char* text, size_t n, Output& out, Store& store) {
    out.add("TokenList: ");
    echo(text, n, out);
    const char* const blank = static_cast<const char*>(std::memchr(text, ' ', n));
    out.add("\nPassing the following arguments to dbEngine: \nCommand: ");
    out.add(std::string_view(text, blank == nullptr ? n : static_cast<size_t>(blank - text)));
    out.add("\narguments: \nTokenList: \n;\n");
    store.keepValues(text, n);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY);
    struct stat file {};
    if (fd < 0 || ::fstat(fd, &file) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    void* values = ::mmap(nullptr, static_cast<size_t>(file.st_size) + 1, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (values == MAP_FAILED) {
        std::perror("minimum: mmap");
        return 2;
    }
    Store store;
    store.at = store.ready = static_cast<char*>(values);
    store.end = store.at + file.st_size + 1;
    static Output out;
    static char block[blockSize + slack];
    std::string pending;  // the start of a line that the last block cut off
    ssize_t got;
    while ((got = ::read(fd, block, blockSize)) > 0) {
        const char* next = block;
        const char* const end = block + got;
        while (next < end) {
            const char* lineEnd =
                static_cast<const char*>(std::memchr(next, '\n', static_cast<size_t>(end - next)));
            if (lineEnd == nullptr) {
                pending.append(next, end);
                break;
            }
            if (pending.empty()) {
                replayLine(next, static_cast<size_t>(lineEnd - next), out, store);
            } else {
                pending.append(next, lineEnd);
                pending.reserve(pending.size() + slack);
                replayLine(pending.data(), pending.size(), out, store);
                pending.clear();
            }
            next = lineEnd + 1;
        }
    }
    if (got < 0) {
        std::perror(argv[1]);
        return 2;
    }
    if (!pending.empty()) {
        pending.reserve(pending.size() + slack);
        replayLine(pending.data(), pending.size(), out, store);
    }
    out.flush();
    return 0;
}
