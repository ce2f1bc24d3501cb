// DBEngine: the one engine of the shell. It owns the catalog of tables (in
// the order added; names need not be unique), the command log (every input
// line, in the order received; see CommandLog for how a line is kept) and the
// relational-algebra operations on whole tables. A table the log refers to
// is kept, out of the catalog, after it is removed from it. Its save files
// are written through the file interface it is given, which it does not own.
//
// Nothing here prints. An operation that can be refused gives back why (a
// TableChange, an AlgebraFailure, a SaveResult), with the facts a message
// needs; the statement layer writes the messages. Not thread-safe.
//
// The catalog is indexed by name: a lookup costs the same however many
// tables there are, and finds the tables of a name in catalog order.
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/CommandLog.h"
#include "engine/Join.h"
#include "io/FileSystem.h"
#include "io/SaveFile.h"
#include "io/StopRequest.h"
#include "storage/Attribute.h"
#include "storage/Relation.h"
#include "storage/RowCondition.h"

//! What a save did: the lines it wrote, or why it wrote nothing.
struct SaveResult {
    bool written = false;
    size_t lines = 0;  //!< written, when written
    //! When not written: the status of the step that failed.
    FileStatus status;
};

//! Why an algebra operation was refused.
enum class AlgebraFailure : uint8_t {
    none,
    noSuchAttribute,        //!< selection: no column has the name
    unionIncompatible,      //!< union: the ordered column names differ
    diffIncompatible,       //!< difference: the ordered column names differ
    renameCountsDiffer,     //!< rename: the two name lists differ in length
    renameNamesDiffer,      //!< rename: the old names are not the table's own, in order
    intersectIncompatible,  //!< intersection: the ordered column names differ
};

//! The table an algebra operation built, and why it was refused, if it was:
//! a refused operation still gives the table its caller gets then.
struct AlgebraResult {
    Relation table;
    AlgebraFailure failure = AlgebraFailure::none;
};

//! True for a line a save file leaves out: one that begins with SAVE, SHOW or
//! OPEN after any leading white space (a case-sensitive prefix test, so
//! SHOWING is left out too). These lines only look at saved state or would
//! replay or overwrite a file; a CLOSE line is kept, so that a replay closes
//! what the session closed and the file rebuilds exactly its tables.
bool isSkippedWhenSaving(std::string_view line);

//! The catalog's place-ordered map of tables.
using Catalog = std::map<uint64_t, std::unique_ptr<Relation>>;

class DBEngine {
  public:
    //! An empty catalog and log, saving through `files`, which must outlive
    //! the engine. Takes the room its saves are written through (see
    //! SaveFileWriter); when memory runs out (std::bad_alloc, passed on),
    //! there is no engine.
    explicit DBEngine(FileSystem& files) : fileSystem(files) {}
    // One engine per run; handing it out by reference is the only sharing.
    DBEngine(const DBEngine&) = delete;
    DBEngine& operator=(const DBEngine&) = delete;

    // --- Catalog -----------------------------------------------------------

    //! Adds a table with this name and no columns. Checks nothing, prints nothing.
    void createTable(std::string name);
    //! Adds a table with this name and these columns.
    void createTable(std::string name, std::vector<Attribute> columns);
    //! Adds a copy of this table, and forgets a named query of its name.
    //! When memory runs out (std::bad_alloc, passed on), the catalog and its
    //! name index are left exactly as they were.
    void createTable(Relation table);
    //! Gives the row to every table with this name, in catalog order, as
    //! insertRow does; gives how many of them refused it, being of another
    //! width. When
    //! memory runs out (std::bad_alloc, passed on), no table has the row.
    size_t insertValues(std::string_view name, std::vector<std::string> row);
    //! Gives the row, whose cells are copied from where they are, to
    //! Relation::insertRow of each of `tables` in order; gives how many of
    //! them refused it, being of another width. When memory runs out
    //! (std::bad_alloc, passed on), no table has the row.
    size_t insertRow(std::span<Relation* const> tables, std::span<const std::string_view> row);
    //! Removes every table with this name from the catalog; the others keep
    //! their order. A removed table that the log refers to stays alive, out
    //! of the catalog, for the save files. When memory runs out
    //! (std::bad_alloc, passed on), the catalog is left as it was.
    void deleteRelation(const std::string& name);
    //! A copy of the whole catalog.
    std::vector<Relation> getRelations() const;
    //! Read-only access to the catalog, in the order added, as a range of
    //! std::unique_ptr<Relation>; valid until a table is added or removed.
    class Tables;
    Tables viewRelations() const;
    //! The first table with this name, or nullptr. The pointer is valid
    //! until that table is removed. The catalog knows a table by the name it
    //! was added with: renaming a table through the pointer does not change
    //! the name it is found by.
    const Relation* findTable(std::string_view name) const;
    Relation* findTable(std::string_view name);
    //! Every table with this name, in catalog order, or an empty list. The
    //! list is valid until a table is added or removed.
    std::span<Relation* const> findTables(std::string_view name) { return tablesNamed(name); }
    //! Tables ever added; removing a table does not lower it.
    int32_t tablesEverAdded() const { return relationCount; }

    // --- Named queries: a query's text under a name no table has ------------

    //! The text of the query named `name`, or nullptr; valid until the name
    //! is named again or forgotten.
    const std::string* findNamedQuery(std::string_view name) const;
    //! Names the query `text` `name`, in place of any query of that name.
    //! Adding a table of the name forgets the query (createTable).
    void nameQuery(std::string_view name, std::string text);
    //! Forgets the query named `name`; false when no query has the name.
    bool forgetNamedQuery(std::string_view name);
    //! The names of the named queries, in the order first named.
    std::vector<std::string> namedQueryNames() const;

    // --- Command log and save files ----------------------------------------

    //! Begins logging a statement's line; see CommandLog::begin.
    LogMark beginLine(std::string_view line) { return commands.begin(line); }
    //! Records a begun line as the verdict on it says; see CommandLog::record.
    void recordLine(LogMark mark, const LineVerdict& verdict) noexcept {
        commands.record(mark, verdict);
    }
    //! Appends a copy of the line, exactly as given, to the command log as
    //! text, and gives that copy, valid for the life of the log. When memory
    //! runs out (std::bad_alloc, passed on), the log is left as it was.
    std::string_view storeCommand(std::string_view line);
    //! Read-only access to the command log, without copying any line.
    const CommandLog& viewCommands() const { return commands; }
    //! Writes every logged line to savefile.txt, as save(name) writes.
    void save();
    //! Writes the log to NAME.txt, streaming it through room the engine took
    //! when it was made, a row line cell by cell, so that the save allocates
    //! nothing and succeeds when memory has run out (a failure to write
    //! allocates nothing either): every line logged before the line being run
    //! (the SAVE, pending until it has run; see CommandLog), except the lines
    //! isSkippedWhenSaving names. An empty log gives an empty file. The file
    //! is replaced atomically and keeps its permission bits; when it cannot be
    //! written (missing directory, no permission, a path of PATH_MAX bytes or
    //! more), any earlier NAME.txt stays whole. Where NAME.txt is, or its
    //! links lead to, anything but a regular file (a FIFO, a device, a
    //! socket, a directory), nothing is written and it stays as it is. Gives
    //! the lines written, or the system's reason the file could not be
    //! written.
    SaveResult save(const std::string& name);

    // --- Relational algebra: inputs, catalog and log stay unchanged -----------
    //
    // The operations that read every row take a stop request, polled every
    // few thousand rows: when it has been made, they give the result's
    // columns and no rows, and the caller, who gave the request, knows why.

    //! The rows of `table` whose cell in the first column named
    //! `attributeName` equals `value`, as a table named "TEMP" (see
    //! equality). Refused with noSuchAttribute when no column has the name,
    //! giving "TEMP" with the table's columns and no rows.
    AlgebraResult selection(std::string_view attributeName, std::string_view value,
                            const Relation& table, const StopRequest* stop = nullptr) const;
    //! The requested columns, in request order (a column matching a request
    //! twice, or two columns of one name, appear each time), in a table named
    //! after the input with " Projection" appended. A name no column has is
    //! skipped.
    Relation projection(const std::vector<std::string>& attributeNames,
                        const Relation& table) const;
    //! Renames every column of `table` in place: pair i gives the column now
    //! named oldNames[i] the name newNames[i]. Refused, changing nothing,
    //! with renameCountsDiffer when the lists differ in length, else with
    //! renameNamesDiffer when oldNames is not the table's full ordered name
    //! list.
    AlgebraFailure rename(Relation& table, std::vector<std::string> oldNames,
                          std::vector<std::string> newNames) const;
    //! "TEMP": the first table's rows, then each row of the second not yet in
    //! the result; rows are found by their hash, so the cost is linear in the
    //! rows. Tables whose ordered column names differ are refused with
    //! unionIncompatible, giving back the first table.
    AlgebraResult setUnion(Relation first, const Relation& second,
                           const StopRequest* stop = nullptr) const;
    //! "TEMP": the rows of the first table found nowhere in the second, then
    //! the rows of the second found nowhere in the first (repeats kept).
    //! Refused as setUnion is, with diffIncompatible.
    AlgebraResult setDiff(Relation first, const Relation& second) const;
    //! "TEMP": the rows of the first table found nowhere in the second, in
    //! order, repeats kept (the difference first minus second), found by
    //! their hash. Refused as setUnion is, with diffIncompatible, giving back
    //! a copy of the first table.
    AlgebraResult setMinus(const Relation& first, const Relation& second,
                           const StopRequest* stop = nullptr) const;
    //! "TEMP": the columns of both tables (names as they are), and every row of
    //! the first followed by every row of the second, the first table outer.
    //! The caller keeps the product within the 2^31 - 1 rows a table holds.
    Relation crossProduct(const Relation& first, const Relation& second,
                          const StopRequest* stop = nullptr) const;
    //! "TEMP": the rows of `table` for which `condition` holds, in order
    //! (see filterRows).
    Relation selectWhere(const Relation& table, const RowCondition& condition,
                         const StopRequest* stop = nullptr) const;
    //! The pairs of rows of `left` and `right` that `pairing` relates, through
    //! a hash of its keys when it has some (see joinTables).
    JoinResult join(const Relation& left, const Relation& right, const JoinPairing& pairing,
                    const StopRequest* stop = nullptr) const;
    //! "TEMP": the rows of the first table found in the second, in order,
    //! repeats kept, found by their hash. Refused as setUnion is, with
    //! intersectIncompatible, giving back the first table's columns.
    AlgebraResult setIntersect(const Relation& first, const Relation& second,
                               const StopRequest* stop = nullptr) const;
    //! The positions in the first table of the rows setMinus (`found`
    //! false) or setIntersect (`found` true) gives, in increasing order, for
    //! a caller that reads them where they are instead of copying them;
    //! none after a stop. nullopt when the ordered column names differ.
    //! `seen` is given the cells of each row found, as it is found.
    std::optional<std::vector<int32_t>> rowsFoundIn(
        const Relation& first, const Relation& second, bool found, const StopRequest* stop,
        const std::function<void(std::span<const std::string_view>)>& seen) const;

  private:
    struct NameHash {
        using is_transparent = void;
        //! The keyed hash of the shell's tables (storage/Hash.h).
        size_t operator()(std::string_view name) const;
    };
    //! The tables of one name, in catalog order, and where each stands in
    //! the catalog. Most names have one table, held without an allocation:
    //! 20,000 CREATE TABLE lines, each followed by an INSERT INTO, take 3.7%
    //! fewer instructions (240 against 250 million) than with the lists
    //! made for every name, as a build with DBSHELL_PLAIN makes them.
    class Named {
      public:
        std::span<Relation* const> tables() const {
            return more.empty() ? std::span<Relation* const>(&single, 1)
                                : std::span<Relation* const>(more);
        }
        uint64_t place(size_t i) const { return more.empty() ? singlePlace : places[i]; }
        //! Adds a table at the end. When memory runs out (std::bad_alloc,
        //! passed on), the tables are as they were.
        void add(Relation* table, uint64_t place);

      private:
        Relation* single = nullptr;  //!< the table, while it is the only one
        uint64_t singlePlace = 0;
        std::vector<Relation*> more;  //!< every table, once there are two
        std::vector<uint64_t> places;
    };
    using Index = std::unordered_map<std::string, Named, NameHash, std::equal_to<>>;
    //! The tables of this name in catalog order, or an empty list; prints nothing.
    std::span<Relation* const> tablesNamed(std::string_view name);
    //! Adds `table`, the last of the catalog, at `place`, to the index under
    //! its name. When memory runs out (std::bad_alloc, passed on) the index is
    //! left as it was.
    void addToIndex(Relation* table, uint64_t place);

    FileSystem& fileSystem;     //!< where save files are written
    SaveFileWriter saveWriter;  //!< the room save files are written through
    //! The catalog, in the order added: each table under the number of
    //! tables added before it, so that removing the tables of one name
    //! costs a look-up each, however large the catalog.
    Catalog relations;
    uint64_t nextPlace = 0;  //!< the place of the next table added
    Index byName;            //!< each name's tables, in catalog order
    //! The entry of byName found last: statements in a row mostly name the
    //! same table. Entries stay where they are until erased. It saves the
    //! 1,000,000-row replay 3.9% of its instructions (529 to 509 million for
    //! 200,000 rows); a build with DBSHELL_PLAIN looks every name up.
    Index::value_type* lastFound = nullptr;
    CommandLog commands;  //!< every line the statement reader was given
    //! The named queries, name and text, in the order first named.
    std::vector<std::pair<std::string, std::string>> namedQueries;
    //! Tables removed from the catalog that the log refers to, kept for SAVE.
    std::vector<std::unique_ptr<Relation>> retired;
    int32_t relationCount = 0;  //!< tables ever added
};

//! The catalog's tables, in the order added, each a std::unique_ptr<Relation>.
class DBEngine::Tables {
  public:
    class iterator {
      public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = std::unique_ptr<Relation>;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;
        iterator() = default;
        explicit iterator(Catalog::const_iterator place) : at(place) {}
        reference operator*() const { return at->second; }
        pointer operator->() const { return &at->second; }
        iterator& operator++() {
            ++at;
            return *this;
        }
        iterator operator++(int) { return iterator(at++); }
        iterator& operator--() {
            --at;
            return *this;
        }
        iterator operator--(int) { return iterator(at--); }
        bool operator==(const iterator&) const = default;

      private:
        Catalog::const_iterator at;
    };
    explicit Tables(const Catalog& catalog) : tables(catalog) {}
    iterator begin() const { return iterator(tables.begin()); }
    iterator end() const { return iterator(tables.end()); }
    size_t size() const { return tables.size(); }
    bool empty() const { return tables.empty(); }
    //! The table added last. Requires !empty().
    const std::unique_ptr<Relation>& back() const { return std::prev(tables.end())->second; }

  private:
    const Catalog& tables;
};

inline DBEngine::Tables DBEngine::viewRelations() const {
    return Tables(relations);
}
