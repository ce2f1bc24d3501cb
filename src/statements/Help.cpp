#include "statements/Help.h"

#include <memory>
#include <string>

#include "statements/Grammar.h"

namespace {

// What a query is made of, from the table of its words.
void writeQueryForms(std::ostream& out) {
    std::string suffixes;
    std::string binary;
    for (const QueryWord& word : queryWords()) {
        if (word.binary()) {
            binary += binary.empty() ? "" : ", ";
            binary += word.text;
        } else {
            suffixes += "  ";
            suffixes += word.text;
            suffixes += ' ';
            suffixes += word.group;
        }
    }
    // The last comma of the binary words reads "or".
    const size_t last = binary.rfind(", ");
    if (last != std::string::npos) {
        binary.replace(last, 2, " or ");
    }
    out << "    query: a table, or ( query ), each followed by any of\n"
        << "    " << suffixes << "\n"
        << "    and joined to the next by " << binary << ", read left to right\n";
}

}  // namespace

void writeHelp(const DBEngine& engine, std::ostream& out) {
    out << "Statements, one per line; every token, ; too, is separated by blanks:\n";
    for (const Statement& statement : statements()) {
        out << "  " << statement.usage << '\n';
        if (statement.keyword == keyword::query) {
            writeQueryForms(out);
        }
    }
    out << "  " << keyword::help << " ;  (this list)\n";
    const auto tables = engine.viewRelations();
    if (tables.empty()) {
        out << "Tables: none\n";
    } else {
        // A catalog of thousands of tables is listed by its first ones.
        constexpr size_t listed = 20;
        out << "Tables:";
        const char* separator = " ";
        size_t shown = 0;
        for (const auto& table : tables) {
            if (shown++ == listed) {
                break;
            }
            const int32_t columns = table->getSize();
            out << separator << table->getTableName() << " (" << columns
                << (columns == 1 ? " column)" : " columns)");
            separator = ", ";
        }
        if (tables.size() > listed) {
            out << " and " << tables.size() - listed << " more";
        }
        out << '\n';
    }
    out << "Keys: Tab completes a word, Up and Down recall lines, Ctrl-C stops a statement\n"
           "  or drops the line being typed, Ctrl-D on an empty line leaves.\n"
           "More: man dbshell\n";
}
