// DBEngine: the one engine of the shell. It owns the catalog of tables (in
// the order added; names need not be unique), the command log (every input
// line, in the order received) and the relational-algebra operations on
// whole tables. An INSERT INTO line that can be rebuilt from the row it added
// is logged as a reference to that row (see CommandLog), so the log does not
// hold a second copy of the tables; a table the log refers to is kept, out of
// the catalog, after it is removed from it. Its messages, and those of the tables it changes, go to
// the stream it is given at construction (the session's); its save files are written through the
// file interface it is given. It owns neither. Not thread-safe.
//
// The catalog is indexed by name: a lookup costs the same however many
// tables there are, and finds the tables of a name in catalog order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/CommandLog.h"
#include "io/FileSystem.h"
#include "storage/Attribute.h"
#include "storage/Relation.h"

//! What a lookup by a name no table has prints (no line end).
inline constexpr std::string_view tableNotFoundMessage =
    "FAILURE TO FIND: could not locate a Relation with this name.";

//! What a save did: the lines it wrote, or why it wrote nothing.
struct SaveResult {
    bool written = false;
    size_t lines = 0;  //!< written, when written
    int error = 0;     //!< the errno of the step that failed, when not written
};

class DBEngine {
  public:
    //! An empty catalog and log, printing to `out` and saving through
    //! `files`; both must outlive the engine.
    DBEngine(std::ostream& out, FileSystem& files) : output(out), fileSystem(files) {}
    // One engine per run; handing it out by reference is the only sharing.
    DBEngine(const DBEngine&) = delete;
    DBEngine& operator=(const DBEngine&) = delete;

    // --- Catalog -----------------------------------------------------------

    //! Adds a table with this name and no columns. Checks nothing, prints nothing.
    void createTable(std::string name);
    //! Adds a table with this name and these columns.
    void createTable(std::string name, std::vector<Attribute> columns);
    //! Adds a copy of this table. When memory runs out (std::bad_alloc,
    //! passed on), the catalog and its name index are left exactly as they
    //! were.
    void createTable(Relation table);
    //! Gives the row to insertTuple of every table with this name, in catalog
    //! order. When memory runs out (std::bad_alloc, passed on), no table has
    //! the row.
    void insertValues(const std::string& name, std::vector<std::string> row);
    //! Gives the row, whose cells are copied from where they are, to
    //! Relation::insertRow of each of `tables` in order. When memory runs out
    //! (std::bad_alloc, passed on), no table has the row.
    void insertRow(std::span<Relation* const> tables, std::span<const std::string_view> row);
    //! As insertRow, and then logs `line`, the INSERT INTO line that gave the
    //! row, whose first table of the name is tables.front(): when its bytes
    //! are exactly those appendRowLine gives for the row (isRowLine), as a
    //! reference to the row (the log keeps no copy of its text); otherwise
    //! (another spacing, a comma left out, a cell quoted oddly, a carriage
    //! return at the end, ...) as text. When memory runs out (std::bad_alloc,
    //! passed on) before the row is in the tables, nothing has changed; once
    //! it is, the line is logged whatever happens, as text when the memory a
    //! reference needs cannot be had.
    void insertRowAndLog(std::span<Relation* const> tables, std::span<const std::string_view> row,
                         std::string_view line);
    //! Removes every table with this name from the catalog; the others keep
    //! their order. A removed table that the log refers to stays alive, out
    //! of the catalog, for the save files. When memory runs out
    //! (std::bad_alloc, passed on), the catalog is left as it was.
    void deleteRelation(const std::string& name);
    //! A copy of the whole catalog.
    std::vector<Relation> getRelations() const;
    //! Read-only access to the catalog, in the order added; valid until a
    //! table is added or removed.
    const std::vector<std::unique_ptr<Relation>>& viewRelations() const { return relations; }
    //! The first table with this name, or nullptr; prints nothing.
    const Relation* findTable(std::string_view name) const;
    //! The first table with this name. When there is none, prints "FAILURE TO
    //! FIND: could not locate a Relation with this name." (no line end) and
    //! gives nullptr. The pointer is valid until that table is removed. The
    //! catalog knows a table by the name it was added with: renaming a table
    //! through the pointer does not change the name it is found by.
    Relation* getTableFromName(std::string_view name);
    //! Every table with this name, in catalog order, first match first; when
    //! there is none, prints the message getTableFromName prints and gives an
    //! empty list. The list is valid until a table is added or removed.
    std::span<Relation* const> getTablesFromName(std::string_view name);
    //! Every table with this name, in catalog order, or an empty list; prints
    //! nothing. The list is valid until a table is added or removed.
    std::span<Relation* const> findTables(std::string_view name) { return tablesNamed(name); }
    //! Tables ever added; removing a table does not lower it.
    int32_t getRelationCount() const { return relationCount; }

    // --- Command log and save files ----------------------------------------

    //! Appends a copy of the line, exactly as given, to the command log, and
    //! gives that copy, which stays valid until the line is forgotten.
    std::string_view storeCommands(std::string_view line);
    //! Removes the line logged last, when it is line `index` of the log: a
    //! statement that failed or ran out of memory is left out of the save
    //! files. Does nothing when other lines were logged after it.
    void forgetCommand(size_t index);
    //! Makes room in the log for one more line of `length` bytes, so that
    //! storing such a line (storeCommands, insertRowAndLog) cannot then fail
    //! for want of memory. When memory runs out (std::bad_alloc, passed on),
    //! the log is left as it was.
    void reserveCommand(size_t length);
    //! A copy of the command log, oldest line first, each line as received.
    std::vector<std::string> getCommands() const;
    //! Read-only access to the command log, without copying any line.
    const CommandLog& viewCommands() const { return commands; }
    //! Writes every logged line to savefile.txt.
    void save();
    //! Writes the log to NAME.txt, streaming it line by line (the row lines
    //! rebuilt one at a time), except its last line (the SAVE being run)
    //! and lines beginning with SAVE, SHOW, OPEN or CLOSE after any leading
    //! blanks, tabs, vertical tabs, form feeds and carriage returns (a
    //! case-sensitive prefix test: SHOWING is left out too). An empty log gives
    //! an empty file. The file is replaced atomically and keeps its permission
    //! bits; when it cannot be written (missing directory, no permission), any
    //! earlier NAME.txt stays whole and "FAILURE TO SAVE: could not write
    //! NAME.txt." and a line feed are printed. Gives the lines written, or
    //! the system's reason the file could not be written.
    SaveResult save(const std::string& name);

    // --- Relational algebra: inputs, catalog and log stay unchanged -----------

    //! The rows of `table` whose cell in column `attributeName` equals `value`,
    //! as a table named "TEMP" (see equality).
    Relation selection(const std::string& attributeName, const std::string& value,
                       Relation table) const;
    //! The requested columns, in request order (a column matching a request
    //! twice, or two columns of one name, appear each time), in a table named
    //! after the input with " Projection" appended. Prints nothing.
    Relation projection(const std::vector<std::string>& attributeNames,
                        const Relation& table) const;
    //! Renames every column of `table` in place: pair i gives the column now
    //! named oldNames[i] the name newNames[i]. Prints "FAILURE TO RENAME: number
    //! of attributes do not match." when the lists differ in length, else
    //! "FAILURE TO RENAME: the attributes to be renamed do not exist in the
    //! relation." when oldNames is not the table's full ordered name list; each
    //! with a line feed, and then nothing changes.
    void rename(Relation& table, std::vector<std::string> oldNames,
                std::vector<std::string> newNames) const;
    //! "TEMP": the first table's rows, then each row of the second not yet in
    //! the result. Tables whose ordered column names differ are refused with
    //! "Failure to union: the relations are not union-compatible." and
    //! "returning the first relation." (two lines), giving back the first table.
    Relation setUnion(Relation first, const Relation& second) const;
    //! "TEMP": the rows of the first table found nowhere in the second, then
    //! the rows of the second found nowhere in the first (repeats kept).
    //! Refuses as setUnion does, with "Failure to diff: ...".
    Relation setDiff(Relation first, const Relation& second) const;
    //! "TEMP": the columns of both tables (names as they are), and every row of
    //! the first followed by every row of the second, the first table outer.
    Relation crossProduct(const Relation& first, const Relation& second) const;

  private:
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    using Index =
        std::unordered_map<std::string, std::vector<Relation*>, NameHash, std::equal_to<>>;
    //! The tables of this name in catalog order, or an empty list; prints nothing.
    std::span<Relation* const> tablesNamed(std::string_view name);
    //! Adds `table`, the last of the catalog, to the index under its name.
    //! When memory runs out (std::bad_alloc, passed on) the index is left as
    //! it was.
    void addToIndex(Relation* table);

    std::ostream& output;                              //!< where every message goes
    FileSystem& fileSystem;                            //!< where save files are written
    std::vector<std::unique_ptr<Relation>> relations;  //!< the catalog, in order
    Index byName;                                      //!< each name's tables, in catalog order
    //! The entry of byName found last: statements in a row mostly name the
    //! same table. Entries stay where they are until erased.
    Index::value_type* lastFound = nullptr;
    CommandLog commands;  //!< every line the statement reader was given
    //! Tables removed from the catalog that the log refers to, kept for SAVE.
    std::vector<std::unique_ptr<Relation>> retired;
    int32_t relationCount = 0;  //!< tables ever added
};
