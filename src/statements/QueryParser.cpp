/*
 * Reads a query's tokens by recursive descent and writes a flat program in which each operator's
 * step follows the steps of its operands, so a stack machine can run it from front to back. Terms,
 * their suffixes and binary words become steps; conditions become nodes in one vector, and names
 * go into another, both referred to by index. The reading methods share one position, one
 * parenthesis depth and one result. Each returns false once a failure is recorded, and its callers
 * pass that up at once, so the first failure is the one reported. The result also tells what could
 * come next where the tokens ended.
 */
#include "statements/QueryParser.h"

#include <string>
#include <utility>

namespace {

// The messages carry no line end, because fail() adds it.
constexpr std::string_view missingOperand = "Syntax error! 1";
constexpr std::string_view unbalanced = "Syntax error! 2";
constexpr std::string_view badGroup = "Syntax error! 3";
constexpr std::string_view notEquals = "Syntax error! 4";
constexpr std::string_view strayToken = "Syntax error! 5";
// The limit is typed out in this text, while the checks and queryHint's wording use maxQueryDepth,
// so the two must be changed together.
constexpr std::string_view tooDeep = "FAILURE TO QUERY: parentheses nest more than 100 deep.";

// These say what was wanted at the failing token. They go into the failure beside the message, and
// queryHint tests them for being empty, so a failure with nothing to suggest passes {}.
constexpr std::string_view wantsOperand = "a table name or (";
constexpr std::string_view wantsNewName = "the new table's name";
constexpr std::string_view wantsColumn = "a column name";
constexpr std::string_view wantsNewColumn = "a new column name";
constexpr std::string_view wantsAnotherName = "a name, , or )";
constexpr std::string_view wantsAlias = "a name for the term's table";
constexpr std::string_view wantsConditionOperand = "a column, a quoted value, a number, NOT or (";
constexpr std::string_view wantsSecondOperand = "a column, a quoted value or a number";
constexpr std::string_view wantsOperatorOrOperand = "an operator (= != <> < <= > >=) or an operand";
constexpr std::string_view wantsOperator = "an operator: = != <> < <= > >=";
constexpr std::string_view wantsConnective = "AND, OR or )";

// The comparison operators, as typed.
constexpr struct {
    std::string_view text;
    CompareOp op;
} operators[] = {
    {"=", CompareOp::equal},           {"!=", CompareOp::notEqual},
    {"<>", CompareOp::notEqual},       {"<", CompareOp::less},
    {"<=", CompareOp::lessOrEqual},    {">", CompareOp::greater},
    {">=", CompareOp::greaterOrEqual},
};

// Compares whole tokens, so "<=" is never taken for "<" and an operator glued to its operand is
// not found. The pointer refers to the static table and stays valid; null means the token is no
// operator.
const CompareOp* findOperator(std::string_view token) {
    for (const auto& each : operators) {
        if (each.text == token) {
            return &each.op;
        }
    }
    return nullptr;
}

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
    // Static, so that the texts are built once and the returned views stay valid after the call.
    static const std::string inside = listedWords() + " or )";
    static const std::string top = listedWords() + ", INTO or ;";
    return inParentheses ? inside : top;
}

// One parser serves one parse: pos only moves forward, and neither pos nor depth is restored after
// a failure. That is why fail() can take the failing token from pos, and reached() the open
// parentheses from depth.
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
        // parenthesized() takes the ) that belongs to each (, so one that is still in front here
        // closes nothing.
        if (is(word::closeParen)) {
            fail(Failure::Kind::unbalanced, unbalanced, afterTermWords(false));
            return;
        }
        // ORDER's own group takes these words, so meeting one here means it stands outside the
        // group; the separate kind lets that be told apart from any other stray token.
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
    // Positions in the result count from the start of the whole line, dropped tokens included,
    // while pos counts only the tokens still held. With 3 dropped and pos 2, the index is 5.
    size_t lineIndex() const { return tokens.dropped() + pos; }

    // A token that cannot name a table: it has a meaning of its own here.
    bool isReserved(std::string_view token) const {
        return findQueryWord(token) != nullptr || token == word::into || token == word::openParen ||
               token == word::closeParen || token == word::as || token == word::on;
    }

    // A token that cannot be a condition's operand.
    static bool isConditionWord(std::string_view token) {
        // Query words such as UNION are not refused here, so a condition can compare a column that
        // bears such a name.
        return token == word::openParen || token == word::closeParen ||
               token == word::conditionAnd || token == word::conditionOr ||
               token == word::conditionNot || findOperator(token) != nullptr;
    }

    // Notes that the tokens ended here and what could follow. Only parentheses around terms and
    // inside conditions count in depth; the ( that opens a suffix's group does not.
    void reached(QueryNext next) {
        out.reachedEnd = true;
        out.next = next;
        out.inParentheses = depth > 0;
    }

    // The tokens ended inside a condition, where `next` was wanted.
    bool ranOutInCondition(ConditionNext next, std::string_view expected) {
        out.conditionNext = next;
        return ranOut(QueryNext::inCondition, badGroup, expected);
    }

    // Returns false in every case, so a caller can fail and leave in one statement. The token
    // blamed is the one at pos, so pos must not have moved past it; when the tokens ran out, that
    // index is one past the last.
    bool fail(Failure::Kind kind, std::string_view message, std::string_view expected) {
        Failure why;
        why.kind = kind;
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
        // Being out of tokens is both a failure and a place to continue from, so the result gets
        // both: the next word wanted and a syntax failure.
        reached(next);
        out.ranOut = true;
        return fail(Failure::Kind::syntax, message, expected);
    }

    // The two vectors run in parallel: nameTokens[i] is the line index of names[i], so they must
    // grow together. Names are stored as views, so the text under the tokens must outlive the
    // parsed query.
    void addName(std::string_view name, size_t token) {
        out.query.names.push_back(name);
        out.query.nameTokens.push_back(token);
    }

    // The step's names must be the last ones added, because its first name is found by counting
    // back. For A COLUMNS ( x , y ) the names are A, x, y: the table step has first 0 and count 1,
    // the COLUMNS step first 3 - 2 = 1 and count 2.
    void emit(QueryOp op, size_t token, size_t names) {
        out.query.steps.push_back(QueryStep{op, token, out.query.names.size() - names, names});
    }

    // term { binary term }, each binary step after its right term.
    bool expression() {
        // Where the left operand of every binary word in this expression begins, since words of
        // equal rank read left to right. In QUERY A UNION B MINUS C, C is read with binaryAt 4 and
        // leftFrom 1, so the left operand is tokens 1 to 3.
        const size_t start = lineIndex();
        if (!term()) {
            return false;
        }
        while (!atEnd()) {
            const QueryWord* word = findQueryWord(tokens[pos]);
            // term() has already taken the suffixes, so what stops the loop is no query word: a ),
            // INTO or a stray token.
            if (word == nullptr || !word->binary()) {
                return true;  // what follows is the caller's
            }
            const size_t at = lineIndex();
            ++pos;
            if (!term(at, start)) {
                return false;
            }
            if (word->op != QueryOp::join) {
                // Emitted only after the right term and its suffixes, so in A UNION B WHERE ( ...
                // ) the WHERE step comes before UNION and filters B alone. A UNION B MINUS C gives
                // A, B, UNION, C, MINUS.
                emit(word->op, at, 0);
                continue;
            }
            if (!joined(*word, at)) {
                return false;
            }
        }
        // Reached only when the tokens are used up, inside parentheses too; there parenthesized()
        // then reports the missing ).
        reached(QueryNext::afterTerm);
        out.afterJoin = lastWasJoin;
        out.afterName = lastWasName;
        return true;
    }

    // A JOIN after its right term: ON and its condition, if they follow,
    // then the suffixes that apply to the join.
    bool joined(const QueryWord& join, size_t at) {
        // Set after the right term is read, because term() clears it. It stays set only while ON
        // could still follow.
        lastWasJoin = true;
        size_t condition = QueryStep::noCondition;
        size_t first = 0;
        if (is(word::on)) {
            lastWasJoin = false;
            ++pos;
            // Stays set if the group fails or ends early, so the result names the word whose group
            // was being read; it is cleared once the group is whole.
            out.groupWord = &join;
            if (atEnd()) {
                return ranOut(QueryNext::group, badGroup, word::openParen);
            }
            if (!is(word::openParen)) {
                return fail(Failure::Kind::syntax, badGroup, word::openParen);
            }
            ++pos;
            // Children are added before their parent, so the condition's nodes run from here to
            // its root, which is the last. For a = 1 AND b = 2 in an empty vector, the comparisons
            // are 0 and 1 and the root is 2.
            first = out.query.conditions.size();
            if (!conditionGroup(condition)) {
                return false;
            }
            out.groupWord = nullptr;
        }
        emit(QueryOp::join, at, 0);
        out.query.steps.back().condition = condition;
        out.query.steps.back().conditionFirst = first;
        // After ON ( ... ) the suffixes apply to the whole join, so they are read without binaryAt
        // and carry no mark of a right operand. Without ON, term() has already taken them for the
        // right term and none are left here.
        return suffixes();
    }

    // A term; the right operand of the binary word at `binaryAt`, whose left
    // operand starts at `leftFrom`, when `binaryAt` is not 0.
    bool term(size_t binaryAt = 0, size_t leftFrom = 0) {
        // 0 can stand for no binary word because such a word always has a term before it, so its
        // line index is at least 1.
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
        // Set again here because the expression inside parentheses leaves its own values behind.
        lastWasJoin = false;
        lastWasName = true;
        // The alias step follows the steps of the term it names, and the suffixes come after it,
        // so they work on the renamed table.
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
            lastWasName = false;
        }
        return suffixes(binaryAt, leftFrom);
    }

    // The suffixes that follow a term, up to a token that is none; see term.
    bool suffixes(size_t binaryAt = 0, size_t leftFrom = 0) {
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
            // group() emits its one step last, so back() is the suffix just read. The marks let
            // boundToRightHint quote both operands when a suffix was perhaps meant for the whole.
            out.query.steps.back().binaryToken = binaryAt;
            out.query.steps.back().leftFrom = leftFrom;
        }
        return true;
    }

    // Tested before depth grows, so exactly maxQueryDepth levels are accepted and the next is
    // refused. This bounds the recursion through expression() and term(); parentheses in
    // conditions draw on the same count.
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
        out.groupWord = &word;
        if (word.shapesRows()) {
            return shapingGroup(word, at);
        }
        if (word.op == QueryOp::where) {
            size_t condition = QueryStep::noCondition;
            const size_t first = out.query.conditions.size();
            if (!conditionGroup(condition)) {
                return false;
            }
            out.groupWord = nullptr;
            emit(QueryOp::where, at, 0);
            out.query.steps.back().condition = condition;
            out.query.steps.back().conditionFirst = first;
            return true;
        }
        if (!nameList(word)) {
            return false;
        }
        out.groupWord = nullptr;
        // nameList() leaves the number of names read in groupAt, which serves here as the step's
        // count. It goes back to 0 so that the next group does not start with an old position.
        emit(word.op, at, out.groupAt);
        out.groupAt = 0;
        return true;
    }

    // ORDER's, FIRST's or GROUP's group, read by its own reader.
    bool shapingGroup(const QueryWord& word, size_t at) {
        // The reader adds to the same two name vectors, so emit() can find the step's first name
        // by counting back from read.names, as for any other suffix.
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

    // A condition and the ")" that closes its group, after the "(".
    bool conditionGroup(size_t& root) {
        if (!disjunction(root)) {
            return false;
        }
        return closeCondition();
    }

    // The ")" after a condition, or what is wrong where it belongs.
    bool closeCondition() {
        if (atEnd()) {
            return ranOutInCondition(ConditionNext::afterComparison, wantsConnective);
        }
        if (!is(word::closeParen)) {
            return fail(Failure::Kind::syntax, badGroup, wantsConnective);
        }
        ++pos;
        return true;
    }

    // Nodes refer to each other by index, not by pointer, because the vector may move its elements
    // as it grows.
    size_t addNode(ConditionNode node) {
        out.query.conditions.push_back(node);
        return out.query.conditions.size() - 1;
    }

    // conj { OR conj }
    bool disjunction(size_t& node) {
        // AND binds tighter than OR because each side of OR is read as a whole conjunction. For a
        // OR b AND c, with a, b and c as comparisons 0, 1 and 2, AND becomes node 3 over 1 and 2,
        // and OR node 4 over 0 and 3.
        if (!conjunction(node)) {
            return false;
        }
        while (is(word::conditionOr)) {
            const size_t at = lineIndex();
            ++pos;
            size_t right = 0;
            if (!conjunction(right)) {
                return false;
            }
            node = addNode({ConditionNode::Kind::either, CompareOp::equal, node, right, at});
        }
        return true;
    }

    // neg { AND neg }
    bool conjunction(size_t& node) {
        if (!negation(node)) {
            return false;
        }
        while (is(word::conditionAnd)) {
            const size_t at = lineIndex();
            ++pos;
            size_t right = 0;
            if (!negation(right)) {
                return false;
            }
            // The result becomes the left side of the next AND, so a AND b AND c is grouped as ( a
            // AND b ) AND c.
            node = addNode({ConditionNode::Kind::both, CompareOp::equal, node, right, at});
        }
        return true;
    }

    // NOT neg | ( cond ) | a comparison; NOTs in a row are read in a loop.
    bool negation(size_t& node) {
        // Reading the NOTs in a loop keeps a long run of them from using call stack or depth.
        std::vector<size_t> nots;
        while (is(word::conditionNot)) {
            nots.push_back(lineIndex());
            ++pos;
        }
        if (atEnd()) {
            return ranOutInCondition(ConditionNext::operand, wantsConditionOperand);
        }
        if (is(word::openParen)) {
            if (depth == maxQueryDepth) {
                return fail(Failure::Kind::tooDeep, tooDeep, {});
            }
            ++depth;
            ++pos;
            if (!disjunction(node) || !closeCondition()) {
                return false;
            }
            --depth;
        } else if (!comparison(node)) {
            return false;
        }
        // Backwards, because the last NOT typed stands nearest its operand and must wrap it first;
        // the first one typed ends as the root.
        for (size_t i = nots.size(); i-- > 0;) {
            node = addNode({ConditionNode::Kind::negate, CompareOp::equal, node, 0, nots[i]});
        }
        return true;
    }

    // An operand that stands at the front, or what is wrong there.
    bool operand(ConditionNext next, std::string_view expected, size_t& name) {
        // On success `name` is an index into the query's names, not a token position. `next`
        // matters only when the tokens ran out, `expected` for either failure.
        if (atEnd()) {
            return ranOutInCondition(next, expected);
        }
        if (isConditionWord(tokens[pos])) {
            return fail(Failure::Kind::syntax, badGroup, expected);
        }
        addName(tokens[pos], lineIndex());
        name = out.query.names.size() - 1;
        ++pos;
        return true;
    }

    // operand op operand, or operand operand op.
    bool comparison(size_t& node) {
        // The second token decides the form: an operator there means a op b, anything else must be
        // the second operand of a b op. Both give the same node, with the first operand on the
        // left, so "a < 5" and "a 5 <" mean the same.
        size_t left = 0;
        if (!operand(ConditionNext::operand, wantsConditionOperand, left)) {
            return false;
        }
        if (atEnd()) {
            return ranOutInCondition(ConditionNext::afterOperand, wantsOperatorOrOperand);
        }
        const size_t at = lineIndex();
        if (const CompareOp* op = findOperator(tokens[pos])) {
            ++pos;
            size_t right = 0;
            if (!operand(ConditionNext::secondOperand, wantsSecondOperand, right)) {
                return false;
            }
            // In a compare node, left and right are indexes of names; in the AND, OR and NOT nodes
            // they are indexes of other nodes.
            node = addNode({ConditionNode::Kind::compare, *op, left, right, at});
            return true;
        }
        size_t right = 0;
        if (!operand(ConditionNext::afterOperand, wantsOperatorOrOperand, right)) {
            return false;
        }
        if (atEnd()) {
            return ranOutInCondition(ConditionNext::operatorOnly, wantsOperator);
        }
        const CompareOp* op = findOperator(tokens[pos]);
        if (op == nullptr) {
            // Raised with pos just after the two operands: queryHint quotes them as the tokens at
            // failure.token - 2 and - 1.
            return fail(Failure::Kind::notEquals, notEquals, wantsOperator);
        }
        // The node's token is the operator's, so it is taken before pos moves on.
        node = addNode({ConditionNode::Kind::compare, *op, left, right, lineIndex()});
        ++pos;
        return true;
    }

    // Names up to ")", at least one, each but the first after an optional ",".
    bool nameList(const QueryWord& word) {
        // Every token but ) and the comma counts as a name, query words included. Commas may be
        // left out but not doubled, nor stand first or last: ( a , b c ) gives three names, ( a ,
        // ) is refused at the ).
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
            // Kept up to date with each name, so that it tells how far the group got if the tokens
            // end, and how many names there are once it closes.
            out.groupAt = count;
        }
    }

    const TokenList& tokens;
    size_t pos;
    // One past the last token to read; tokens from here on are not looked at.
    size_t end;
    QueryParse& out;
    // Parentheses open around terms and within conditions, without those that open a suffix's
    // group; never above maxQueryDepth.
    size_t depth = 0;
    bool lastWasJoin = false;  //!< the last term read is a JOIN's right one, without ON
    bool lastWasName = false;  //!< the last term read is a name or ( ... ), without suffixes
};

}  // namespace

// Reads the tokens [first, end), counted among those the list still holds. A refusal is left in
// the result's failure, beside the steps, names and conditions read before it, so the failure must
// be checked before the program is run.
QueryParse parseQuery(const TokenList& tokens, size_t first, size_t end) {
    QueryParse parsed;
    Parser(tokens, first, end, parsed).parse();
    return parsed;
}
