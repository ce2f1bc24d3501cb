#include "statements/QueryParser.h"

#include <string>
#include <utility>

#include "storage/Values.h"

namespace {

constexpr std::string_view missingOperand = "Syntax error! 1";
constexpr std::string_view unbalanced = "Syntax error! 2";
constexpr std::string_view badGroup = "Syntax error! 3";
constexpr std::string_view notEquals = "Syntax error! 4";
constexpr std::string_view strayToken = "Syntax error! 5";
constexpr std::string_view tooDeep = "FAILURE TO QUERY: parentheses nest more than 100 deep.";

constexpr std::string_view wantsOperand = "a table name or (";
constexpr std::string_view wantsNewName = "the new table's name";
constexpr std::string_view wantsColumn = "a column name";
constexpr std::string_view wantsNewColumn = "a new column name";
constexpr std::string_view wantsValue = "a value";
constexpr std::string_view wantsAnotherName = "a name, , or )";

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
    static const std::string inside = listedWords() + " or )";
    static const std::string top = listedWords() + ", INTO or ;";
    return inParentheses ? inside : top;
}

class Parser {
  public:
    Parser(const TokenList& list, size_t from, size_t to, QueryParse& into)
        : tokens(list), pos(from), end(to), out(into) {}

    void parse() {
        if (!expression()) {
            return;
        }
        if (atEnd()) {
            reached(QueryNext::afterTerm);
            return;
        }
        if (is(word::closeParen)) {
            fail(Failure::Kind::unbalanced, unbalanced, afterTermWords(false));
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
        out.query.hasInto = true;
        out.query.intoToken = lineIndex();
        out.query.into = tokens[pos++];
        if (!atEnd()) {
            fail(Failure::Kind::syntax, strayToken, word::end);
            return;
        }
        reached(QueryNext::end);
    }

  private:
    bool atEnd() const { return pos >= end; }
    bool is(std::string_view text) const { return !atEnd() && tokens.is(pos, text); }
    size_t lineIndex() const { return tokens.dropped() + pos; }

    // A token that cannot name a table: it has a meaning of its own here.
    bool isReserved(std::string_view token) const {
        return findQueryWord(token) != nullptr || token == word::into || token == word::openParen ||
               token == word::closeParen;
    }

    void reached(QueryNext next) {
        out.reachedEnd = true;
        out.next = next;
        out.inParentheses = depth > 0;
    }

    bool fail(Failure::Kind kind, std::string_view message, std::string_view expected) {
        Failure why(kind);
        why.message.reserve(message.size() + 1);
        why.message += message;
        why.message += '\n';
        why.token = lineIndex();
        why.expected = expected;
        out.failure = std::move(why);
        return false;
    }

    // The tokens ended where `next` was wanted.
    bool ranOut(QueryNext next, std::string_view message, std::string_view expected) {
        reached(next);
        out.ranOut = true;
        return fail(Failure::Kind::syntax, message, expected);
    }

    void addName(std::string_view name, size_t token) {
        out.query.names.push_back(name);
        out.query.nameTokens.push_back(token);
    }

    void emit(QueryOp op, size_t token, size_t names) {
        out.query.steps.push_back(QueryStep{op, token, out.query.names.size() - names, names});
    }

    // term { binary term }, each binary step after its right term.
    bool expression() {
        if (!term()) {
            return false;
        }
        while (!atEnd()) {
            const QueryWord* word = findQueryWord(tokens[pos]);
            if (word == nullptr || !word->binary()) {
                return true;  // what follows is the caller's
            }
            const size_t at = lineIndex();
            ++pos;
            if (!term()) {
                return false;
            }
            emit(word->op, at, 0);
        }
        reached(QueryNext::afterTerm);
        return true;
    }

    bool term() {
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
            addName(tokens[pos], lineIndex());
            emit(QueryOp::table, lineIndex(), 1);
            ++pos;
        }
        while (!atEnd()) {
            const QueryWord* word = findQueryWord(tokens[pos]);
            if (word == nullptr || word->binary()) {
                return true;
            }
            if (!group(*word)) {
                return false;
            }
        }
        return true;
    }

    bool parenthesized() {
        if (depth == maxQueryDepth) {
            return fail(Failure::Kind::tooDeep, tooDeep, {});
        }
        ++depth;
        ++pos;
        if (!expression()) {
            return false;
        }
        if (atEnd()) {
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

    // A suffix's word and its group, from the word at the front.
    bool group(const QueryWord& word) {
        const size_t at = lineIndex();
        ++pos;
        if (atEnd()) {
            out.groupWord = &word;
            return ranOut(QueryNext::group, badGroup, word::openParen);
        }
        if (!is(word::openParen)) {
            return fail(Failure::Kind::syntax, badGroup, word::openParen);
        }
        ++pos;
        out.groupWord = &word;
        const bool read = word.op == QueryOp::where ? condition() : nameList(word);
        if (!read) {
            return false;
        }
        out.groupWord = nullptr;
        emit(word.op, at, word.op == QueryOp::where ? 2 : out.groupAt);
        out.groupAt = 0;
        return true;
    }

    // WHERE's column, value and "=", then ")".
    bool condition() {
        constexpr std::string_view wanted[] = {wantsColumn, wantsValue, word::equals};
        std::string_view read[3];
        for (size_t i = 0; i < 3; ++i) {
            out.groupAt = i;
            if (atEnd()) {
                return ranOut(QueryNext::inGroup, badGroup, wanted[i]);
            }
            if (is(word::closeParen)) {
                return fail(Failure::Kind::syntax, badGroup, wanted[i]);
            }
            read[i] = tokens[pos++];
        }
        if (read[2] != word::equals) {
            --pos;
            return fail(Failure::Kind::notEquals, notEquals, word::equals);
        }
        out.groupAt = 3;
        if (atEnd()) {
            return ranOut(QueryNext::inGroup, badGroup, word::closeParen);
        }
        if (!is(word::closeParen)) {
            return fail(Failure::Kind::syntax, badGroup, word::closeParen);
        }
        ++pos;
        addName(read[0], lineIndex() - 4);
        addName(cellOfValue(read[1]), lineIndex() - 3);
        return true;
    }

    // Names up to ")", at least one, each but the first after an optional ",".
    bool nameList(const QueryWord& word) {
        const std::string_view wantsName =
            word.op == QueryOp::rename ? wantsNewColumn : wantsColumn;
        size_t count = 0;
        bool afterComma = false;
        for (;;) {
            out.groupAt = count;
            const std::string_view expected =
                count == 0 || afterComma ? wantsName : wantsAnotherName;
            if (atEnd()) {
                return ranOut(QueryNext::inGroup, badGroup, expected);
            }
            if (is(word::closeParen)) {
                if (count == 0 || afterComma) {
                    return fail(Failure::Kind::syntax, badGroup, wantsName);
                }
                ++pos;
                return true;
            }
            if (is(word::comma)) {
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

    const TokenList& tokens;
    size_t pos;
    size_t end;
    QueryParse& out;
    size_t depth = 0;
};

}  // namespace

QueryParse parseQuery(const TokenList& tokens, size_t first, size_t end) {
    QueryParse parsed;
    Parser(tokens, first, end, parsed).parse();
    return parsed;
}
