#include "statements/Help.h"

#include <memory>

#include "statements/Grammar.h"

void writeHelp(const DBEngine& engine, std::ostream& out) {
    out << "Statements, one per line; every token, ; too, is separated by blanks:\n";
    for (const Statement& statement : statements()) {
        out << "  " << statement.usage << '\n';
    }
    out << "  " << keyword::help << " ;  (this list)\n";
    const auto& tables = engine.viewRelations();
    if (tables.empty()) {
        out << "Tables: none\n";
    } else {
        out << "Tables:";
        const char* separator = " ";
        for (const std::unique_ptr<Relation>& table : tables) {
            const int32_t columns = table->getSize();
            out << separator << table->getTableName() << " (" << columns
                << (columns == 1 ? " column)" : " columns)");
            separator = ", ";
        }
        out << '\n';
    }
    out << "Keys: Tab completes a word, Up and Down recall lines, Ctrl-C stops a statement\n"
           "  or drops the line being typed, Ctrl-D on an empty line leaves.\n"
           "More: man dbshell\n";
}
