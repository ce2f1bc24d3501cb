// The shell: builds the demonstration tables, prints their cross product,
// then reads one statement per line from standard input until it ends or a
// statement ends the session. Only this unit ends the process.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "engine/DBEngine.h"
#include "io/FileSystem.h"
#include "io/OutputChannel.h"
#include "io/StopRequest.h"
#include "memory/LargeMemory.h"
#include "memory/MachineMemory.h"
#include "shell/LineReader.h"
#include "shell/Manual.h"
#include "shell/Startup.h"
#include "statements/Dispatcher.h"
#include "statements/KeepingWork.h"
#include "statements/Session.h"

namespace {

// What Ctrl-C asks of the statement running at a terminal. A signal handler
// can reach it only as an object of its own, outside main.
StopRequest statementStop;

void requestStop(int) {
    statementStop.request();
}

// At a terminal, Ctrl-C asks the running statement to stop instead of ending
// the shell. The line reader puts its own handling in place while it waits
// for keys and restores this one after.
void catchInterrupts() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // the reads and writes of the statement carry on
    action.sa_handler = requestStop;
    sigaction(SIGINT, &action, nullptr);
}

// Says what the start-up display was, and where to go from it.
constexpr std::string_view greeting =
    "Above: TEMP, the cross product of Food and MoarFood; it is not kept.\n"
    "Type HELP ; for the statements; EXIT ; or Ctrl-D leaves.\n";

// The build's copy of the manual page, beside the shell (see Packaging.cmake).
#ifdef DBSHELL_BUILT_MANUAL
constexpr std::string_view builtManual = DBSHELL_BUILT_MANUAL;
#else
constexpr std::string_view builtManual;
#endif

constexpr std::string_view interruptedMessage = "INTERRUPTED: the statement was stopped.\n";

}  // namespace

int main() {
    // Output is buffered; std::cin is tied to std::cout, so everything written
    // so far is flushed before each read.
    std::ios::sync_with_stdio(false);
    // A save that outgrows the file size limit must fail, not kill the shell
    // and every table with it.
    std::signal(SIGXFSZ, SIG_IGN);
    // Standard output that cannot be written does not stop the statements;
    // the failure is reported once they have run.
    OutputChannel standardOutput(STDOUT_FILENO);
    std::streambuf* const previousOutput = std::cout.rdbuf(&standardOutput);

    // Large buffers grow only while the machine can back them, so that the
    // shell is refused memory (a statement fails, the session goes on) long
    // before the kernel would kill it. Made before the engine, whose buffers
    // are all given back before the ceiling goes.
    MachineMemory machineMemory;
    MemoryCeiling ceiling(machineMemory);
    useMemoryCeiling(&ceiling);
    // Every message goes to std::cout, and every file call through `files`.
    SystemFiles files;
    DBEngine engine(files);
    // A person typing is known by standard input alone: their work is kept
    // even when the output goes to a pipe (dbshell | tee log). Hints and the
    // greeting are for a person who also reads the output at a terminal.
    const bool typing = isatty(STDIN_FILENO) == 1;
    Session session(std::cout, files, typing, typing && isatty(STDOUT_FILENO) == 1);
    // Output written into a file (dbshell > out.txt) is not replayed by OPEN.
    struct stat output {};
    if (::fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode)) {
        session.setOutputFile(output.st_dev, output.st_ino);
    }
    if (session.interactive()) {
        session.setStopRequest(&statementStop);
        catchInterrupts();
    }
    if (session.explains()) {
        // A person reads what is written at the terminal: the control bytes
        // of a table's or a typed line's text are shown, not obeyed by it.
        // Output that goes elsewhere gets the bytes as they are.
        standardOutput.showControlBytes();
    }
    runStartupDemonstration(engine, session.sink());
    if (session.explains()) {
        session.out() << greeting;
        session.setManualPage(manualCommand(files, builtManual));
    }
    LineReader reader(engine, files, session.explains());
    std::string line;
    int status = 0;
    for (;;) {
        if (!reader.readLine("Enter DBMS Commands: ", line)) {
            // Ctrl-D at the prompt is a person's act, as a typed line is:
            // work never saved is not lost without a word.
            session.startTypedLine();
            if (reader.endedByKey() && !mayLeave(session)) {
                continue;
            }
            break;
        }
        statementStop.clear();  // a Ctrl-C before this statement is not meant for it
        const Outcome outcome = runLine(line, engine, session);
        if (outcome.endsSession()) {
            status = outcome.status();
            break;
        }
        if (outcome.wasInterrupted()) {
            session.out() << interruptedMessage;
        }
        if (statementStop.requested()) {
            reader.dropFollowing();  // Ctrl-C: the rest of the typed line does not run
        }
        // A message without a line end would run into the next prompt.
        if (session.explains() && !standardOutput.atLineStart()) {
            session.out() << '\n';
        }
    }
    std::cout.flush();
    std::cout.rdbuf(previousOutput);
    if (standardOutput.error() != 0) {
        // The only message that goes to standard error: standard output failed.
        std::cerr << "dbshell: cannot write standard output: "
                  << std::strerror(standardOutput.error()) << '\n';
        return 1;
    }
    if (const int signal = reader.endingSignal()) {
        // A signal that ends the shell (SIGTERM, SIGQUIT, ...) came at the
        // prompt, and the terminal is back in its normal mode: the shell ends
        // as that signal ends it.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
#if !defined(DBSHELL_PLAIN) && !defined(__SANITIZE_ADDRESS__)
    // Everything written has been flushed: the tables and the log go back to
    // the system with the process, at once. Taking them apart one by one took
    // the replay of 100,000 one-row tables 29% of its time. Builds with
    // DBSHELL_PLAIN, and those that look for leaks, take them apart.
    std::_Exit(status);
#else
    return status;
#endif
}
