#include "DBEngine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <functional>
#include <iostream>
#include <utility>

#include "Condition.h"

// --- Catalog ---------------------------------------------------------------

void DBEngine::createTable(std::string name) {
    createTable(Relation(std::move(name)));
}

void DBEngine::createTable(std::string name, std::vector<Attribute> columns) {
    createTable(Relation(std::move(name), std::move(columns)));
}

void DBEngine::createTable(Relation table) {
    relations.push_back(std::move(table));
    ++relationCount;
}

void DBEngine::insertValues(const std::string& name, std::vector<std::string> row) {
    // Every matching table but the last gets a copy; the last gets the row
    // itself, so the usual single match copies no cell.
    Relation* last = nullptr;
    for (Relation& table : relations) {
        if (table.getTableName() == name) {
            if (last != nullptr) {
                last->insertTuple(row);
            }
            last = &table;
        }
    }
    if (last != nullptr) {
        last->insertTuple(std::move(row));
    }
}

void DBEngine::deleteRelation(const std::string& name) {
    std::erase_if(relations, [&](const Relation& table) { return table.getTableName() == name; });
}

Relation* DBEngine::getTableFromName(const std::string& name) {
    for (Relation& table : relations) {
        if (table.getTableName() == name) {
            return &table;
        }
    }
    std::cout << "FAILURE TO FIND: could not locate a Relation with this name.";
    return nullptr;
}

// --- Command log and save files --------------------------------------------

void DBEngine::storeCommands(std::string line) {
    constexpr size_t blockSize = size_t{1} << 20;
    if (line.size() > logFreeSize) {
        // A line longer than a block gets a block of its own size.
        const size_t size = std::max(line.size(), blockSize);
        logBlocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        logFree = logBlocks.back().get();
        logFreeSize = size;
    }
    // Grows fourfold once long, as a column does (Attribute::addCell).
    if (commands.size() == commands.capacity() && commands.size() >= 4096) {
        commands.reserve(commands.size() * 4);
    }
    std::copy(line.begin(), line.end(), logFree);
    commands.emplace_back(logFree, line.size());
    logFree += line.size();
    logFreeSize -= line.size();
}

namespace {

// Lines beginning with these words only look at or move saved state, so a
// save file does not repeat them. The test is on the raw line's prefix.
bool isSkippedWhenSaving(std::string_view line) {
    return line.starts_with("SAVE") || line.starts_with("SHOW") || line.starts_with("OPEN") ||
           line.starts_with("CLOSE");
}

// Writes all of `data`, resuming after partial writes and interruptions.
bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The directory part of `path`, with its trailing slash; empty for a bare name.
std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

bool DBEngine::writeFileAtomically(const std::string& path,
                                   const std::vector<std::string_view>& lines) {
    // The temporary file sits beside the target so that rename() cannot cross
    // file systems; its name is short and fixed in length.
    const std::string directory = directoryOf(path);
    // The system calls below end a path at its first NUL byte, so a name
    // holding one would replace another file than the one asked for.
    if (path.find('\0') != std::string::npos) {
        return false;
    }
    // A file that could not be opened for writing in place is not replaced
    // either: a save file made read-only stays as it is.
    struct stat existing {};
    const bool replacing = ::stat(path.c_str(), &existing) == 0;
    if (replacing && ::access(path.c_str(), W_OK) != 0) {
        return false;
    }
    std::string temporary = directory + ".dbsave-XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    // mkstemp creates the file private; give it the mode of the file it
    // replaces, or the mode a new file would get.
    mode_t mode = existing.st_mode & 07777;
    if (!replacing || !S_ISREG(existing.st_mode)) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0;

    constexpr size_t chunkSize = 1 << 20;
    // Room for the whole file when it is small, for one chunk when it is not.
    size_t total = 0;
    for (std::string_view line : lines) {
        total += line.size() + 1;
    }
    std::string chunk;
    chunk.reserve(std::min(total, chunkSize) + 1);
    for (size_t i = 0; ok && i < lines.size(); ++i) {
        chunk += lines[i];
        chunk += '\n';
        if (chunk.size() >= chunkSize) {
            ok = writeAll(fd, chunk);
            chunk.clear();
        }
    }
    ok = ok && writeAll(fd, chunk) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here loses nothing already written.
    int dirFd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void DBEngine::writeSaveFile(const std::string& name, const std::vector<std::string_view>& lines) {
    if (!writeFileAtomically(name + ".txt", lines)) {
        std::cout << "FAILURE TO SAVE: could not write " << name << ".txt.\n";
    }
}

void DBEngine::save() {
    writeSaveFile("savefile", commands);
}

void DBEngine::save(const std::string& name) {
    // The last entry is the SAVE statement being run, logged before dispatch.
    std::vector<std::string_view> lines;
    for (size_t i = 0; i + 1 < commands.size(); ++i) {
        if (!isSkippedWhenSaving(commands[i])) {
            lines.push_back(commands[i]);
        }
    }
    writeSaveFile(name, lines);
}

// --- Relational algebra ----------------------------------------------------

Relation DBEngine::selection(const std::string& attributeName, const std::string& value,
                             Relation table) const {
    return equality(attributeName, value, std::move(table));
}

Relation DBEngine::projection(std::vector<std::string> attributeNames, Relation table) const {
    std::vector<Attribute> chosen;
    const std::vector<Attribute>& columns = table.viewAttributes();
    for (const std::string& wanted : attributeNames) {
        for (const Attribute& column : columns) {
            if (column.getName() == wanted) {
                chosen.push_back(column);
            }
        }
    }
    return Relation(table.getTableName() + " Projection", std::move(chosen));
}

void DBEngine::rename(Relation& table, std::vector<std::string> oldNames,
                      std::vector<std::string> newNames) const {
    if (oldNames.size() != newNames.size()) {
        std::cout << "FAILURE TO RENAME: number of attributes do not match.\n";
        return;
    }
    if (oldNames != table.getAttributeNames()) {
        std::cout << "FAILURE TO RENAME: the attributes to be renamed do not exist in the "
                     "relation.\n";
        return;
    }
    // Pairs apply one after another by current name, so a pair sees the names
    // that earlier pairs have set: renaming A, B to B, A leaves A, B.
    for (size_t i = 0; i < oldNames.size(); ++i) {
        table.renameAttribute(oldNames[i], std::move(newNames[i]));
    }
}

namespace {

using Row = std::vector<std::string>;

// The hash of row `row` of `table`, from its cells in column order.
size_t hashRow(const Relation& table, int32_t row) {
    const std::vector<Attribute>& columns = table.viewAttributes();
    size_t seed = columns.size();
    for (const Attribute& column : columns) {
        seed ^= std::hash<std::string>{}(column.cellAt(row)) + 0x9e3779b97f4a7c15ULL + (seed << 6) +
                (seed >> 2);
    }
    return seed;
}

// True when row `a` of `left` and row `b` of `right`, two tables with the
// same number of columns, are equal cell by cell.
bool rowsEqual(const Relation& left, int32_t a, const Relation& right, int32_t b) {
    const std::vector<Attribute>& l = left.viewAttributes();
    const std::vector<Attribute>& r = right.viewAttributes();
    for (size_t c = 0; c < l.size(); ++c) {
        if (l[c].cellAt(a) != r[c].cellAt(b)) {
            return false;
        }
    }
    return true;
}

// A hash set of the rows of one table, holding row positions instead of
// copies of rows: an open-addressing table of slots of 8 bytes (a position
// and 32 more bits of the row's hash, so that most probes settle without
// reading a cell), sized once for the most rows it will be given. The table may gain rows while it
// is indexed (union appends to the table it indexes); its cells are read
// through the table on every probe, so nothing held here goes stale.
class RowIndex {
  public:
    RowIndex(const Relation& table, size_t maxRows) : table(table) {
        size_t capacity = 16;
        while (capacity < 2 * maxRows) {
            capacity *= 2;
        }
        slots.assign(capacity, Slot{});
    }

    //! Adds row `row` of the indexed table, whose hash is `hash`.
    void add(int32_t row, size_t hash) {
        ++count;
        assert(count <= slots.size() / 2);
        size_t i = hash & (slots.size() - 1);
        while (slots[i].row != empty) {
            i = (i + 1) & (slots.size() - 1);
        }
        slots[i] = Slot{row, tagOf(hash)};
    }

    //! True when the indexed table holds a row equal to row `row` of `other`,
    //! whose hash is `hash`.
    bool contains(const Relation& other, int32_t row, size_t hash) const {
        for (size_t i = hash & (slots.size() - 1); slots[i].row != empty;
             i = (i + 1) & (slots.size() - 1)) {
            if (slots[i].tag == tagOf(hash) && rowsEqual(table, slots[i].row, other, row)) {
                return true;
            }
        }
        return false;
    }

  private:
    static constexpr int32_t empty = -1;
    struct Slot {
        int32_t row = empty;
        uint32_t tag = 0;  //!< the high half of the row's hash; the low bits pick the slot
    };
    static uint32_t tagOf(size_t hash) { return static_cast<uint32_t>(uint64_t{hash} >> 32); }
    const Relation& table;
    std::vector<Slot> slots;
    size_t count = 0;
};

// An index of the distinct rows of `table`, with room for `extra` more. A
// repeated row is indexed once: its repeats would all sit in one probe run,
// and each would walk it, making a table of many equal rows quadratic.
RowIndex indexRows(const Relation& table, size_t extra = 0) {
    const int32_t count = table.getRowCount();
    RowIndex index(table, static_cast<size_t>(count) + extra);
    for (int32_t i = 0; i < count; ++i) {
        const size_t hash = hashRow(table, i);
        if (!index.contains(table, i, hash)) {
            index.add(i, hash);
        }
    }
    return index;
}

bool refuseIncompatible(const Relation& first, const Relation& second, const char* operation) {
    if (first.getAttributeNames() == second.getAttributeNames()) {
        return false;
    }
    std::cout << "Failure to " << operation
              << ": the relations are not union-compatible.\nreturning the first relation.\n";
    return true;
}

}  // namespace

Relation DBEngine::setUnion(Relation first, Relation second) const {
    if (refuseIncompatible(first, second, "union")) {
        return first;
    }
    // The result starts as the first table, repeats included; a row of the
    // second joins it only when no equal row is in the result yet.
    Relation result = std::move(first);
    result.setTableName("TEMP");
    const int32_t count = second.getRowCount();
    RowIndex present = indexRows(result, static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const size_t hash = hashRow(second, i);
        if (!present.contains(second, i, hash)) {
            result.insertTuple(second.getTuple(i));
            present.add(result.getRowCount() - 1, hash);
        }
    }
    return result;
}

Relation DBEngine::setDiff(Relation first, Relation second) const {
    if (refuseIncompatible(first, second, "diff")) {
        return first;
    }
    // Each side is tested against the other input only, never the result,
    // so repeats within one side are kept as often as they occur.
    Relation result("TEMP", first.getEmptyAttributes());
    const RowIndex inFirst = indexRows(first);
    const RowIndex inSecond = indexRows(second);
    for (int32_t i = 0; i < first.getRowCount(); ++i) {
        if (!inSecond.contains(first, i, hashRow(first, i))) {
            result.insertTuple(first.getTuple(i));
        }
    }
    for (int32_t i = 0; i < second.getRowCount(); ++i) {
        if (!inFirst.contains(second, i, hashRow(second, i))) {
            result.insertTuple(second.getTuple(i));
        }
    }
    return result;
}

Relation DBEngine::crossProduct(Relation first, Relation second) const {
    const int32_t p = first.getRowCount();
    const int32_t q = second.getRowCount();
    // Row k * q + l is row k of the first table followed by row l of the
    // second. The result is filled column by column, which gives the same
    // cells as appending those rows in that order without assembling a row.
    std::vector<Attribute> columns = first.getEmptyAttributes();
    for (Attribute& column : second.getEmptyAttributes()) {
        columns.push_back(std::move(column));
    }
    const std::vector<Attribute>& left = first.viewAttributes();
    const std::vector<Attribute>& right = second.viewAttributes();
    if (p > 0 && q > 0) {
        for (size_t c = 0; c < left.size(); ++c) {
            for (int32_t k = 0; k < p; ++k) {
                for (int32_t l = 0; l < q; ++l) {
                    columns[c].addCell(left[c].cellAt(k));
                }
            }
        }
        for (size_t c = 0; c < right.size(); ++c) {
            for (int32_t k = 0; k < p; ++k) {
                for (int32_t l = 0; l < q; ++l) {
                    columns[left.size() + c].addCell(right[c].cellAt(l));
                }
            }
        }
    }
    return Relation("TEMP", std::move(columns));
}
