// The shell: builds the demonstration tables, prints their cross product,
// then reads one statement per line from standard input until it ends.
#include <csignal>
#include <iostream>
#include <string>

#include "DBEngine.h"
#include "LineReader.h"
#include "Parser.h"
#include "Startup.h"

int main() {
    // Output is buffered; std::cin is tied to std::cout, so everything written
    // so far is flushed before each read, and endProcess flushes before exit.
    std::ios::sync_with_stdio(false);
    // A save that outgrows the file size limit must fail, not kill the shell
    // and every table with it.
    std::signal(SIGXFSZ, SIG_IGN);

    DBEngine engine;
    runStartupDemonstration(engine);
    LineReader reader;
    std::string line;
    while (reader.readLine("Enter DBMS Commands: ", line)) {
        parse(line, engine);
    }
    std::cout.flush();
    return 0;
}
