/*
 * Builds tables column by column from literal layouts, hands them to the engine, then fetches them
 * back by name to multiply and display them.
 */
#include "shell/Startup.h"

#include <string>
#include <utility>
#include <vector>

#include "display/TableDisplay.h"
#include "storage/Attribute.h"

namespace {

// Cells run down a column, so a row is read across the lists at one index: Food's first is
// Pancakes, Turkey Sandwich, Steak. One table's lists are equally long.
struct StartupColumn {
    const char* name;
    bool key;
    std::vector<std::string> cells;
};

void addStartupTable(DBEngine& engine, const char* tableName,
                     const std::vector<StartupColumn>& layout) {
    std::vector<Attribute> columns;
    for (const StartupColumn& column : layout) {
        // The whole "VARCHAR(20)" is the type text, so it shows as it stands.
        Attribute attribute(column.name, "VARCHAR(20)", column.key);
        for (const std::string& cell : column.cells) {
            attribute.addCell(cell);
        }
        columns.push_back(std::move(attribute));
    }
    engine.createTable(tableName, std::move(columns));
}

}  // namespace

void addStartupTables(DBEngine& engine) {
    addStartupTable(engine, "Food",
                    {{"Breakfast", true, {"Pancakes", "Waffles", "Biscuits"}},
                     {"Lunch", false, {"Turkey Sandwich", "Caesar Salad", "Pizza"}},
                     {"Dinner", false, {"Steak", "Shrimp", "Ribs"}}});
    addStartupTable(engine, "MoarFood",
                    {{"Dessert", true, {"Ice Cream Sundae", "Chocolate Bar"}},
                     {"Midnight Snack", false, {"Hummus and Carrots", "Potato Chips"}}});
}

void runStartupDemonstration(DBEngine& engine, OutputSink& out) {
    addStartupTables(engine);
    // Both lookups are dereferenced directly, so the tables must already be added under these
    // exact names.
    const Relation moarFood = *engine.findTable("MoarFood");
    const Relation food = *engine.findTable("Food");
    // Food's 3 rows times MoarFood's 2 give 6 rows.
    displayTable(engine.crossProduct(food, moarFood), out);
}
