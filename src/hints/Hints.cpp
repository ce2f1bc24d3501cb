/*
 * Turns a failure, or a note on a statement that ran, into one line of advice. hintFor is the way
 * in: it first asks lineToMend for a corrected copy of the whole line, and when there is one that
 * answer wins over the others. Otherwise the failure's kind picks a local helper or one from the
 * neighbouring hint sources. The helpers work from the facts the failure carries and from token
 * positions counted from the start of the typed line, dropped tokens included. The engine is
 * consulted for one case alone, a table that was not found.
 */
#include "hints/Hints.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "hints/HintText.h"
#include "hints/LineHints.h"
#include "hints/LineMend.h"
#include "hints/QueryHints.h"
#include "hints/ShapingHints.h"
#include "hints/ValueHints.h"
#include "language/Grammar.h"

namespace {

// Builds "<tokens so far> wants <expected> next, <what was found>". badTypeHint falls back on it,
// and surplusHint adds its own ending to it.
std::string syntaxHint(const Failure& failure, const TokenList& line) {
    return before(line, failure.token) + " wants " + std::string(failure.expected) + " next, " +
           found(line, failure.token);
}

// The token at failure.token, the ";" that ends the line or the word that
// follows a name, stands where the name belongs. A statement that was
// refused for it (its message is empty) touched no file.
std::string nameMissingHint(const Failure& failure, const TokenList& line) {
    // Used twice below: to say what lacks a name, and to start the example, so the example repeats
    // the person's own words with "pets ;" after them.
    const std::string statement = before(line, failure.token);
    std::string_view after;
    tokenAt(line, failure.token, after);
    std::string text = "the name is missing: " + statement + " wants " +
                       std::string(failure.expected) + " before " + std::string(after);
    if (failure.message.empty()) {
        text += ", as in " + statement + " pets ; for the file pets.txt; no file was touched";
    }
    return text;
}

// The type was refused already, so if it equals the integer word once upper-cased, only its case
// was wrong: "integer" gets the advice about case. Another refused token gets the plain account of
// what was expected.
std::string badTypeHint(const Failure& failure, const TokenList& line) {
    std::string_view type;
    if (tokenAt(line, failure.token, type) && upper(type) == integerTypeText) {
        return quoted(type) +
               " is no type: INTEGER is upper case only (other type words, as varchar(20), are "
               "kept as written)";
    }
    return syntaxHint(failure, line);
}

std::string surplusHint(const Failure& failure, const TokenList& line) {
    // An empty file name means that nothing was written, which also sets the tense: the rest "is
    // ignored" when the statement stopped, "was ignored" when it went ahead and wrote its file.
    const std::string& written = failure.file().file;
    if (written.empty()) {
        return syntaxHint(failure, line) + "; the rest is ignored";
    }
    return syntaxHint(failure, line) + "; the rest was ignored, and " + written + " was written";
}

// Goes from the most specific answer to the least: no name given, no tables at all, one table with
// a similar name, and last a list of the tables there are.
std::string missingTableHint(const Failure& failure, const TokenList& line,
                             const DBEngine& engine) {
    std::string_view name;
    tokenAt(line, failure.token, name);
    // The position counts from the start of the typed line, so dropped tokens must be added to
    // those left before comparing: with 2 dropped and 3 left there are 5, and only position 4 is
    // the last. The end token standing there means the name was left out, not that a table of that
    // name is missing.
    if (name == word::end && failure.token + 1 == line.dropped() + line.size()) {
        return "the name is missing: " + before(line, failure.token) +
               " wants a table name before ;";
    }
    const auto tables = engine.viewRelations();
    // Has to come before the search and the list: with no tables, the list below would end at "the
    // tables are ".
    if (tables.empty()) {
        return "there are no tables; CREATE TABLE makes one";
    }
    // The nearest name, when one is close (see nameDistance).
    const Relation* nearest = nullptr;
    // Starting at farName makes it the cut-off: a table counts only when its distance is strictly
    // smaller. On a tie the table met first stays.
    size_t best = farName;
    for (const std::unique_ptr<Relation>& table : tables) {
        const size_t distance = nameDistance(name, table->getTableName());
        if (distance < best) {
            best = distance;
            nearest = table.get();
        }
    }
    if (nearest != nullptr) {
        return "no table is named " + quoted(name) + ": did you mean " + nearest->getTableName() +
               "?";
    }
    // Keeps the hint to one readable line: with 11 tables, eight are named and the text ends in
    // "and 3 more".
    constexpr size_t listed = 8;
    std::string text = "the tables are ";
    size_t shown = 0;
    for (const std::unique_ptr<Relation>& table : tables) {
        if (shown == listed) {
            break;
        }
        // The counter is compared before it is raised, so the first name gets no separator, each
        // later one gets a comma, and shown still counts them all for the limit above.
        text += shown++ == 0 ? "" : ", ";
        text += table->getTableName();
    }
    if (tables.size() > listed) {
        text += " and " + std::to_string(tables.size() - listed) + " more";
    }
    return text;
}

// The system's reason; a name given with .txt, which the statement adds
// itself, gets NAME.txt.txt, and is told so.
std::string fileHint(const Failure& failure, const TokenList& line) {
    const Failure::FileFacts& facts = failure.file();
    // The kind is looked at first because a file that is not regular has wording of its own here;
    // for other kinds the text is the system's message for the stored error number.
    std::string text = facts.file + ": " +
                       (facts.status.kind() == FileStatus::Kind::notRegularFile
                            ? std::string("not a regular file (a FIFO, device or socket)")
                            : std::string(std::strerror(facts.status.error())));
    constexpr std::string_view twice = ".txt.txt";
    const std::string_view file = facts.file;
    // The strict size test leaves at least one character of a name before the doubled ending. For
    // pets.txt.txt, 12 characters less 8 leaves "pets", put after the line's first word as a
    // statement to type. Another error than a file not found gets no such advice, as the name was
    // then not the trouble.
    if (facts.status.error() == ENOENT && file.size() > twice.size() && file.ends_with(twice)) {
        text += "; the name is given without .txt, as in " + before(line, 1) + " " +
                std::string(file.substr(0, file.size() - twice.size())) + " ;";
    }
    return text;
}

// A note after CREATE TABLE, UPDATE or DELETE, about the token at failure.token.
std::string noteHint(const Failure& failure, const TokenList& line) {
    std::string_view token;
    tokenAt(line, failure.token, token);
    const std::string shown = shortened(token);
    switch (failure.kind) {
        case Failure::Kind::sharedName:
            return "a table named " + shown + " exists already: the two now share every INSERT " +
                   "INTO " + shown + "; CLOSE " + shown + " ; removes both";
        case Failure::Kind::noColumns:
            return shown + " has no columns, so it holds no rows: columns go between ( and " +
                   "), as in ( id INTEGER , name VARCHAR(20) )";
        case Failure::Kind::lowerCaseKey:
            return quoted(token) + " was not read: a key clause is PRIMARY KEY ( column ), in " +
                   "upper case, so no column is a key";
        // Reached from hintFor for changesNothing, the one kind of the four sent here without a
        // case of its own. Another kind routed here without a case would get this text too.
        default:
            return std::string(keyword::update) + " and " + std::string(keyword::remove) +
                   " are read and checked, but change no table";
    }
}

}  // namespace

// With mendLine false the mended line is not tried, and the failure's kind alone chooses the hint.
// A caller that must not offer a rewritten line relies on this.
std::string hintFor(const Failure& failure, const TokenList& line, const DBEngine& engine,
                    bool mendLine) {
    // A line whose tokens ran together, or without its ";", is shown mended whole.
    if (const std::optional<MendedLine> mended =
            mendLine ? lineToMend(failure, line) : std::nullopt) {
        return mendedLineHint(*mended);
    }
    // There is no default, so a compiler that checks enum switches can point out a kind not
    // listed. A kind left out falls through to the empty hint at the end.
    switch (failure.kind) {
        case Failure::Kind::syntax:
            return syntaxHint(failure, line);
        case Failure::Kind::badType:
            return badTypeHint(failure, line);
        case Failure::Kind::surplus:
            return surplusHint(failure, line);
        case Failure::Kind::nameMissing:
            return nameMissingHint(failure, line);
        case Failure::Kind::stringValue:
        case Failure::Kind::integerValue:
        case Failure::Kind::tooManyValues:
        case Failure::Kind::valueCount:
            return valueHint(failure, line);
        case Failure::Kind::relationValues:
            return relationValuesHint(failure);
        case Failure::Kind::missingSemicolon:
            // Reached when lineToMend gave nothing, as for SQL, a word that leaves a shell, a
            // statement split over lines or a first word close to no keyword, or when mending is
            // off.
            return missingSemicolonHint(line);
        case Failure::Kind::unknownStatement:
            return unknownStatementHint(line);
        case Failure::Kind::secondStatement:
            return secondStatementHint(line, failure.token);
        case Failure::Kind::missingTable:
            return missingTableHint(failure, line, engine);
        case Failure::Kind::fileError:
            return fileHint(failure, line);
        case Failure::Kind::outOfMemory:
            return "the tables are as they were; CLOSE frees a table's memory";
        case Failure::Kind::replayRefused:
        case Failure::Kind::ownOutput:
            return std::string(failure.file().hint);  // the message names the file and the limit
        case Failure::Kind::exitInReplay:
            return "EXIT in a replayed file ends the replays, not the shell; EXIT ; typed at the "
                   "prompt leaves";
        case Failure::Kind::sharedName:
        case Failure::Kind::noColumns:
        case Failure::Kind::lowerCaseKey:
        case Failure::Kind::changesNothing:
            return noteHint(failure, line);
        case Failure::Kind::plain:
            return {};
        case Failure::Kind::unbalanced:
        case Failure::Kind::notEquals:
        case Failure::Kind::noSuchColumn:
        case Failure::Kind::notCompatible:
        case Failure::Kind::nameCount:
        case Failure::Kind::tableExists:
        case Failure::Kind::notRebuildable:
        case Failure::Kind::tooDeep:
        case Failure::Kind::ambiguousColumn:
        case Failure::Kind::intoInReplay:
        case Failure::Kind::quotedNumber:
        case Failure::Kind::boundToRight:
        case Failure::Kind::joinedOn:
            return queryHint(failure, line);
        case Failure::Kind::noSuchFunction:
        case Failure::Kind::allNotCounted:
        case Failure::Kind::outsideOrder:
        case Failure::Kind::notAddable:
        case Failure::Kind::notInteger:
        case Failure::Kind::sumOverflow:
        case Failure::Kind::sameName:
        case Failure::Kind::nameOfTable:
        case Failure::Kind::namesTooDeep:
        case Failure::Kind::namedQueryDropped:
            return shapingHint(failure, line);
    }
    return {};
}
