// The shell: builds the demonstration tables, prints their cross product,
// then reads one statement per line from standard input until it ends or a
// statement ends the session. Only this unit ends the process.
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <string>

#include "DBEngine.h"
#include "Dispatcher.h"
#include "LineReader.h"
#include "OutputChannel.h"
#include "Session.h"
#include "Startup.h"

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

    DBEngine engine;
    Session session(std::cout, isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1);
    runStartupDemonstration(engine, session.out());
    LineReader reader;
    std::string line;
    int status = 0;
    while (reader.readLine("Enter DBMS Commands: ", line)) {
        const Outcome outcome = parse(line, engine, session);
        if (outcome.endsSession()) {
            status = outcome.status();
            break;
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
    return status;
}
