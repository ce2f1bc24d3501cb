/*
 * Reads a query by recursive descent and writes it as a program in which each operation follows
 * its operands. parse() calls expression(), which reads terms and the binary words between them;
 * term() reads a name or a parenthesized expression, then its suffixes through group(). A method
 * that returns false has stopped the reading, and its callers return at once without adding steps.
 * The flags in `out` and lastWasJoin and lastWasName record what could follow if the tokens end
 * there.
 */
#include "queries/QueryParser.h"

#include <string>
#include <utility>

#include "queries/QueryReader.h"

namespace queryreading {

namespace {

constexpr std::string_view wantsOperand = "a table name or (";
constexpr std::string_view wantsNewName = "the new table's name";
constexpr std::string_view wantsNewColumn = "a new column name";
constexpr std::string_view wantsAnotherName = "a name, , or )";
constexpr std::string_view wantsAlias = "a name for the term's table";

// The query words, listed as a person reads them: "UNION, MINUS, ..., WHERE".
std::string listedWords() {
    std::string text;
    for (const QueryWord& word : queryWords()) {
        text += text.empty() ? "" : ", ";
        text += word.text;
    }
    return text;
}

// What may follow a term: the query words, then ")" inside parentheses, or
// INTO and the end at the top.
std::string_view afterTermWords(bool inParentheses) {
    // Static because the function returns a view: the text must outlive the call. Each is built
    // once, on the first call.
    static const std::string inside = listedWords() + " or )";
    static const std::string top = listedWords() + ", INTO or ;";
    return inParentheses ? inside : top;
}

}  // namespace

void QueryReader::parse() {
    if (!expression()) {
        return;
    }
    if (atEnd()) {
        reached(QueryNext::afterTerm);
        return;
    }
    // parenthesized() takes the ")" of each "(" it opened, so one left over here closes nothing.
    if (is(word::closeParen)) {
        fail(Failure::Kind::unbalanced, unbalanced, afterTermWords(false));
        return;
    }
    if (is(word::ascending) || is(word::descending)) {
        fail(Failure::Kind::outsideOrder, strayToken, afterTermWords(false));
        return;
    }
    if (!is(word::into)) {
        fail(Failure::Kind::syntax, strayToken, afterTermWords(false));
        return;
    }
    ++pos;
    if (atEnd()) {
        ranOut(QueryNext::intoName, missingOperand, wantsNewName);
        return;
    }
    // Set only once a name is there, so a query ending at INTO keeps hasInto false.
    out.query.hasInto = true;
    out.query.intoToken = lineIndex();
    out.query.into = tokens[pos++];
    if (!atEnd()) {
        fail(Failure::Kind::syntax, strayToken, word::end);
        return;
    }
    reached(QueryNext::end);
}

bool QueryReader::expression() {
    // The left operand of each binary word here begins at this token, since words apply left to
    // right: in "A UNION B MINUS C", MINUS has all of "A UNION B" on its left.
    const size_t start = lineIndex();
    if (!term()) {
        return false;
    }
    while (!atEnd()) {
        const QueryWord* word = findQueryWord(tokens[pos]);
        if (word == nullptr || !word->binary()) {
            // Not an error at this level: parse() or parenthesized() decides whether the token may
            // stand here.
            return true;  // what follows is the caller's
        }
        const size_t at = lineIndex();
        ++pos;
        if (!term(at, start)) {
            return false;
        }
        if (word->op != QueryOp::join) {
            // Emitted after both terms, so "A UNION B MINUS C" becomes A, B, UNION, C, MINUS and
            // runs on a stack.
            emit(word->op, at, 0);
            continue;
        }
        if (!joined(*word, at)) {
            return false;
        }
    }
    reached(QueryNext::afterTerm);
    out.afterJoin = lastWasJoin;
    out.afterName = lastWasName;
    return true;
}

bool QueryReader::joined(const QueryWord& join, size_t at) {
    if (!is(word::on)) {
        // ON may still follow if the tokens end here. term() has already read the right operand's
        // suffixes, so the call below finds none to clear this flag.
        lastWasJoin = true;
        emit(QueryOp::join, at, 0);
        return suffixes();
    }
    lastWasJoin = false;
    ++pos;
    // Set before the "(" is checked, so that a query ending right after ON still tells whose group
    // is awaited. conditionStep() clears it once the group is whole.
    out.groupWord = &join;
    if (atEnd()) {
        return ranOut(QueryNext::group, badGroup, word::openParen);
    }
    if (!is(word::openParen)) {
        return fail(Failure::Kind::syntax, badGroup, word::openParen);
    }
    ++pos;
    // Suffixes after the ON group follow the join's step and so apply to its result, not to the
    // right operand; hence no binary word is passed.
    return conditionStep(QueryOp::join, at) && suffixes();
}

bool QueryReader::conditionStep(QueryOp op, size_t at) {
    size_t condition = QueryStep::noCondition;
    // Taken before the group is read, because its nodes are appended. With 3 nodes present, "a = b
    // AND c = d" adds 3 and 4 for the comparisons and 5 for AND: conditionFirst is 3 and condition
    // 5.
    const size_t first = out.query.conditions.size();
    if (!conditionGroup(condition)) {
        return false;
    }
    out.groupWord = nullptr;
    emit(op, at, 0);
    // The step just emitted; nothing may be emitted between these lines.
    out.query.steps.back().condition = condition;
    out.query.steps.back().conditionFirst = first;
    return true;
}

bool QueryReader::term(size_t binaryAt, size_t leftFrom) {
    if (atEnd()) {
        return ranOut(QueryNext::operand, missingOperand, wantsOperand);
    }
    if (is(word::openParen)) {
        if (!parenthesized()) {
            return false;
        }
    } else if (isReserved(tokens[pos])) {
        return fail(Failure::Kind::syntax, missingOperand, wantsOperand);
    } else {
        // The name goes in before the step, which is told how many names are its own.
        addName(tokens[pos], lineIndex());
        emit(QueryOp::table, lineIndex(), 1);
        ++pos;
    }
    // Set after the operand, because reading a parenthesized expression leaves the values of its
    // own last term.
    lastWasJoin = false;
    lastWasName = true;
    if (is(word::as)) {
        const size_t at = lineIndex();
        ++pos;
        if (atEnd()) {
            return ranOut(QueryNext::operand, missingOperand, wantsAlias);
        }
        if (isReserved(tokens[pos])) {
            return fail(Failure::Kind::syntax, missingOperand, wantsAlias);
        }
        addName(tokens[pos], lineIndex());
        emit(QueryOp::alias, at, 1);
        ++pos;
        // A term takes one alias, so AS may not stand next.
        lastWasName = false;
    }
    return suffixes(binaryAt, leftFrom);
}

bool QueryReader::suffixes(size_t binaryAt, size_t leftFrom) {
    while (!atEnd()) {
        const QueryWord* word = findQueryWord(tokens[pos]);
        if (word == nullptr || word->binary()) {
            return true;
        }
        lastWasJoin = false;
        lastWasName = false;
        if (!group(*word)) {
            return false;
        }
        // On success group() has emitted exactly one step, the last. If QUERY is token 0, "A UNION
        // B DISTINCT" gives DISTINCT binaryToken 2 and leftFrom 1.
        out.query.steps.back().binaryToken = binaryAt;
        out.query.steps.back().leftFrom = leftFrom;
    }
    return true;
}

bool QueryReader::parenthesized() {
    // Tested before counting, so 100 levels pass and the next "(" fails. `depth` goes down only
    // when a ")" is read, as a failure ends the whole reading.
    if (depth == maxQueryDepth) {
        return fail(Failure::Kind::tooDeep, tooDeep, {});
    }
    ++depth;
    ++pos;
    if (!expression()) {
        return false;
    }
    if (atEnd()) {
        // expression() accepts the end of the tokens, but inside parentheses the ")" is still
        // owed.
        return ranOut(QueryNext::afterTerm, unbalanced, word::closeParen);
    }
    if (!is(word::closeParen)) {
        // INTO or the like inside parentheses: the ")" is missing.
        return fail(Failure::Kind::syntax, is(word::into) ? unbalanced : strayToken,
                    is(word::into) ? word::closeParen : afterTermWords(true));
    }
    ++pos;
    --depth;
    return true;
}

bool QueryReader::group(const QueryWord& word) {
    const size_t at = lineIndex();
    ++pos;
    if (!word.takesGroup()) {
        emit(word.op, at, 0);
        return true;
    }
    if (atEnd()) {
        out.groupWord = &word;
        return ranOut(QueryNext::group, badGroup, word::openParen);
    }
    if (!is(word::openParen)) {
        return fail(Failure::Kind::syntax, badGroup, word::openParen);
    }
    ++pos;
    // Stays set when the group fails or runs out, and is cleared once it is whole.
    out.groupWord = &word;
    if (word.shapesRows()) {
        return shapingGroup(word, at);
    }
    if (word.op == QueryOp::where) {
        return conditionStep(QueryOp::where, at);
    }
    // The words left by now take a plain list of names.
    if (!nameList(word)) {
        return false;
    }
    out.groupWord = nullptr;
    // groupAt holds the number of names nameList() read, so it must be reset only after this.
    emit(word.op, at, out.groupAt);
    out.groupAt = 0;
    return true;
}

bool QueryReader::shapingGroup(const QueryWord& word, size_t at) {
    // Moves `pos` and appends to the query's names directly, so after a failure `pos` is already
    // at the offending token.
    const GroupRead read =
        readShapingGroup(word.op, tokens, pos, end, out.query.names, out.query.nameTokens);
    if (!read.whole) {
        out.groupPlace = read.place;
        if (read.ranOut) {
            return ranOut(QueryNext::inGroup, badGroup, read.expected);
        }
        return fail(read.kind, badGroup, read.expected);
    }
    out.groupWord = nullptr;
    emit(word.op, at, read.names);
    return true;
}

bool QueryReader::nameList(const QueryWord& word) {
    const std::string_view wantsName =
        word.op == QueryOp::rename ? wantsNewColumn : wantsColumnName;
    size_t count = 0;
    bool afterComma = false;
    for (;;) {
        // Counts names, not commas: "( a , b" ends with 2.
        out.groupAt = count;
        const std::string_view expected = count == 0 || afterComma ? wantsName : wantsAnotherName;
        if (atEnd()) {
            return ranOut(QueryNext::inGroup, badGroup, expected);
        }
        if (is(word::closeParen)) {
            // Refuses both an empty group and a comma before the ")", as in "( a , )".
            if (count == 0 || afterComma) {
                return fail(Failure::Kind::syntax, badGroup, wantsName);
            }
            ++pos;
            return true;
        }
        if (is(word::comma)) {
            // Refuses a leading comma and two in a row.
            if (count == 0 || afterComma) {
                return fail(Failure::Kind::syntax, badGroup, wantsName);
            }
            afterComma = true;
            ++pos;
            continue;
        }
        afterComma = false;
        addName(tokens[pos], lineIndex());
        ++pos;
        ++count;
        out.groupAt = count;
    }
}

}  // namespace queryreading

QueryParse parseQuery(const TokenList& tokens, size_t first, size_t end) {
    QueryParse parsed;
    // A new reader for each call, so nothing carries over from one query to the next.
    queryreading::QueryReader(tokens, first, end, parsed).parse();
    return parsed;
}
