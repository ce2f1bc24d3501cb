#include "Parser.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string_view>

namespace {

// Reads a handler's argument list from the front. Consumed tokens are only
// skipped over, never erased one by one, so a statement costs time linear in
// its length. Every access is checked against the end of the list.
class Cursor {
  public:
    explicit Cursor(TokenList& tokens) : tokens(tokens) {}

    bool atEnd() const { return pos >= tokens.size(); }
    size_t remaining() const { return tokens.size() - pos; }
    //! True when the token `ahead` places after the front exists and equals `text`.
    bool is(std::string_view text, size_t ahead = 0) const {
        return pos + ahead < tokens.size() && tokens[pos + ahead] == text;
    }
    //! The front token. Requires !atEnd().
    const std::string& front() const { return tokens[pos]; }
    //! Consumes the front token and gives it. Requires !atEnd().
    std::string take() { return std::move(tokens[pos++]); }
    //! Consumes n tokens. Requires remaining() >= n.
    void skip(size_t n = 1) { pos += n; }
    //! The tokens not consumed, in order.
    TokenList rest() {
        tokens.erase(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(pos));
        pos = 0;
        return std::move(tokens);
    }

  private:
    TokenList& tokens;
    size_t pos = 0;
};

// Prints a handler's message and gives back the tokens not consumed.
TokenList fail(Cursor& cursor, std::string_view message) {
    std::cout << message << '\n';
    return cursor.rest();
}

// Blank, or one of tab, line feed, vertical tab, form feed and carriage
// return, which are the consecutive codes 9 to 13. Computed without a
// branch, as the tokenizer tests every character of every line.
bool isWhiteSpace(char c) {
    return (c == ' ') | (static_cast<unsigned char>(c - '\t') <= '\r' - '\t');
}

// --- CREATE TABLE ------------------------------------------------------------

// Messages beyond "Syntax error! 1" (no TABLE) and "Syntax error! 2" (no "(").
constexpr std::string_view createIncomplete = "Syntax error! 3";  // list ends too early
constexpr std::string_view createBadType = "Syntax error! 4";     // no length can be read
constexpr std::string_view createBadComma = "Syntax error! 5";    // ", ," or ", )"

// Reads an optional sign and decimal digits from the front of `text`, up to
// the first other character. Gives nothing when there is no digit or the
// number does not fit a signed 32-bit integer.
std::optional<int32_t> readLength(std::string_view text) {
    bool negative = false;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t firstDigit = i;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t{INT32_MAX} + 1) {
            return std::nullopt;
        }
    }
    if (i == firstDigit) {
        return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > INT32_MAX || value < INT32_MIN) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

// Fills in the type text and length of a definition from its type token:
// exactly "INTEGER" has length 0; otherwise the text before the first "(" is
// the type and the number after it the length (VARCHAR(20), CHAR(8),
// VARCHAR(20 without its ")"). Gives false when no length can be read.
bool readType(const std::string& token, PAttribute& definition) {
    if (token == "INTEGER") {
        definition.setPAttributeType(token);
        return true;
    }
    const size_t paren = token.find('(');
    const size_t digits = paren == std::string::npos ? 0 : paren + 1;
    std::optional<int32_t> length = readLength(std::string_view(token).substr(digits));
    if (!length) {
        return false;
    }
    definition.setPAttributeType(paren == std::string::npos ? token : token.substr(0, paren));
    definition.setPAttributeSize(*length);
    return true;
}

// Skips one optional "," before a list item. Gives the message to stop with
// when the list then ends, or a second "," or the closing ")" follows.
std::optional<std::string_view> skipItemComma(Cursor& cursor) {
    if (!cursor.is(",")) {
        return std::nullopt;
    }
    cursor.skip();
    if (cursor.atEnd()) {
        return createIncomplete;
    }
    if (cursor.is(",") || cursor.is(")")) {
        return createBadComma;
    }
    return std::nullopt;
}

// --- INSERT INTO ---------------------------------------------------------------

constexpr std::string_view insertIncomplete = "Syntax error! 4";  // values run past the end

bool isStringValue(const std::string& token) {
    return !token.empty() && token.front() == '"';
}

// The cell of a string value: the text between the opening quote and the
// last quote of the token, or all after the opening quote when it is the only one.
std::string cellText(const std::string& token) {
    const size_t lastQuote = token.rfind('"');
    return lastQuote == 0 ? token.substr(1) : token.substr(1, lastQuote - 1);
}

// Prints what a value failure prints after its own message, then ends the
// program with status 1.
[[noreturn]] void failValues(const Relation& table) {
    std::cout << "The values should be: ";
    for (const Attribute& column : table.viewAttributes()) {
        std::cout << column.getTypeLabel() << '\n';
    }
    endProcess(1);
}

// --- UPDATE and DELETE -----------------------------------------------------------

constexpr std::string_view updateIncomplete = "Syntax error! 3";
constexpr std::string_view deleteIncomplete = "Syntax error! 1";

// Reads an optional condition "WHERE" "(" groups ")" into `comparison`; a
// group is left operand, right operand, operator, and the last group wins.
// The closing ")" is left unconsumed. Gives false when a group would run past
// the end of the list.
bool readCondition(Cursor& cursor, PComparison& comparison) {
    if (!(cursor.is("WHERE") && cursor.is("(", 1))) {
        return true;  // no condition
    }
    cursor.skip(2);
    while (!cursor.is(")")) {
        if (cursor.remaining() < 3) {
            return false;
        }
        POperand left;
        POperand right;
        POp op;
        left.setPOperand(cursor.take());
        right.setPOperand(cursor.take());
        op.setPOp(cursor.take());
        comparison.setPComparison(left.getPOperand(), op.getPOp(), right.getPOperand());
    }
    return true;
}

// --- SHOW, SAVE, OPEN and CLOSE ------------------------------------------------

// Warns with "Syntax error!" when the list holds more than `limit` tokens and
// gives the first token, whatever it is, as the statement's name. An empty
// list, which only a direct call can pass, has no name.
std::optional<std::string> nameArgument(const TokenList& args, size_t limit) {
    if (args.size() > limit || args.empty()) {
        std::cout << "Syntax error!\n";
    }
    if (args.empty()) {
        return std::nullopt;
    }
    return args.front();
}

// The canonical paths of the files being replayed, outermost first.
std::vector<std::string> activeReplays;

// Keeps a file on the replay stack while it is replayed, however the replay ends.
class ReplayGuard {
  public:
    explicit ReplayGuard(std::string path) { activeReplays.push_back(std::move(path)); }
    ~ReplayGuard() { activeReplays.pop_back(); }
    ReplayGuard(const ReplayGuard&) = delete;
    ReplayGuard& operator=(const ReplayGuard&) = delete;
};

// Hands every line of `file`, without its line feed, to parse, as getline
// would split them (a last line without a line feed counts, and a line feed
// at the very end adds no empty line). The file is read in large blocks and
// each line is cut out of the block directly: replaying a save file is the
// shell's longest job.
void replayLines(std::istream& file, DBEngine& engine) {
    std::vector<char> block(size_t{1} << 16);
    std::string pending;  // the start of a line that the last block cut off
    while (file.read(block.data(), static_cast<std::streamsize>(block.size())) ||
           file.gcount() > 0) {
        const char* next = block.data();
        const char* const end = next + file.gcount();
        while (next < end) {
            const char* lineEnd =
                static_cast<const char*>(std::memchr(next, '\n', static_cast<size_t>(end - next)));
            if (lineEnd == nullptr) {
                pending.append(next, end);
                break;
            }
            if (pending.empty()) {
                parse(std::string(next, lineEnd), engine);
            } else {
                pending.append(next, lineEnd);
                parse(std::move(pending), engine);
                pending.clear();
            }
            next = lineEnd + 1;
        }
    }
    if (!pending.empty()) {
        parse(std::move(pending), engine);
    }
}

bool hasNul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

using Handler = TokenList (*)(TokenList, DBEngine&);

struct Statement {
    std::string_view keyword;
    Handler handler;
    bool printsRest;  //!< the dispatcher prints the tokens the handler gives back
};

// In the order the dispatcher tests them.
constexpr Statement statements[] = {
    {"INSERT", insertCMD, true}, {"CREATE", createCMD, true}, {"DELETE", deleteCMD, true},
    {"UPDATE", updateCMD, true}, {"SHOW", showCMD, false},    {"EXIT", exitCMD, false},
    {"OPEN", openCMD, false},    {"SAVE", saveCMD, false},    {"CLOSE", closeCMD, false},
};

// The announcement the dispatcher writes before running statements[i]'s
// handler: an empty line, "Passing the following arguments to dbEngine: ",
// and "Command: " with the keyword. Built once, written in one piece.
const std::string& announcementOf(size_t i) {
    static const std::array<std::string, std::size(statements)> texts = [] {
        std::array<std::string, std::size(statements)> built;
        for (size_t k = 0; k < built.size(); ++k) {
            built[k] = "\nPassing the following arguments to dbEngine: \nCommand: ";
            built[k] += statements[k].keyword;
            built[k] += '\n';
        }
        return built;
    }();
    return texts[i];
}

}  // namespace

// --- The statement reader ----------------------------------------------------------

void parse(std::string line, DBEngine& engine) {
    TokenList tokens = tokenize(line);
    // Logged before dispatch, so a SAVE finds itself as the last entry.
    engine.storeCommands(std::move(line));
    par_line(std::move(tokens), engine);
}

TokenList splitTokens(const std::string& line) {
    const char* const text = line.data();
    const size_t n = line.size();
    // Room for the tokens of a usual statement from the start, so that the
    // list is rarely moved while it fills; a line of n characters holds at
    // most (n + 1) / 2 tokens.
    TokenList tokens;
    tokens.reserve(std::min<size_t>(16, (n + 1) / 2));
    size_t i = 0;
    while (i < n) {
        while (i < n && isWhiteSpace(text[i])) {
            ++i;
        }
        const size_t start = i;
        while (i < n && !isWhiteSpace(text[i])) {
            ++i;
        }
        if (i > start) {
            tokens.emplace_back(text + start, i - start);
        }
    }
    return tokens;
}

TokenList tokenize(const std::string& line) {
    TokenList tokens = splitTokens(line);
    // The echo is assembled first and written in one piece: one stream call
    // per line instead of two per token, on the path every replayed line takes.
    // It starts as blanks of its final length, so only the text is copied in.
    constexpr std::string_view prefix = "TokenList: ";
    size_t length = prefix.size() + 1;
    for (const std::string& token : tokens) {
        length += token.size() + 2;
    }
    std::string echo(length, ' ');
    char* out = std::copy(prefix.begin(), prefix.end(), echo.data());
    for (const std::string& token : tokens) {
        out = std::copy(token.begin(), token.end(), out) + 2;
    }
    *out = '\n';
    std::cout.write(echo.data(), static_cast<std::streamsize>(echo.size()));
    return tokens;
}

namespace {

// Writes `before` and then the list as displayTokenList shows it, in one
// piece as the echo is; the dispatcher heads the returned list this way.
void writeTokenList(std::string_view before, const TokenList& tokens) {
    constexpr std::string_view heading = "TokenList: \n";
    std::string text;
    size_t length = before.size() + heading.size();
    for (const std::string& token : tokens) {
        length += token.size() + 1;
    }
    text.reserve(length);
    text += before;
    text += heading;
    for (const std::string& token : tokens) {
        text += token;
        text += '\n';
    }
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

void displayTokenList(const TokenList& tokens) {
    writeTokenList("", tokens);
}

void par_line(TokenList tokens, DBEngine& engine) {
    if (tokens.empty()) {
        return;  // an empty or blank line: logged and echoed, nothing to run
    }
    if (tokens.back() != ";") {
        std::cout << "ERROR! missing semicolon \n";
        return;
    }
    for (size_t i = 0; i < std::size(statements); ++i) {
        const Statement& statement = statements[i];
        if (tokens.front() != statement.keyword) {
            continue;
        }
        const std::string& announcement = announcementOf(i);
        std::cout.write(announcement.data(), static_cast<std::streamsize>(announcement.size()));
        tokens.erase(tokens.begin());
        TokenList rest = statement.handler(std::move(tokens), engine);
        if (statement.printsRest) {
            writeTokenList("arguments: \n", rest);
        }
        return;
    }
    // Not a statement keyword: ignored without a message.
}

// --- Statement handlers ------------------------------------------------------------

TokenList createCMD(TokenList args, DBEngine& engine) {
    Cursor cursor(args);
    if (!cursor.is("TABLE")) {
        return fail(cursor, "Syntax error! 1");
    }
    cursor.skip();
    if (cursor.atEnd()) {
        return fail(cursor, createIncomplete);
    }
    PRelation relation;
    relation.setPRelation(cursor.take());
    if (cursor.atEnd()) {
        return fail(cursor, createIncomplete);  // CREATE TABLE ; : the ";" was read as the name
    }
    if (!cursor.is("(")) {
        return fail(cursor, "Syntax error! 2");
    }
    cursor.skip();

    // Definitions: an optional "," then a name and a type token, until ")".
    std::vector<PAttribute> definitions;
    while (!cursor.is(")")) {
        if (cursor.atEnd()) {
            return fail(cursor, createIncomplete);
        }
        if (std::optional<std::string_view> error = skipItemComma(cursor)) {
            return fail(cursor, *error);
        }
        PAttribute definition;
        definition.setPAttributeName(cursor.take());
        if (cursor.atEnd()) {
            return fail(cursor, createIncomplete);
        }
        if (!readType(cursor.front(), definition)) {
            return fail(cursor, createBadType);
        }
        cursor.skip();
        definitions.push_back(std::move(definition));
    }
    cursor.skip();  // the ")" closing the definitions

    // PRIMARY KEY ( names ): the names are separated by optional ","; the "("
    // is read like a name, and the closing ")" is left in the list.
    if (cursor.is("PRIMARY") && cursor.is("KEY", 1)) {
        cursor.skip(2);
        if (cursor.is("(")) {
            while (!cursor.is(")")) {
                if (cursor.atEnd()) {
                    return fail(cursor, createIncomplete);
                }
                if (std::optional<std::string_view> error = skipItemComma(cursor)) {
                    return fail(cursor, *error);
                }
                for (PAttribute& definition : definitions) {
                    if (definition.getPAttribute() == cursor.front()) {
                        definition.setPAttributeKey();
                    }
                }
                cursor.skip();
            }
        }
    }

    std::vector<Attribute> columns;
    columns.reserve(definitions.size());
    for (const PAttribute& definition : definitions) {
        columns.emplace_back(definition.getPAttribute(), definition.getPAttributeType(),
                             definition.getPAttributeKey(), definition.getPAttributeSize());
    }
    engine.createTable(relation.getName(), std::move(columns));
    return cursor.rest();
}

TokenList insertCMD(TokenList args, DBEngine& engine) {
    Cursor cursor(args);
    if (!cursor.is("INTO")) {
        return fail(cursor, "Syntax error! 1");
    }
    cursor.skip();
    if (cursor.atEnd()) {
        return fail(cursor, insertIncomplete);
    }
    // The lookup comes first: a missing table is reported even when the rest
    // is malformed, and then the statement stops.
    const Relation* table = engine.getTableFromName(cursor.front());
    if (table == nullptr) {
        return cursor.rest();
    }
    cursor.skip();
    if (!(cursor.is("VALUES") && cursor.is("FROM", 1))) {
        return fail(cursor, "Syntax error! 2");
    }
    cursor.skip(2);
    if (cursor.is("RELATION")) {
        cursor.skip();
        return fail(cursor, "Not yet implemented.");
    }
    if (!cursor.is("(")) {
        return fail(cursor, "Syntax error! 3\nSyntax error! 2");
    }
    cursor.skip();

    // One value per column, each optionally followed by ",". A value is a
    // string when it begins with a double quote, an integer otherwise.
    const std::vector<Attribute>& columns = table->viewAttributes();
    std::vector<std::string> cells;
    cells.reserve(columns.size());
    for (const Attribute& column : columns) {
        if (cursor.atEnd()) {
            return fail(cursor, insertIncomplete);
        }
        const bool isString = isStringValue(cursor.front());
        if (column.getType() == "INTEGER") {
            if (isString) {
                std::cout << "Incorrect type matching. Tried to insert string.\n";
                failValues(*table);
            }
            cells.push_back(cursor.take());
        } else {
            if (!isString) {
                std::cout << "Incorrect type matching. Tried to insert integer.\n";
                failValues(*table);
            }
            cells.push_back(cellText(cursor.front()));
            cursor.skip();
        }
        if (cursor.is(",")) {
            cursor.skip();
        }
    }
    if (cursor.atEnd()) {
        return fail(cursor, insertIncomplete);
    }
    if (!cursor.is(")")) {
        std::cout << "Too many values trying to be inserted. Only insert " << columns.size()
                  << " values.";
        failValues(*table);
    }
    engine.insertValues(table->getTableName(), std::move(cells));
    cursor.skip();
    return cursor.rest();
}

TokenList updateCMD(TokenList args, DBEngine& engine) {
    (void)engine;  // UPDATE is parsed only; no table changes
    Cursor cursor(args);
    if (cursor.atEnd()) {
        return fail(cursor, updateIncomplete);
    }
    PRelation relation(cursor.take());
    if (cursor.atEnd()) {
        return fail(cursor, updateIncomplete);
    }
    if (!cursor.is("SET")) {
        return fail(cursor, "Syntax error! 1");
    }
    cursor.skip();

    // Assignments "(" name "=" value, optional ",", ... ")". A name without
    // "=" is reported, and the token after it is read as the next name.
    std::vector<PAttribute> assignments;
    std::vector<std::string> values;
    if (cursor.is("(")) {
        cursor.skip();
        while (!cursor.is(")")) {
            if (cursor.atEnd()) {
                return fail(cursor, updateIncomplete);
            }
            PAttribute assignment;
            assignment.setPAttributeName(cursor.take());
            assignments.push_back(std::move(assignment));
            if (!cursor.is("=")) {
                if (cursor.atEnd()) {
                    return fail(cursor, updateIncomplete);
                }
                std::cout << "Syntax error! 2\n";
                continue;
            }
            cursor.skip();
            if (cursor.atEnd()) {
                return fail(cursor, updateIncomplete);
            }
            values.push_back(cursor.take());
            if (cursor.is(",")) {
                cursor.skip();
            }
        }
        cursor.skip();  // the ")" closing the assignments
    }

    PComparison condition;
    if (!readCondition(cursor, condition)) {
        return fail(cursor, updateIncomplete);
    }
    return cursor.rest();
}

TokenList deleteCMD(TokenList args, DBEngine& engine) {
    (void)engine;  // DELETE is parsed only; no table changes
    Cursor cursor(args);
    if (!cursor.is("FROM")) {
        return fail(cursor, "Syntax error!");
    }
    cursor.skip();
    if (cursor.atEnd()) {
        return fail(cursor, deleteIncomplete);
    }
    PRelation relation(cursor.take());
    if (cursor.atEnd()) {
        return fail(cursor, deleteIncomplete);  // DELETE FROM ; : the ";" was read as the name
    }
    PComparison condition;
    if (!readCondition(cursor, condition)) {
        return fail(cursor, deleteIncomplete);
    }
    return cursor.rest();
}

TokenList showCMD(TokenList args, DBEngine& engine) {
    std::optional<std::string> name = nameArgument(args, 3);
    if (name) {
        PRelation relation(std::move(*name));
        if (const Relation* table = engine.getTableFromName(relation.getName())) {
            table->display();
        }
    }
    return args;
}

TokenList saveCMD(TokenList args, DBEngine& engine) {
    if (std::optional<std::string> name = nameArgument(args, 2)) {
        engine.save(*name);
    }
    return args;
}

TokenList openCMD(TokenList args, DBEngine& engine) {
    std::optional<std::string> name = nameArgument(args, 2);
    if (!name) {
        return args;
    }
    const std::string fileName = *name + ".txt";
    std::error_code error;
    // A name holding a NUL byte would name another file than the one asked for.
    std::ifstream file;
    if (!hasNul(fileName) && !std::filesystem::is_directory(fileName, error)) {
        file.open(fileName);
    }
    if (!file.is_open()) {
        std::cout << "FAILURE TO OPEN: could not read " << fileName << ".\n";
        return args;
    }
    // A file is known by its canonical path however its name is spelled, so a
    // file that opens itself, directly or through others, is caught.
    std::string path = std::filesystem::weakly_canonical(fileName, error).string();
    if (error) {
        path = std::filesystem::absolute(fileName, error).lexically_normal().string();
    }
    if (std::find(activeReplays.begin(), activeReplays.end(), path) != activeReplays.end()) {
        std::cout << "FAILURE TO OPEN: " << fileName << " is already being replayed.\n";
        return args;
    }
    if (activeReplays.size() >= static_cast<size_t>(maxReplayDepth)) {
        std::cout << "FAILURE TO OPEN: " << fileName << " is nested too deeply.\n";
        return args;
    }
    ReplayGuard guard(std::move(path));
    replayLines(file, engine);
    return args;
}

TokenList closeCMD(TokenList args, DBEngine& engine) {
    if (std::optional<std::string> name = nameArgument(args, 3)) {
        engine.deleteRelation(*name);
    }
    return args;
}

TokenList exitCMD(TokenList args, DBEngine& engine) {
    (void)args;
    (void)engine;
    endProcess(0);
}

void endProcess(int status) {
    std::cout.flush();
#ifdef DBSHELL_END_THROWS
    throw ProcessEnd{status};
#else
    std::exit(status);
#endif
}
