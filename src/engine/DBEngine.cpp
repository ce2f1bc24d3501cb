#include "engine/DBEngine.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>
#include <utility>

#include "engine/Keywords.h"
#include "memory/LargeMemory.h"
#include "io/SaveFile.h"

// --- Catalog ---------------------------------------------------------------

void DBEngine::createTable(std::string name) {
    createTable(Relation(std::move(name)));
}

void DBEngine::createTable(std::string name, std::vector<Attribute> columns) {
    createTable(Relation(std::move(name), std::move(columns)));
}

void DBEngine::createTable(Relation table) {
    relations.push_back(std::make_unique<Relation>(std::move(table)));
    try {
        addToIndex(relations.back().get());
    } catch (...) {
        relations.pop_back();
        throw;
    }
    ++relationCount;
}

void DBEngine::addToIndex(Relation* table) {
    // A name seen for the first time gets an empty list before the table is
    // added to it; when adding fails, that list goes again, so that no name
    // is ever indexed without a table.
    const auto [entry, added] = byName.try_emplace(table->getTableName());
    try {
        entry->second.push_back(table);
    } catch (...) {
        if (added) {
            byName.erase(entry);
        }
        throw;
    }
}

std::vector<Relation> DBEngine::getRelations() const {
    std::vector<Relation> copies;
    copies.reserve(relations.size());
    for (const std::unique_ptr<Relation>& table : relations) {
        copies.push_back(*table);
    }
    return copies;
}

const Relation* DBEngine::findTable(std::string_view name) const {
    const auto found = byName.find(name);
    return found == byName.end() ? nullptr : found->second.front();
}

std::span<Relation* const> DBEngine::tablesNamed(std::string_view name) {
    if (lastFound == nullptr || lastFound->first != name) {
        const auto found = byName.find(name);
        if (found == byName.end()) {
            return {};
        }
        lastFound = &*found;
    }
    return lastFound->second;
}

void DBEngine::insertValues(const std::string& name, std::vector<std::string> row) {
    const std::vector<std::string_view> cells(row.begin(), row.end());
    insertRow(tablesNamed(name), cells);
}

void DBEngine::insertRow(std::span<Relation* const> tables, std::span<const std::string_view> row) {
    // The row goes into all of the tables or none: when memory runs out, the
    // tables already given it lose it again.
    size_t given = 0;
    try {
        for (; given < tables.size(); ++given) {
            tables[given]->insertRow(row, output);
        }
    } catch (...) {
        for (size_t t = 0; t < given; ++t) {
            Relation& table = *tables[t];
            // A table of another width refused the row; one without columns holds none.
            if (table.getSize() == static_cast<int32_t>(row.size()) && table.getRowCount() > 0) {
                table.removeLastRow();
            }
        }
        throw;
    }
}

void DBEngine::insertRowAndLog(std::span<Relation* const> tables,
                               std::span<const std::string_view> row, std::string_view line) {
    commands.reserveFor(line.size());  // so that the line can be logged once the row is in
    insertRow(tables, row);
    // The first table now holds copies of `row`: a line that is their row
    // line is rebuilt from that table's last row.
    const Relation& first = *tables.front();
    if (isRowLine(line, first, row)) {
        try {
            commands.appendRow(first, first.getRowCount() - 1);
            return;
        } catch (const std::bad_alloc&) {
            // Kept as text instead, in the room made for it.
        }
    }
    commands.append(line);
}

void DBEngine::deleteRelation(const std::string& name) {
    const auto found = byName.find(name);
    if (found == byName.end()) {
        return;
    }
    // The tables the log refers to move to `retired`: room for them first,
    // so that nothing changes when memory runs out.
    const std::vector<Relation*>& named = found->second;
    const auto referred =
        static_cast<size_t>(std::count_if(named.begin(), named.end(), [&](const Relation* table) {
            return commands.refersTo(*table);
        }));
    retired.reserve(retired.size() + referred);
    std::vector<Relation*> removed = std::move(found->second);
    byName.erase(found);
    lastFound = nullptr;
    std::sort(removed.begin(), removed.end(), std::less<>());
    for (std::unique_ptr<Relation>& table : relations) {
        if (std::binary_search(removed.begin(), removed.end(), table.get(), std::less<>()) &&
            commands.refersTo(*table)) {
            retired.push_back(std::move(table));
        }
    }
    std::erase_if(relations, [&](const std::unique_ptr<Relation>& table) {
        return table == nullptr ||
               std::binary_search(removed.begin(), removed.end(), table.get(), std::less<>());
    });
}

std::span<Relation* const> DBEngine::getTablesFromName(std::string_view name) {
    const std::span<Relation* const> tables = tablesNamed(name);
    if (tables.empty()) {
        output << tableNotFoundMessage;
    }
    return tables;
}

Relation* DBEngine::getTableFromName(std::string_view name) {
    const std::span<Relation* const> tables = getTablesFromName(name);
    return tables.empty() ? nullptr : tables.front();
}

// --- Command log and save files --------------------------------------------

std::string_view DBEngine::storeCommands(std::string_view line) {
    return commands.append(line);
}

void DBEngine::forgetCommand(size_t index) {
    if (index + 1 == commands.size()) {
        commands.dropLast();
    }
}

void DBEngine::reserveCommand(size_t length) {
    commands.reserveFor(length);
}

std::vector<std::string> DBEngine::getCommands() const {
    std::vector<std::string> lines;
    lines.reserve(commands.size());
    std::string scratch;
    for (size_t i = 0; i < commands.size(); ++i) {
        lines.emplace_back(commands.line(i, scratch));
    }
    return lines;
}

namespace {

// Lines beginning with these words only look at or move saved state, so a
// save file does not repeat them. The test is on the line's prefix after the
// white space the tokenizer skips (a line feed cannot occur in a line), so a
// statement typed with a stray leading blank is left out as well.
bool isSkippedWhenSaving(std::string_view line) {
    const size_t start = line.find_first_not_of(" \t\v\f\r");
    if (start == std::string_view::npos) {
        return false;
    }
    line.remove_prefix(start);
    return line.starts_with(keyword::save) || line.starts_with(keyword::show) ||
           line.starts_with(keyword::open) || line.starts_with(keyword::close);
}

// Writes lines [0, count) of the log to NAME.txt, pulling them one by one;
// `filtered` leaves out the lines isSkippedWhenSaving names. A row line is
// rebuilt into a buffer of one line, reading its table's cells in order. Gives the lines written,
// or the reason for nothing written.
SaveResult writeSaveFile(const std::string& name, const CommandLog& log, size_t count,
                         bool filtered, FileSystem& files, std::ostream& out) {
    size_t next = 0;
    size_t written = 0;
    std::string rebuilt;
    RowLineReader rows;
    const SaveLines lines{[&] {
                              next = 0;  // the writer may go through the lines again
                              written = 0;
                          },
                          [&](std::string_view& line) {
                              while (next < count) {
                                  const CommandLog::Entry entry = log.entry(next++);
                                  if (entry.table != nullptr) {
                                      rebuilt.clear();
                                      rows.append(rebuilt, *entry.table, entry.row);
                                      line = rebuilt;  // an INSERT INTO line: never left out
                                      ++written;
                                      return true;
                                  }
                                  if (!filtered || !isSkippedWhenSaving(entry.text)) {
                                      line = entry.text;
                                      ++written;
                                      return true;
                                  }
                              }
                              return false;
                          }};
    SaveResult result;
    result.error = writeFileAtomically(name + ".txt", lines, files);
    result.written = result.error == 0;
    if (!result.written) {
        out << "FAILURE TO SAVE: could not write " << name << ".txt.\n";
    } else {
        result.lines = written;
    }
    return result;
}

}  // namespace

void DBEngine::save() {
    writeSaveFile("savefile", commands, commands.size(), false, fileSystem, output);
}

SaveResult DBEngine::save(const std::string& name) {
    // The last entry is the SAVE statement being run, logged before dispatch.
    const size_t count = commands.empty() ? 0 : commands.size() - 1;
    return writeSaveFile(name, commands, count, true, fileSystem, output);
}
