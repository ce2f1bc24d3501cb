#include "DBEngine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <iostream>
#include <unordered_set>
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
    for (Relation& table : relations) {
        if (table.getTableName() == name) {
            table.insertTuple(row);
        }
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
    commands.push_back(std::move(line));
}

namespace {

// Lines beginning with these words only look at or move saved state, so a
// save file does not repeat them. The test is on the raw line's prefix.
bool isSkippedWhenSaving(const std::string& line) {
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
                                   const std::vector<const std::string*>& lines) {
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
    std::string chunk;
    chunk.reserve(chunkSize);
    for (size_t i = 0; ok && i < lines.size(); ++i) {
        chunk += *lines[i];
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

void DBEngine::writeSaveFile(const std::string& name,
                             const std::vector<const std::string*>& lines) {
    if (!writeFileAtomically(name + ".txt", lines)) {
        std::cout << "FAILURE TO SAVE: could not write " << name << ".txt.\n";
    }
}

void DBEngine::save() {
    std::vector<const std::string*> lines;
    lines.reserve(commands.size());
    for (const std::string& line : commands) {
        lines.push_back(&line);
    }
    writeSaveFile("savefile", lines);
}

void DBEngine::save(const std::string& name) {
    // The last entry is the SAVE statement being run, logged before dispatch.
    std::vector<const std::string*> lines;
    for (size_t i = 0; i + 1 < commands.size(); ++i) {
        if (!isSkippedWhenSaving(commands[i])) {
            lines.push_back(&commands[i]);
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

struct RowHash {
    size_t operator()(const Row& row) const {
        size_t seed = row.size();
        for (const std::string& cell : row) {
            seed ^=
                std::hash<std::string>{}(cell) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        }
        return seed;
    }
};

using RowSet = std::unordered_set<Row, RowHash>;

RowSet rowsOf(const Relation& table) {
    RowSet rows;
    const int32_t count = table.getRowCount();
    rows.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        rows.insert(table.getTuple(i));
    }
    return rows;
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
    RowSet present = rowsOf(first);
    Relation result = std::move(first);
    result.setTableName("TEMP");
    const int32_t count = second.getRowCount();
    for (int32_t i = 0; i < count; ++i) {
        Row row = second.getTuple(i);
        if (present.insert(row).second) {
            result.insertTuple(std::move(row));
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
    const RowSet inFirst = rowsOf(first);
    const RowSet inSecond = rowsOf(second);
    for (int32_t i = 0; i < first.getRowCount(); ++i) {
        Row row = first.getTuple(i);
        if (!inSecond.contains(row)) {
            result.insertTuple(std::move(row));
        }
    }
    for (int32_t i = 0; i < second.getRowCount(); ++i) {
        Row row = second.getTuple(i);
        if (!inFirst.contains(row)) {
            result.insertTuple(std::move(row));
        }
    }
    return result;
}

Relation DBEngine::crossProduct(Relation first, Relation second) const {
    const int32_t p = first.getRowCount();
    const int32_t q = second.getRowCount();
    std::vector<Attribute> columns = first.getEmptyAttributes();
    for (Attribute& column : second.getEmptyAttributes()) {
        columns.push_back(std::move(column));
    }
    Relation result("TEMP", std::move(columns));
    for (int32_t k = 0; k < p; ++k) {
        Row left = first.getTuple(k);
        for (int32_t l = 0; l < q; ++l) {
            Row row = left;
            Row right = second.getTuple(l);
            row.insert(row.end(), std::make_move_iterator(right.begin()),
                       std::make_move_iterator(right.end()));
            result.insertTuple(std::move(row));
        }
    }
    return result;
}
