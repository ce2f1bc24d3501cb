// floor FILE: the least work a replay of the save file FILE demands of the
// shell. It reads FILE in 64 KiB blocks, splits every line into tokens and
// writes to standard output exactly the bytes the shell writes for that line
// during an OPEN: the token echo, for a statement the announcement, for a line
// without a final ";" the missing-semicolon message, and for INSERT, CREATE,
// DELETE and UPDATE the returned token list. It stores nothing beyond the
// line being read and keeps no table: what it takes is the floor under the
// shell's replay time. bench/run compiles and times it.
//
// The returned list of a statement is taken to be the tokens after its last
// ")" token, which is what the shell gives back for the well-formed INSERT
// INTO and CREATE TABLE lines that bench/run writes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr size_t blockSize = size_t{1} << 16;

// The output, gathered into blocks of 64 KiB and written with write(2).
class Output {
  public:
    ~Output() { flush(); }
    void add(std::string_view text) {
        if (text.size() > blockSize - used) {
            flush();
            if (text.size() > blockSize) {
                writeAll(text.data(), text.size());
                return;
            }
        }
        std::memcpy(buffer + used, text.data(), text.size());
        used += text.size();
    }
    void flush() {
        writeAll(buffer, used);
        used = 0;
    }

  private:
    static void writeAll(const char* data, size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(STDOUT_FILENO, data, size);
            if (n <= 0) {
                std::perror("floor: write");
                _exit(1);
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
    }
    char buffer[blockSize];
    size_t used = 0;
};

bool isWhiteSpace(char c) {
    return (c == ' ') | (static_cast<unsigned char>(c - '\t') <= '\r' - '\t');
}

constexpr std::string_view keywords[] = {"INSERT", "CREATE", "DELETE", "UPDATE", "SHOW",
                                         "EXIT",   "OPEN",   "SAVE",   "CLOSE"};

// Writes what the shell writes for one line.
void replayLine(std::string_view line, Output& out) {
    out.add("TokenList: ");
    std::string_view first;
    std::string_view last;
    size_t afterLastParen = std::string_view::npos;  // where the returned list starts
    const char* const text = line.data();
    const size_t n = line.size();
    size_t i = 0;
    while (i < n) {
        while (i < n && isWhiteSpace(text[i])) {
            ++i;
        }
        const size_t start = i;
        while (i < n && !isWhiteSpace(text[i])) {
            ++i;
        }
        if (i > start) {
            last = std::string_view(text + start, i - start);
            if (first.empty()) {
                first = last;
            }
            if (last == ")") {
                afterLastParen = i;
            }
            out.add(last);
            out.add("  ");
        }
    }
    out.add("\n");
    if (first.empty()) {
        return;
    }
    if (last != ";") {
        out.add("ERROR! missing semicolon \n");
        return;
    }
    for (size_t k = 0; k < std::size(keywords); ++k) {
        if (first != keywords[k]) {
            continue;
        }
        out.add("\nPassing the following arguments to dbEngine: \nCommand: ");
        out.add(first);
        out.add("\n");
        if (k < 4) {
            out.add("arguments: \nTokenList: \n");
            size_t j = afterLastParen == std::string_view::npos ? n : afterLastParen;
            while (j < n) {
                while (j < n && isWhiteSpace(text[j])) {
                    ++j;
                }
                const size_t start = j;
                while (j < n && !isWhiteSpace(text[j])) {
                    ++j;
                }
                if (j > start) {
                    out.add(std::string_view(text + start, j - start));
                    out.add("\n");
                }
            }
        }
        return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY);
    if (fd < 0) {
        std::perror(argv[1]);
        return 2;
    }
    static Output out;
    static char block[blockSize];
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
                replayLine(std::string_view(next, static_cast<size_t>(lineEnd - next)), out);
            } else {
                pending.append(next, lineEnd);
                replayLine(pending, out);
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
        replayLine(pending, out);
    }
    out.flush();
    return 0;
}
