#include "statements/Help.h"

#include <algorithm>
#include <memory>
#include <string>

#include "hints/HintText.h"
#include "language/Grammar.h"

namespace {

constexpr size_t width = 80;

// The tables with their column counts, wrapped within the width; a catalog
// of thousands of tables is listed by its first ones.
void writeTables(const DBEngine& engine, std::ostream& out) {
    const auto tables = engine.viewRelations();
    if (tables.empty()) {
        out << "Tables: none\n";
        return;
    }
    constexpr size_t listed = 20;
    constexpr std::string_view heading = "Tables:";
    out << heading;
    size_t used = heading.size();  // the columns of the row written so far
    // Writes an item after a blank, on a new row when it would not fit.
    const auto write = [&](const std::string& item) {
        if (used + 1 + item.size() > width && used > 2) {
            out << "\n ";
            used = 1;
        }
        out << ' ' << item;
        used += 1 + item.size();
    };
    size_t shown = 0;
    for (const auto& table : tables) {
        if (shown == listed) {
            break;
        }
        const int32_t columns = table->columnCount();
        std::string item = shortened(table->getTableName());
        item += " (";
        item += std::to_string(columns);
        item += columns == 1 ? " column)" : " columns)";
        item += ++shown < std::min(tables.size(), listed) ? "," : "";
        write(item);
    }
    if (tables.size() > listed) {
        write("and " + std::to_string(tables.size() - listed) + " more");
    }
    out << '\n';
}

// What a query is made of, from the table of its words: the suffixes
// wrapped within the width, two blanks apart.
void writeQueryForms(std::ostream& out) {
    std::string binary;
    for (const QueryWord& word : queryWords()) {
        if (word.binary()) {
            binary += binary.empty() ? "" : ", ";
            binary += word.text;
            if (!word.group.empty()) {
                binary += ' ';
                binary += word.group;
            }
        }
    }
    // The last comma of the binary words reads "or".
    const size_t last = binary.rfind(", ");
    if (last != std::string::npos) {
        binary.replace(last, 2, " or ");
    }
    out << "    query: a table, or ( query ), each with an optional AS alias, then any of\n";
    constexpr std::string_view indent = "      ";
    std::string row(indent);
    for (const QueryWord& word : queryWords()) {
        if (word.binary()) {
            continue;
        }
        std::string suffix(word.text);
        if (!word.group.empty()) {
            suffix += ' ';
            suffix += word.group;
        }
        if (row.size() > indent.size() && row.size() + 2 + suffix.size() > width) {
            out << row << '\n';
            row = indent;
        }
        row += row.size() > indent.size() ? "  " : "";
        row += suffix;
    }
    std::string functions;
    for (const GroupFunction& function : groupFunctions()) {
        functions += functions.empty() ? "" : ", ";
        functions += function.text;
    }
    out << row << '\n'
        << "    and joined to the next, left to right, by\n"
        << "      " << binary << "\n"
        << "    condition: a op b, or a b op, op one of = != <> < <= > >=; with AND, OR,\n"
        << "      NOT and ( ); a and b each a column (T.col: the one from table T), a\n"
        << "      \"quoted\" text or a number; numeric columns compare as numbers\n"
        << "    FUNC: " << functions << " (COUNT ( * ) counts the rows)\n";
}

// The names LET gave queries, when there are any, as the tables are listed.
void writeNamedQueries(const DBEngine& engine, std::ostream& out) {
    const std::vector<std::string> names = engine.namedQueryNames();
    if (names.empty()) {
        return;
    }
    constexpr std::string_view heading = "Named queries:";
    out << heading;
    size_t used = heading.size();  // the columns of the row written so far
    for (size_t i = 0; i < names.size(); ++i) {
        std::string item = shortened(names[i]);
        if (i + 1 < names.size()) {
            item += ',';
        }
        if (used + 1 + item.size() > width && used > 2) {
            out << "\n ";
            used = 1;
        }
        out << ' ' << item;
        used += 1 + item.size();
    }
    out << '\n';
}

}  // namespace

void writeHelp(const DBEngine& engine, std::string_view manual, std::ostream& out) {
    out << "Statements, one per line; every token, ; too, is separated by blanks, and the\n"
           "commas between a list's items may be left out: ( 1 \"Rex\" ), COLUMNS ( a b ):\n";
    for (const Statement& statement : statements()) {
        if (!statement.changesNothing) {
            out << "  " << statement.usage << '\n';
            if (statement.keyword == keyword::query) {
                writeQueryForms(out);
            }
        }
    }
    out << "  " << keyword::help << " ;  (this list)\n";
    out << "Read and checked, but changing no table:\n";
    for (const Statement& statement : statements()) {
        if (statement.changesNothing) {
            out << "  " << statement.usage << '\n';
        }
    }
    writeTables(engine, out);
    writeNamedQueries(engine, out);
    out << "Keys: Tab completes a word, Up and Down recall lines, Ctrl-C stops a statement\n"
           "  or drops the line being typed, Ctrl-D on an empty line leaves.\n"
           "More: "
        << manual << '\n';
}
