// Feeds arbitrary bytes to the statement reader, one line per line feed, on a
// fresh engine holding the shell's two start-up tables, as a user typing them
// would: inputs of an odd length as a person at a terminal (value failures
// keep the session, failures get hints), the others as a script. Built two
// ways:
//   - as a libFuzzer target (LLVMFuzzerTestOneInput);
//   - with DBSHELL_FUZZ_REPLAY_MAIN, as a plain program that runs every file
//     named on its command line through the same code, so the test suite can
//     replay the seed and regression inputs without libFuzzer.
//
// Each process works in a scratch directory of its own under /dev/shm (or the
// system temporary directory): the shell runs two levels below its top, in
// "outer/work", beside an empty directory "dir.txt", so that file names may
// climb with "..", stay with "." and go down into a directory. A word that
// would name a file outside the scratch directory has its "/" rewritten before
// the line reaches the shell (see keepInsideWorkspace); replayed lines come
// from save files, which hold only lines that passed through here. Every file
// an input leaves is removed after it. The directory is entered only when the
// first input runs, so a libFuzzer process that only supervises others
// (-jobs) keeps its own working directory, and the paths on the command line
// are made absolute first.
//
// After each line the log must hold the line as typed (less the lines the
// log's decisions leave out), and after each input its save file, replayed
// in a fresh engine and saved again, must give the same file and the same
// tables; and on every table the input leaves, the operations that shape a
// query's rows must agree with a plain evaluation of their own (each row
// once and every row there after DISTINCT, rows in order and ties in place
// after ORDER, one group per key whose counts add up after GROUP): the
// oracle, which ends the run as a crash when any of them fails.
//
// Every input runs to its end: nothing is cut short, and an input that takes
// long is a timeout. The scratch directory is a small disk: while an input
// runs, no file may grow past the file size limit, so a SAVE of a larger log
// fails as it would on a full disk. That bounds what a typed OPEN can replay,
// since save files are the only files there.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "engine/DBEngine.h"
#include "engine/Grouping.h"
#include "engine/RowOrder.h"
#include "io/FileSystem.h"
#include "language/Outcome.h"
#include "language/TokenList.h"
#include "memory/LargeMemory.h"
#include "memory/MachineMemory.h"
#include "shell/Startup.h"
#include "statements/Dispatcher.h"
#include "statements/LogVerdict.h"
#include "statements/Session.h"
#include "storage/Comparison.h"
#include "storage/SaveLines.h"

namespace {

namespace fs = std::filesystem;

//! The largest file an input may write, in bytes.
constexpr rlim_t scratchFileLimit = rlim_t{4} << 10;

// Discards what the shell prints.
class DiscardingSink : public std::streambuf {
  protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// How many levels below the top of the scratch directory the shell runs.
constexpr int workDepth = 2;

// True when the path `word` names a file inside the scratch directory, read
// from the shell's working directory: it is relative and no ".." step climbs
// above the top. The directories are real ones without symbolic links, so
// counting steps is enough.
bool staysInside(std::string_view word) {
    if (word.starts_with('/')) {
        return false;
    }
    int depth = workDepth;
    while (!word.empty()) {
        const size_t slash = word.find('/');
        const std::string_view step = word.substr(0, slash);
        if (step == "..") {
            --depth;
        } else if (!step.empty() && step != ".") {
            ++depth;
        }
        if (depth < 0) {
            return false;
        }
        word = slash == std::string_view::npos ? std::string_view() : word.substr(slash + 1);
    }
    return true;
}

// Rewrites every "/" of a word to "_" when the word would name a file outside
// the scratch directory ("/x", "../../../x", "a/../../../../x").
void keepInsideWorkspace(std::string& line) {
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isWhiteSpace(line[i])) {
            ++i;
        }
        const size_t start = i;
        while (i < line.size() && !isWhiteSpace(line[i])) {
            ++i;
        }
        const std::string_view word(line.data() + start, i - start);
        if (word.find('/') != std::string_view::npos && !staysInside(word)) {
            std::replace(line.begin() + static_cast<std::ptrdiff_t>(start),
                         line.begin() + static_cast<std::ptrdiff_t>(i), '/', '_');
        }
    }
}

// The scratch directory this process works in.
class Workspace {
  public:
    Workspace() {
        std::error_code error;
        fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm")
                                                            : fs::temp_directory_path(error);
        std::string pattern = (base / "dbshell-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("dbshell fuzz: cannot make a scratch directory");
            std::abort();
        }
        top = pattern;
        const fs::path work = top / "outer" / "work";
        fs::create_directories(work / "dir.txt", error);
        if (error || ::chdir(work.c_str()) != 0) {
            std::perror("dbshell fuzz: cannot enter the scratch directory");
            std::abort();
        }
    }
    ~Workspace() {
        std::error_code error;
        fs::remove_all(top, error);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    //! Removes every file an input has left. Only SAVE writes files, and only
    //! files named NAME.txt: anything else (a temporary file left behind, a
    //! name cut short) is a fault, reported as a crash. The directories made
    //! at the start stay.
    void empty() const {
        std::error_code error;
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top, error)) {
            const fs::path relative = entry.path().lexically_relative(top);
            if (isScratchDirectory(relative)) {
                continue;
            }
            if (!relative.filename().string().ends_with(".txt") || !entry.is_regular_file(error)) {
                std::fprintf(stderr, "dbshell fuzz: the shell left \"%s\" behind\n",
                             relative.c_str());
                std::abort();
            }
            files.push_back(entry.path());
        }
        for (const fs::path& file : files) {
            fs::remove(file, error);
        }
    }

  private:
    static bool isScratchDirectory(const fs::path& relative) {
        return relative == "outer" || relative == "outer/work" || relative == "outer/work/dir.txt";
    }

    fs::path top;
};

Workspace& workspace() {
    static Workspace instance;
    return instance;
}

// Never destroyed: std::cout still flushes into it when the process ends.
DiscardingSink& sink() {
    static DiscardingSink& instance = *new DiscardingSink;
    return instance;
}

// Lowers the file size limit while an input runs, and puts it back after. A
// write past it fails instead of raising SIGXFSZ, as it does in the shell;
// libFuzzer's own handler for that signal is put back after the input.
class SmallDisk {
  public:
    SmallDisk() {
        ::getrlimit(RLIMIT_FSIZE, &previousLimit);
        struct rlimit lowered = previousLimit;
        lowered.rlim_cur = std::min(previousLimit.rlim_max, scratchFileLimit);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &previousAction);
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~SmallDisk() {
        ::setrlimit(RLIMIT_FSIZE, &previousLimit);
        ::sigaction(SIGXFSZ, &previousAction, nullptr);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

  private:
    struct rlimit previousLimit {};
    struct sigaction previousAction {};
};

//! The most large memory (cells, the log; see LargeMemory.h) an input may hold.
constexpr uint64_t largestMemory = uint64_t{64} << 20;

// A machine of 1 GiB whose memory the shell's ceiling sees as 256 MiB, the
// margin it keeps, and largestMemory more than the large memory it holds:
// a query whose answer grows past that (a product of products of the
// start-up tables takes a line of a few dozen bytes) is refused as memory
// that ran out, as on a small machine, in a fraction of a second, instead of
// running into libFuzzer's memory limit or its timeout.
class SmallMachine : public MemoryReader {
  public:
    std::optional<MemoryReading> read() override {
        constexpr uint64_t total = uint64_t{1} << 30;
        const uint64_t held = largeBytesHeld();
        const uint64_t room = MemoryCeiling::marginFor(total) + largestMemory;
        return MemoryReading{room > held ? room - held : 0, total};
    }
};

// Puts the ceiling over SmallMachine in use for the rest of the process.
void useSmallMachine() {
    static SmallMachine machine;
    static MemoryCeiling ceiling(machine);
    useMemoryCeiling(&ceiling);
}

// The file size limit binds every write of the process while an input runs,
// standard error's too: a sanitizer report or libFuzzer's timeout report
// written then into a log file already past the limit would be lost, while
// the run still ends with a failure. So standard error goes through a pipe to
// a helper process, forked before any limit is set, that copies everything to
// where standard error went; it ends when the last writer has closed the
// pipe, which the end of this process does. Where the pipe or the process
// cannot be made, standard error stays as it is.
void relayStandardError() {
    int ends[2];
    if (::pipe(ends) != 0) {
        return;
    }
    const pid_t relay = ::fork();
    if (relay < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    if (relay == 0) {
        // Only system calls from here on: a copy of a process with threads
        // and sanitizer runtimes, it must not run their code. A Ctrl-C or
        // SIGTERM meant for the run must not cut its last words short.
        ::signal(SIGINT, SIG_IGN);
        ::signal(SIGTERM, SIG_IGN);
        ::signal(SIGHUP, SIG_IGN);
        ::close(ends[1]);
        static char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                ::_exit(0);
            }
            for (ssize_t put = 0; put < got;) {
                const ssize_t wrote =
                    ::write(STDERR_FILENO, buffer + put, static_cast<size_t>(got - put));
                if (wrote < 0) {
                    if (errno == EINTR) {
                        continue;
                    }
                    ::_exit(1);
                }
                put += wrote;
            }
        }
    }
    ::dup2(ends[1], STDERR_FILENO);
    ::close(ends[0]);
    ::close(ends[1]);
}

//! The most tables of one name an input may build before its replays stop.
constexpr size_t mostTablesOfOneName = 64;

// The system's files, except that a save file is not opened for a replay
// once the catalog holds more than mostTablesOfOneName tables of one name.
// A row goes to every table of its name, so replays that build thousands of
// tables of one name and then insert rows cost the product of the two (see
// fuzz/README.md): correct, but it would make every such input a timeout and
// hide the others. OPEN then fails as it does for a file that cannot be read.
class BoundedReplays : public SystemFiles {
  public:
    explicit BoundedReplays(const DBEngine& shellEngine) : engine(shellEngine) {}
    Opened openForReading(const std::string& path) override {
        if (tooManyOfOneName()) {
            return {{}, FileStatus::fromErrno(EMFILE)};
        }
        return SystemFiles::openForReading(path);
    }

  private:
    bool tooManyOfOneName() const {
        const auto tables = engine.viewRelations();
        if (tables.size() <= mostTablesOfOneName) {
            return false;
        }
        std::unordered_map<std::string_view, size_t> counts;
        for (const auto& table : tables) {
            if (++counts[table->getTableName()] > mostTablesOfOneName) {
                return true;
            }
        }
        return false;
    }
    const DBEngine& engine;
};

// Ends the run as a crash, naming what the oracle found.
[[noreturn]] void oracleFailed(const char* what, std::string_view line) {
    std::fprintf(stderr, "dbshell fuzz: %s: \"%.*s\"\n", what, static_cast<int>(line.size()),
                 line.data());
    std::abort();
}

// Everything the catalog holds, table by table in order: names, column
// descriptions and cells.
std::string catalogOf(const DBEngine& engine) {
    std::string dump;
    for (const auto& table : engine.viewRelations()) {
        dump += table->getTableName();
        dump += '\0';
        for (const Attribute& column : table->viewAttributes()) {
            dump += column.getName() + '\0' + column.getType() + '\0' +
                    std::to_string(column.getLength()) + (column.isKey() ? "k" : "-") + '\0';
            dump += column.allCells();
            dump += '\0';
        }
        dump += '\1';
    }
    return dump;
}

std::string fileText(const char* name) {
    std::ifstream file(name, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The save file rebuilds the session: saved, opened in a fresh engine as a
// person or a script would (the same), and saved again, it gives the same
// file and the same tables.
void checkSaveRebuilds(const DBEngine& engine, bool atTerminal) {
    DBEngine& saving = const_cast<DBEngine&>(engine);
    if (!saving.save("oracle-first").written) {
        return;  // a name the input made a directory of, say
    }
    {
        SystemFiles files;
        DBEngine fresh(files);
        Session session(std::cout, files, atTerminal, atTerminal);
        addStartupTables(fresh);
        runLine("OPEN oracle-first ;", fresh, session);
        const SaveResult again = fresh.save("oracle-again");
        if (!again.written || fileText("oracle-again.txt") != fileText("oracle-first.txt")) {
            oracleFailed("a save file replayed and saved again differs", "");
        }
        if (catalogOf(fresh) != catalogOf(engine)) {
            oracleFailed("a save file replayed builds other tables", "");
        }
    }
    std::remove("oracle-first.txt");
    std::remove("oracle-again.txt");
}

// Row r of `table`, cell by cell.
std::vector<std::string> rowOf(const Relation& table, int32_t r) {
    std::vector<std::string> row;
    for (const Attribute& column : table.viewAttributes()) {
        row.emplace_back(column.cellAt(r));
    }
    return row;
}

// DISTINCT, ORDER and GROUP on `table`, each against what a set, a
// comparison of neighbours and a map say of the same rows.
void checkShaping(const Relation& table) {
    const int32_t rows = table.getRowCount();
    if (table.columnCount() == 0 || rows > 2000) {
        return;
    }
    std::set<std::vector<std::string>> all;
    for (int32_t r = 0; r < rows; ++r) {
        all.insert(rowOf(table, r));
    }
    const Relation distinct = distinctRows(table);
    std::set<std::vector<std::string>> seen;
    for (int32_t r = 0; r < distinct.getRowCount(); ++r) {
        if (!seen.insert(rowOf(distinct, r)).second) {
            oracleFailed("DISTINCT kept a row twice", table.getTableName());
        }
    }
    if (seen != all) {
        oracleFailed("DISTINCT lost a row", table.getTableName());
    }
    // Sorted on every column, the first descending: each row at least its
    // neighbour before it on the keys, a tie after it in row order.
    std::vector<SortKey> keys;
    for (int32_t c = 0; c < table.columnCount(); ++c) {
        keys.push_back(SortKey{c, c == 0});
    }
    for (const size_t used : {size_t{1}, keys.size()}) {
        const LargeVector<int32_t> order =
            sortedRows(table, std::span<const SortKey>(keys).first(used));
        std::vector<bool> met(static_cast<size_t>(rows), false);
        for (size_t i = 0; i < order.size(); ++i) {
            if (order[i] < 0 || order[i] >= rows || met[static_cast<size_t>(order[i])]) {
                oracleFailed("ORDER gave no permutation of the rows", table.getTableName());
            }
            met[static_cast<size_t>(order[i])] = true;
            if (i == 0) {
                continue;
            }
            int c = 0;
            for (size_t k = 0; k < used && c == 0; ++k) {
                const Attribute& column = table.viewAttributes()[static_cast<size_t>(k)];
                c = orderCells(column.cellAt(order[i - 1]), column.cellAt(order[i]),
                               isNumericType(column.getType()));
                c = keys[k].descending ? -c : c;
            }
            if (c > 0 || (c == 0 && order[i - 1] > order[i])) {
                oracleFailed("ORDER put two rows out of order", table.getTableName());
            }
        }
        if (order.size() != static_cast<size_t>(rows)) {
            oracleFailed("ORDER gave no permutation of the rows", table.getTableName());
        }
    }
    // Grouped by the first column, with a count: a group per cell, in the
    // order of its first row, each counting its rows.
    const GroupItem items[] = {
        {GroupItem::Kind::plain, 0, "key"},
        {GroupItem::Kind::count, -1, "n"},
    };
    const GroupResult grouped = groupRows(table, items);
    std::map<std::string, int64_t> counts;
    std::vector<std::string> firsts;
    for (int32_t r = 0; r < rows; ++r) {
        const std::string cell(table.viewAttributes()[0].cellAt(r));
        if (counts[cell]++ == 0) {
            firsts.push_back(cell);
        }
    }
    const Relation& groups = grouped.table;
    if (groups.getRowCount() != static_cast<int32_t>(firsts.size())) {
        oracleFailed("GROUP made another number of groups", table.getTableName());
    }
    for (int32_t g = 0; g < groups.getRowCount(); ++g) {
        const std::string key(groups.viewAttributes()[0].cellAt(g));
        if (key != firsts[static_cast<size_t>(g)] ||
            groups.viewAttributes()[1].cellAt(g) != std::to_string(counts[key])) {
            oracleFailed("GROUP counted a group wrong", table.getTableName());
        }
    }
}

void runShell(const std::string_view whole) {
    workspace();
    useSmallMachine();
    {
        std::string_view input = whole;
        // The engine saves through the system's files; replays are opened
        // through files that know the engine's catalog.
        SystemFiles saving;
        DBEngine engine(saving);
        BoundedReplays files(engine);
        // Half the inputs run as a person at a terminal types them: value
        // failures keep the session, and every failure gets its hint.
        const bool atTerminal = (whole.size() & 1) != 0;
        Session session(std::cout, files, atTerminal, atTerminal);
        addStartupTables(engine);
        {
            SmallDisk disk;
            // Like the interactive loop: a last line without a line feed still
            // counts, and a line that ends the session ends the input.
            std::string logged;
            while (!input.empty()) {
                const size_t end = input.find('\n');
                std::string line(input.substr(0, end));
                input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
                keepInsideWorkspace(line);
                const size_t before = engine.viewCommands().size();
                const Outcome outcome = runLine(line, engine, session);
                // The log holds the line as it was typed, first of the lines
                // it replays, unless the verdict on it leaves it out; a line
                // left out stays when lines were logged after it, as an
                // OPEN's replayed lines are.
                const size_t after = engine.viewCommands().size();
                const bool holdsLine =
                    after > before && engine.viewCommands().line(before, logged) == line;
                if (outcome.isQuery()) {
                    // A query is left out, and one that made a table is
                    // replaced by its CREATE TABLE line and a line per row.
                    const Relation* made = outcome.madeTable();
                    const size_t kept =
                        made == nullptr ? 0 : 1 + static_cast<size_t>(made->getRowCount());
                    if (after != before + kept) {
                        oracleFailed("the log does not hold what a query leaves", line);
                    }
                } else if (lineVerdict(outcome, session).keep == LineVerdict::Keep::nothing
                               ? after != before && !(after > before + 1 && holdsLine)
                               : !holdsLine) {
                    oracleFailed("the log does not hold the line typed", line);
                }
                if (outcome.endsSession()) {
                    break;
                }
            }
        }
        checkSaveRebuilds(engine, atTerminal);
        for (const auto& table : engine.viewRelations()) {
            checkShaping(*table);
        }
    }
    // Only SAVE writes files.
    if (whole.find("SAVE") != std::string_view::npos) {
        workspace().empty();
    }
}

// The command line with every corpus path and path-valued flag made
// absolute, so that it still holds after the scratch directory is entered,
// and with crash reports kept where the run was started unless told otherwise.
void makePathsAbsolute(int* argc, char*** argv) {
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    constexpr std::string_view pathFlags[] = {
        "-dict=", "-artifact_prefix=", "-exact_artifact_path="};
    std::error_code error;
    bool hasArtifactPrefix = false;
    for (int i = 0; i < *argc; ++i) {
        std::string argument = (*argv)[i];
        if (i > 0 && !argument.starts_with("-")) {
            argument = fs::absolute(argument, error).string();
        }
        for (std::string_view flag : pathFlags) {
            if (argument.starts_with(flag)) {
                argument =
                    std::string(flag) + fs::absolute(argument.substr(flag.size()), error).string();
                hasArtifactPrefix = hasArtifactPrefix || flag == "-artifact_prefix=";
            }
        }
        arguments.push_back(std::move(argument));
    }
    if (!hasArtifactPrefix) {
        arguments.push_back("-artifact_prefix=" + fs::current_path(error).string() + "/");
    }
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    *argc = static_cast<int>(arguments.size());
    *argv = pointers.data();
}

// Sends what the shell prints nowhere.
void silenceShell() {
    std::ios::sync_with_stdio(false);
    std::cout.rdbuf(&sink());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    relayStandardError();
    makePathsAbsolute(argc, argv);
    silenceShell();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runShell(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

#ifdef DBSHELL_FUZZ_REPLAY_MAIN
// Runs each named file as one input; prints the names so that a failure shows
// which input caused it.
int main(int argc, char** argv) {
    relayStandardError();
    silenceShell();
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        inputs.push_back(fs::absolute(argv[i]));
    }
    for (const fs::path& input : inputs) {
        std::ifstream file(input, std::ios::binary);
        if (!file) {
            std::cerr << "cannot read " << input << '\n';
            return 2;
        }
        const std::string bytes{std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>()};
        std::cerr << "replaying " << input.string() << '\n';
        runShell(bytes);
    }
    std::cerr << "replayed " << inputs.size() << " inputs\n";
    return 0;
}
#endif
