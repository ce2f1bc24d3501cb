#include "DBEngine.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "SaveFile.h"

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
    // itself, so the usual single match copies no cell. The row goes into all
    // of them or none: when memory runs out, the tables already given it lose
    // it again. The list of those is made large enough before any change.
    std::vector<Relation*> given;
    given.reserve(static_cast<size_t>(
        std::count_if(relations.begin(), relations.end(),
                      [&](const Relation& table) { return table.getTableName() == name; })));
    Relation* last = nullptr;
    try {
        for (Relation& table : relations) {
            if (table.getTableName() == name) {
                if (last != nullptr && last->insertTuple(row)) {
                    given.push_back(last);
                }
                last = &table;
            }
        }
        if (last != nullptr) {
            last->insertTuple(std::move(row));
        }
    } catch (...) {
        for (Relation* table : given) {
            if (table->getRowCount() > 0) {  // a table without columns holds no row
                table->removeTuple(table->getRowCount() - 1);
            }
        }
        throw;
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

void DBEngine::storeCommands(std::string_view line) {
    commands.append(line);
}

std::vector<std::string> DBEngine::getCommands() const {
    return {commands.all().begin(), commands.all().end()};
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
    return line.starts_with("SAVE") || line.starts_with("SHOW") || line.starts_with("OPEN") ||
           line.starts_with("CLOSE");
}

void writeSaveFile(const std::string& name, const std::vector<std::string_view>& lines) {
    if (!writeFileAtomically(name + ".txt", lines)) {
        std::cout << "FAILURE TO SAVE: could not write " << name << ".txt.\n";
    }
}

}  // namespace

void DBEngine::save() {
    writeSaveFile("savefile", commands.all());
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
