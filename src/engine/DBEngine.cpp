#include "engine/DBEngine.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "io/SaveFile.h"
#include "memory/LargeMemory.h"
#include "storage/Hash.h"
#include "storage/Keywords.h"

// --- Catalog ---------------------------------------------------------------

size_t DBEngine::NameHash::operator()(std::string_view name) const {
    return hashBytes(name);
}

void DBEngine::createTable(std::string name) {
    createTable(Relation(std::move(name)));
}

void DBEngine::createTable(std::string name, std::vector<Attribute> columns) {
    createTable(Relation(std::move(name), std::move(columns)));
}

void DBEngine::createTable(Relation table) {
    const uint64_t place = nextPlace;
    const auto added = relations.emplace_hint(relations.end(), place,
                                              std::make_unique<Relation>(std::move(table)));
    try {
        addToIndex(added->second.get(), place);
    } catch (...) {
        relations.erase(added);
        throw;
    }
    ++nextPlace;
    ++relationCount;
    forgetNamedQuery(added->second->getTableName());
}

const std::string* DBEngine::findNamedQuery(std::string_view name) const {
    for (const auto& [named, text] : namedQueries) {
        if (named == name) {
            return &text;
        }
    }
    return nullptr;
}

void DBEngine::nameQuery(std::string_view name, std::string text) {
    for (auto& [named, query] : namedQueries) {
        if (named == name) {
            query = std::move(text);
            return;
        }
    }
    namedQueries.emplace_back(std::string(name), std::move(text));
}

bool DBEngine::forgetNamedQuery(std::string_view name) {
    for (auto it = namedQueries.begin(); it != namedQueries.end(); ++it) {
        if (it->first == name) {
            namedQueries.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<std::string> DBEngine::namedQueryNames() const {
    std::vector<std::string> names;
    names.reserve(namedQueries.size());
    for (const auto& named : namedQueries) {
        names.push_back(named.first);
    }
    return names;
}

void DBEngine::Named::add(Relation* table, uint64_t place) {
#ifndef DBSHELL_PLAIN
    if (single == nullptr) {
        single = table;
        singlePlace = place;
        return;
    }
    if (more.empty()) {
        // The second table: both go to the lists, made whole before they are kept.
        std::vector<Relation*> tables{single, table};
        std::vector<uint64_t> placed{singlePlace, place};
        more = std::move(tables);
        places = std::move(placed);
        return;
    }
#endif
    // Room in both lists first (twice over, as push_back grows), so that
    // they stay of one length when memory runs out.
    if (more.size() == more.capacity()) {
        more.reserve(more.size() * 2);
    }
    if (places.size() == places.capacity()) {
        places.reserve(places.size() * 2);
    }
    more.push_back(table);
    places.push_back(place);
}

void DBEngine::addToIndex(Relation* table, uint64_t place) {
    // A name seen for the first time gets an empty entry before the table is
    // added to it; when adding fails, that entry goes again, so that no name
    // is ever indexed without a table.
    const auto [entry, added] = byName.try_emplace(table->getTableName());
    try {
        entry->second.add(table, place);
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
    for (const std::unique_ptr<Relation>& table : viewRelations()) {
        copies.push_back(*table);
    }
    return copies;
}

const Relation* DBEngine::findTable(std::string_view name) const {
    const auto found = byName.find(name);
    return found == byName.end() ? nullptr : found->second.tables().front();
}

Relation* DBEngine::findTable(std::string_view name) {
    const std::span<Relation* const> tables = tablesNamed(name);
    return tables.empty() ? nullptr : tables.front();
}

std::span<Relation* const> DBEngine::tablesNamed(std::string_view name) {
#ifdef DBSHELL_PLAIN
    lastFound = nullptr;
#endif
    if (lastFound == nullptr || lastFound->first != name) {
        const auto found = byName.find(name);
        if (found == byName.end()) {
            return {};
        }
        lastFound = &*found;
    }
    return lastFound->second.tables();
}

size_t DBEngine::insertValues(std::string_view name, std::vector<std::string> row) {
    const std::vector<std::string_view> cells(row.begin(), row.end());
    return insertRow(tablesNamed(name), cells);
}

size_t DBEngine::insertRow(std::span<Relation* const> tables,
                           std::span<const std::string_view> row) {
    // The row goes into all of the tables or none: when memory runs out, the
    // tables already given it lose it again.
    size_t refused = 0;
    size_t given = 0;
    try {
        for (; given < tables.size(); ++given) {
            if (tables[given]->insertRow(row) != TableChange::done) {
                ++refused;
            }
        }
    } catch (...) {
        for (size_t t = 0; t < given; ++t) {
            Relation& table = *tables[t];
            // A table of another width refused the row; one without columns holds none.
            if (table.columnCount() == static_cast<int32_t>(row.size()) &&
                table.getRowCount() > 0) {
                table.removeLastRow();
            }
        }
        throw;
    }
    return refused;
}

void DBEngine::deleteRelation(const std::string& name) {
    const auto found = byName.find(name);
    if (found == byName.end()) {
        return;
    }
    // The tables the log refers to move to `retired`: room for them first,
    // so that nothing changes when memory runs out. The others go.
    const std::span<Relation* const> named = found->second.tables();
    const auto referred =
        static_cast<size_t>(std::count_if(named.begin(), named.end(), [&](const Relation* table) {
            return commands.refersTo(*table);
        }));
    retired.reserve(retired.size() + referred);
    for (size_t i = 0; i < named.size(); ++i) {
        const auto table = relations.find(found->second.place(i));
        if (commands.refersTo(*table->second)) {
            retired.push_back(std::move(table->second));
        }
        relations.erase(table);
    }
    byName.erase(found);
    lastFound = nullptr;
}

// --- Command log and save files --------------------------------------------

std::string_view DBEngine::storeCommand(std::string_view line) {
    return commands.append(line);
}

bool isSkippedWhenSaving(std::string_view line) {
    // The white space the tokenizer skips (a line feed cannot occur in a
    // line) is looked past, so that a statement typed with a stray leading
    // blank is left out as well.
    while (!line.empty() && isWhiteSpace(line.front())) {
        line.remove_prefix(1);
    }
    return line.starts_with(keyword::save) || line.starts_with(keyword::show) ||
           line.starts_with(keyword::open);
}

namespace {

// Lines [0, count) of the log as a save file's content, each followed by a
// line feed; `filtered` leaves out the lines isSkippedWhenSaving names. A
// row line is put piece by piece, reading its table's cells in order, so
// that nothing is allocated. Counts the lines it puts.
class LogContent final : public SaveContent {
  public:
    LogContent(CommandLog& commands, size_t lineCount, bool leaveOut)
        : log(commands), count(lineCount), filtered(leaveOut) {}

    void putInto(SaveSink& sink) override {
        written = 0;
        log.rewindRowLines();
        for (size_t i = 0; i < count && !sink.failed(); ++i) {
            const CommandLog::Entry entry = log.entry(i);
            if (entry.table != nullptr) {
                log.putRowLine(entry, sink);  // an INSERT INTO line: never left out
            } else if (!filtered || !isSkippedWhenSaving(entry.text)) {
                sink.put(entry.text);
            } else {
                continue;
            }
            sink.put('\n');
            ++written;
        }
    }
    //! The lines put the last time.
    size_t lines() const { return written; }

  private:
    CommandLog& log;
    size_t count;
    bool filtered;
    size_t written = 0;
};

// Writes `content` to NAME.txt; gives the lines written, or the reason for
// nothing written.
SaveResult writeSaveFile(SaveFileWriter& writer, const std::string& name, LogContent& content,
                         FileSystem& files) {
    constexpr std::string_view suffix = ".txt";
    SaveResult result;
    result.status = writer.write(name, suffix, content, files);
    result.written = result.status.ok();
    if (result.written) {
        result.lines = content.lines();
    }
    return result;
}

}  // namespace

void DBEngine::save() {
    LogContent content(commands, commands.size(), false);
    writeSaveFile(saveWriter, "savefile", content, fileSystem);
}

SaveResult DBEngine::save(const std::string& name) {
    // The SAVE statement being run is pending, not yet among the lines.
    LogContent content(commands, commands.size(), true);
    return writeSaveFile(saveWriter, name, content, fileSystem);
}
