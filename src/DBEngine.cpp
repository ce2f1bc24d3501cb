#include "DBEngine.h"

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

void DBEngine::storeCommands(std::string_view line) {
    commands.append(line);
}

std::vector<std::string> DBEngine::getCommands() const {
    return {commands.all().begin(), commands.all().end()};
}

namespace {

// Lines beginning with these words only look at or move saved state, so a
// save file does not repeat them. The test is on the raw line's prefix.
bool isSkippedWhenSaving(std::string_view line) {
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
