// query_floor FILE K: the least work writing a query's result demands of the
// shell. FILE holds the result: the column names on its first line, then
// one row a line, the cells separated by tabs. It reads FILE whole, then K
// times writes to standard output exactly the bytes the shell writes for
// that result: a header of the column names, a rule, a line per row and a
// footer, each column as wide as its widest name or cell in characters (a
// control byte but tab counts twice), joined by " | " after one blank, lines
// without trailing blanks. A name written "#name" is a numeric column's,
// shown as "name", whose cells are right-aligned; every other cell is
// left-aligned. The widths are measured
// anew each time, as a display must, and the bytes go out in blocks of 64
// KiB with write(2). bench/run compiles and times it.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t blockSize = size_t{1} << 16;

void writeAll(const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n <= 0) {
            std::perror("query_floor: write");
            _exit(1);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// The characters a text takes: a UTF-8 character once, a control byte twice.
size_t widthOf(std::string_view text) {
    size_t width = 0;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        width += (b & 0xC0) == 0x80 ? 0 : ((b < 0x20 && b != '\t') || b == 0x7F) ? 2 : 1;
    }
    return width;
}

// Calls cell(column, text) for every cell of the line, in order.
template <typename Cell>
void forEachCell(std::string_view line, Cell&& cell) {
    size_t column = 0;
    for (;;) {
        const size_t tab = line.find('\t');
        cell(column++, line.substr(0, tab));
        if (tab == std::string_view::npos) {
            return;
        }
        line.remove_prefix(tab + 1);
    }
}

// One line of the display: each cell padded to its column's width, on the
// left in a numeric column.
void appendLine(std::string& out, std::string_view line, const std::vector<size_t>& widths,
                const std::vector<bool>& right) {
    const size_t start = out.size();
    forEachCell(line, [&](size_t column, std::string_view text) {
        out += column == 0 ? " " : " | ";
        if (right[column]) {
            out.append(widths[column] - widthOf(text), ' ');
            out += text;
        } else {
            out += text;
            out.append(widths[column] - widthOf(text), ' ');
        }
    });
    while (out.size() > start && out.back() == ' ') {
        out.pop_back();
    }
    out += '\n';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: query_floor FILE K\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::string text;
    char block[blockSize];
    for (size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) {
        text.append(block, n);
    }
    std::fclose(file);
    const long repeats = std::strtol(argv[2], nullptr, 10);
    std::string out;
    out.reserve(2 * blockSize);
    // The header without the marks of numeric columns, and which they are.
    const size_t headerEnd = text.find('\n');
    std::string header;
    std::vector<bool> right;
    forEachCell(std::string_view(text.data(), headerEnd),
                [&](size_t column, std::string_view name) {
                    right.push_back(!name.empty() && name.front() == '#');
                    header += column == 0 ? "" : "\t";
                    header += right.back() ? name.substr(1) : name;
                });
    for (long k = 0; k < repeats; ++k) {
        // The widths, from every line.
        std::vector<size_t> widths;
        forEachCell(header,
                    [&](size_t, std::string_view name) { widths.push_back(widthOf(name)); });
        size_t rows = 0;
        for (size_t at = headerEnd + 1; at < text.size();) {
            const size_t end = text.find('\n', at);
            forEachCell(std::string_view(text).substr(at, end - at),
                        [&](size_t column, std::string_view cell) {
                            if (column == widths.size()) {
                                widths.push_back(0);
                            }
                            widths[column] = std::max(widths[column], widthOf(cell));
                        });
            ++rows;
            at = end + 1;
        }
        appendLine(out, header, widths, std::vector<bool>(widths.size(), false));
        for (size_t c = 0; c < widths.size(); ++c) {
            out += c == 0 ? "" : "+";
            out.append(widths[c] + 2, '-');
        }
        out += '\n';
        for (size_t at = headerEnd + 1; at < text.size();) {
            const size_t end = text.find('\n', at);
            appendLine(out, std::string_view(text).substr(at, end - at), widths, right);
            at = end + 1;
            if (out.size() >= blockSize) {
                writeAll(out.data(), out.size());
                out.clear();
            }
        }
        out += "(" + std::to_string(rows) + (rows == 1 ? " row)\n" : " rows)\n");
        writeAll(out.data(), out.size());
        out.clear();
    }
    return 0;
}
