// Feeds arbitrary bytes to the statement reader, one line per line feed, on a
// fresh engine holding the shell's two start-up tables, as a user typing them
// would. Built two ways:
//   - as a libFuzzer target (LLVMFuzzerTestOneInput);
//   - with DBSHELL_FUZZ_REPLAY_MAIN, as a plain program that runs every file
//     named on its command line through the same code, so the test suite can
//     replay the seed and regression inputs without libFuzzer.
//
// Each process works in a scratch directory of its own under /dev/shm (or the
// system temporary directory), entered before its first input and emptied
// after every input, so SAVE and OPEN touch only files there and no input sees
// the files of another. Path separators that could lead out of it are
// rewritten before a line reaches the shell (see keepInsideWorkspace). The
// directory is entered only when the first input runs, so a libFuzzer process
// that only supervises others (-jobs) keeps its own working directory, and the
// paths on the command line are made absolute first.
//
// A replay may legitimately grow without end: a save file that saves itself
// while being replayed doubles on every OPEN. Each input therefore gets a
// fixed amount of work, counted in bytes printed, bytes logged and bytes a
// SAVE must write; an input that uses it up is cut short and counts as
// harmless. The count is deterministic, so a replayed input behaves exactly
// as it did under the fuzzer.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "DBEngine.h"
#include "Dispatcher.h"
#include "Session.h"
#include "Startup.h"

namespace {

namespace fs = std::filesystem;

//! Thrown out of the output stream when an input has used up its work.
struct WorkSpent {};

// Discards what the shell prints while counting the work an input causes.
// Each write costs its length. The command log is checked on every write, and
// its growth since the last check costs its length too; the dispatcher's
// announcement of a SAVE costs the whole log, which the save is about to
// write, and a fixed amount for the file's creation, flush and rename, which
// take far longer than writing a short log.
class WorkCountingSink : public std::streambuf {
  public:
#ifndef DBSHELL_FUZZ_WORK_KIB
#define DBSHELL_FUZZ_WORK_KIB 64
#endif
    //! The work each input may cause. A build for deeper runs may raise it
    //! (-DDBSHELL_FUZZ_WORK_KIB=1024), at some cost in speed.
    static constexpr uint64_t workPerInput = uint64_t{DBSHELL_FUZZ_WORK_KIB} << 10;
    static constexpr uint64_t workPerSave = 1024;

    void start(const DBEngine& shellEngine) {
        engine = &shellEngine;
        work = 0;
        logLinesSeen = 0;
        logBytes = 0;
        carriedSize = 0;
    }

  protected:
    int overflow(int c) override {
        if (c != traits_type::eof()) {
            const char written = traits_type::to_char_type(c);
            take(std::string_view(&written, 1));
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        take(std::string_view(text, static_cast<size_t>(count)));
        return count;
    }

  private:
    //! The announcement that a SAVE is about to run; only the dispatcher
    //! writes it, as no token or cell holds a line feed.
    static constexpr std::string_view saveAnnouncement = "\nCommand: SAVE\n";

    // Charges one write, and each SAVE announced in it. The announcement may
    // be split across writes, so the last bytes of the previous write are
    // searched together with the start of this one.
    void take(std::string_view written) {
        char joined[2 * keep];
        const size_t head = std::min(written.size(), keep);
        std::copy_n(carried, carriedSize, joined);
        std::copy_n(written.data(), head, joined + carriedSize);
        const uint64_t saves =
            countOf(std::string_view(joined, carriedSize + head)) + countOf(written);
        if (written.size() >= keep) {
            std::copy_n(written.data() + written.size() - keep, keep, carried);
            carriedSize = keep;
        } else {
            // Keep the last `keep` bytes of the carried bytes and this write.
            const size_t total = carriedSize + written.size();
            const size_t drop = total > keep ? total - keep : 0;
            std::copy_n(joined + drop, total - drop, carried);
            carriedSize = total - drop;
        }
        charge(written.size());
        for (uint64_t n = 0; n < saves; ++n) {
            charge(logBytes + workPerSave);
        }
    }

    static uint64_t countOf(std::string_view text) {
        uint64_t count = 0;
        for (size_t at = text.find(saveAnnouncement); at != std::string_view::npos;
             at = text.find(saveAnnouncement, at + 1)) {
            ++count;
        }
        return count;
    }

    void charge(uint64_t cost) {
        const CommandLog& log = engine->viewCommands();
        for (; logLinesSeen < log.size(); ++logLinesSeen) {
            logBytes += log[logLinesSeen].size() + 1;
            cost += log[logLinesSeen].size() + 1;
        }
        work += cost;
        if (work > workPerInput) {
            throw WorkSpent{};
        }
    }

    const DBEngine* engine = nullptr;
    uint64_t work = 0;
    size_t logLinesSeen = 0;
    uint64_t logBytes = 0;
    static constexpr size_t keep = saveAnnouncement.size() - 1;
    char carried[keep] = {};  //!< the last bytes written, up to `keep` of them
    size_t carriedSize = 0;
};

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Rewrites every "/" to "_" except those of leading "./" steps of a word, so a
// file name can still be spelled "./a" or "././a" but names no file outside
// the scratch directory (no "/x", "../x" or "a/../../x"). Replayed lines come
// from save files, which hold only lines that passed through here.
void keepInsideWorkspace(std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '/') {
            continue;
        }
        const bool afterLeadingDot = i >= 1 && line[i - 1] == '.' &&
                                     (i == 1 || isWhiteSpace(line[i - 2]) || line[i - 2] == '/');
        if (!afterLeadingDot) {
            line[i] = '_';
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
        if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) {
            std::perror("dbshell fuzz: cannot make a scratch directory");
            std::abort();
        }
        path = pattern;
    }
    ~Workspace() {
        std::error_code error;
        fs::remove_all(path, error);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    //! Removes every file an input has left. Only SAVE writes files, and only
    //! files named NAME.txt: anything else (a temporary file left behind, a
    //! name cut short) is a fault, reported as a crash.
    void empty() const {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(".", error)) {
            const std::string name = entry.path().filename().string();
            if (!name.ends_with(".txt") || !entry.is_regular_file(error)) {
                std::fprintf(stderr, "dbshell fuzz: the shell left \"%s\" behind\n", name.c_str());
                std::abort();
            }
            fs::remove_all(entry.path(), error);
        }
    }

  private:
    fs::path path;
};

Workspace& workspace() {
    static Workspace instance;
    return instance;
}

// Never destroyed: std::cout still flushes into it when the process ends.
WorkCountingSink& sink() {
    static WorkCountingSink& instance = *new WorkCountingSink;
    return instance;
}

void runShell(std::string_view input) {
    workspace();
    DBEngine engine;
    Session session(std::cout, false);
    addStartupTables(engine);
    sink().start(engine);
    try {
        // Like the interactive loop: a last line without a line feed still
        // counts, and a line that ends the session ends the input.
        while (!input.empty()) {
            const size_t end = input.find('\n');
            std::string line(input.substr(0, end));
            input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
            keepInsideWorkspace(line);
            if (parse(std::move(line), engine, session).endsSession()) {
                break;
            }
        }
    } catch (const WorkSpent&) {
        // Cut short; see the top of this file.
    }
    // A spent input leaves the stream's bad bit set; std::cerr, tied to
    // std::cout, would throw on its next flush.
    std::cout.clear();
    workspace().empty();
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

// Sends what the shell prints to the counting sink; a spent input's exception
// must leave the stream, not just set its bad bit.
void silenceShell() {
    std::ios::sync_with_stdio(false);
    std::cout.rdbuf(&sink());
    std::cout.exceptions(std::ios::badbit);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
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
