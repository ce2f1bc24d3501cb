// The shell: builds the demonstration tables, prints their cross product,
// then reads one statement per line from standard input until it ends.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "Attribute.h"
#include "DBEngine.h"
#include "LineReader.h"
#include "Parser.h"

namespace {

struct DemoColumn {
    const char* name;
    bool key;
    std::vector<std::string> cells;
};

// Builds a table directly on the engine, bypassing the statement reader, so
// that nothing is echoed or logged.
void addDemoTable(DBEngine& engine, const char* tableName, const std::vector<DemoColumn>& spec) {
    std::vector<Attribute> columns;
    for (const DemoColumn& column : spec) {
        Attribute attribute(column.name, "VARCHAR(20)", column.key);
        for (const std::string& cell : column.cells) {
            attribute.addCell(cell);
        }
        columns.push_back(std::move(attribute));
    }
    engine.createTable(tableName, std::move(columns));
}

// The tables Food and MoarFood, and their cross product on standard output.
void runStartupDemonstration(DBEngine& engine) {
    addDemoTable(engine, "Food",
                 {{"Breakfast", true, {"Pancakes", "Waffles", "Biscuits"}},
                  {"Lunch", false, {"Turkey Sandwich", "Caesar Salad", "Pizza"}},
                  {"Dinner", false, {"Steak", "Shrimp", "Ribs"}}});
    addDemoTable(engine, "MoarFood",
                 {{"Dessert", true, {"Ice Cream Sundae", "Chocolate Bar"}},
                  {"Midnight Snack", false, {"Hummus and Carrots", "Potato Chips"}}});
    Relation moarFood = *engine.getTableFromName("MoarFood");
    Relation food = *engine.getTableFromName("Food");
    engine.crossProduct(food, moarFood).display();
}

}  // namespace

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
