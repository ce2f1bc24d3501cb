/*
 * Walks the tokens of one ORDER, FIRST or GROUP group with a cursor shared with the caller, and
 * appends what it finds to the caller's names and token indices. A Reader lives for one call:
 * read() picks the loop for the word, and the loop ends through closed(), ranOut() or fail(), all
 * of which fill the same GroupRead. Names added before a failure stay in the vectors, so the
 * result counts as a step's names only when `whole` is set.
 */
#include "queries/QueryGroups.h"

#include <algorithm>

namespace {

constexpr std::string_view wantsAfterKey = "ASC, DESC, a column name, , or )";
constexpr std::string_view wantsAfterDirection = "a column name, , or )";
constexpr std::string_view wantsCount = "a number of rows";
constexpr std::string_view wantsItem = "a column name or a function";
constexpr std::string_view wantsAfterItem = "a column name, a function, , or )";
constexpr std::string_view wantsFunction = "COUNT, SUM, MIN, MAX or AVG";
constexpr std::string_view wantsFunctionColumn = "a column name, or * after COUNT";
constexpr std::string_view wantsAlias = "a name for the column";
// The empty name that fills an unused place, so that a key takes two names and an item three, and
// a step's names can be split by position alone.
constexpr std::string_view nothing;

class Reader {
  public:
    Reader(const TokenList& list, size_t& at, size_t to, std::vector<std::string_view>& toNames,
           std::vector<size_t>& toTokens)
        : tokens(list), pos(at), end(to), names(toNames), nameTokens(toTokens) {}

    GroupRead read(QueryOp op) {
        switch (op) {
            case QueryOp::order:
                return keys();
            case QueryOp::first:
                return count();
            // Any word but ORDER and FIRST is read as GROUP, so the caller must pass only words
            // that shape rows.
            default:
                return items();
        }
    }

  private:
    bool atEnd() const { return pos >= end; }
    // False at the end, so a caller may test the next token without checking atEnd() first.
    bool is(std::string_view text) const { return !atEnd() && tokens.is(pos, text); }
    bool isDirection() const { return is(word::ascending) || is(word::descending); }
    // `pos` counts the tokens not dropped, while nameTokens holds indices in the whole line: with
    // 2 dropped, pos 5 is token 7.
    size_t lineIndex() const { return tokens.dropped() + pos; }

    // Both vectors grow together, which keeps nameTokens[i] the token of names[i].
    void add(std::string_view name, size_t token) {
        names.push_back(name);
        nameTokens.push_back(token);
        ++out.names;
    }
    GroupRead ranOut(GroupPlace place, std::string_view expected) {
        out.ranOut = true;
        out.place = place;
        return fail(Failure::Kind::syntax, expected);
    }
    GroupRead fail(Failure::Kind kind, std::string_view expected) {
        out.kind = kind;
        out.expected = expected;
        // This is `pos` itself, without the dropped tokens that lineIndex() adds, so it must not
        // be mixed with nameTokens.
        out.at = pos;
        return out;
    }
    GroupRead closed() {
        ++pos;
        out.whole = true;
        return out;
    }

    // column [ ASC | DESC ], each but the first after an optional ",".
    GroupRead keys() {
        // "a DESC , b" gives the names a, DESC, b and an empty one; "a b" gives two keys as well,
        // since the comma may be left out.
        bool first = true;
        bool afterComma = false;
        bool afterDirection = false;
        for (;;) {
            const bool wantsKey = first || afterComma;
            if (atEnd()) {
                return wantsKey         ? ranOut(GroupPlace::item, wantsColumnName)
                       : afterDirection ? ranOut(GroupPlace::afterItem, wantsAfterDirection)
                                        : ranOut(GroupPlace::afterKey, wantsAfterKey);
            }
            if (is(word::closeParen) || is(word::comma) || isDirection()) {
                // A direction right after its column is taken together with it below, so one met
                // here is an error: it leads a key, or is a second one as in "a ASC DESC". Past
                // this test only ")" and "," remain.
                if (wantsKey || (isDirection() && afterDirection)) {
                    return fail(Failure::Kind::syntax, wantsColumnName);
                }
                if (is(word::closeParen)) {
                    return closed();
                }
                afterComma = true;
                ++pos;
                continue;
            }
            // Taken before `pos` moves on, because the empty direction must carry the column's
            // token too.
            const size_t column = lineIndex();
            add(tokens[pos++], column);
            if (isDirection()) {
                add(tokens[pos], lineIndex());
                ++pos;
                afterDirection = true;
            } else {
                add(nothing, column);
                afterDirection = false;
            }
            first = false;
            afterComma = false;
        }
    }

    // FIRST's count: decimal digits.
    GroupRead count() {
        if (atEnd()) {
            return ranOut(GroupPlace::count, wantsCount);
        }
        const std::string_view typed = tokens[pos];
        // The digits stay text here. "-1" and "2.5" fail, with `pos` still on the token so that
        // the failure points at it.
        if (!std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return fail(Failure::Kind::syntax, wantsCount);
        }
        add(typed, lineIndex());
        ++pos;
        if (atEnd()) {
            return ranOut(GroupPlace::functionClose, word::closeParen);
        }
        if (!is(word::closeParen)) {
            return fail(Failure::Kind::syntax, word::closeParen);
        }
        return closed();
    }

    // FUNC ( column ) [ AS name ], from the function's word.
    GroupRead function(const GroupFunction& called, bool& aliased) {
        const size_t at = lineIndex();
        // The caller has seen the "(" before `end`, so this lands on `end` at the furthest.
        pos += 2;  // the function's word and its "("
        if (atEnd()) {
            return ranOut(GroupPlace::inFunction, wantsFunctionColumn);
        }
        if (is(word::closeParen) || is(word::comma)) {
            return fail(Failure::Kind::syntax, wantsFunctionColumn);
        }
        // "*" has its own failure kind, so that SUM ( * ) is told apart from a malformed group.
        if (is(word::all) && !called.takesAll) {
            return fail(Failure::Kind::allNotCounted, wantsColumnName);
        }
        const size_t column = lineIndex();
        const std::string_view name = tokens[pos++];
        if (atEnd()) {
            return ranOut(GroupPlace::functionClose, word::closeParen);
        }
        if (!is(word::closeParen)) {
            return fail(Failure::Kind::syntax, word::closeParen);
        }
        ++pos;
        std::string_view alias;
        // Without AS the alias is empty and keeps the column's token.
        size_t aliasToken = column;
        aliased = false;
        if (is(word::as)) {
            ++pos;
            if (atEnd()) {
                return ranOut(GroupPlace::alias, wantsAlias);
            }
            if (is(word::closeParen) || is(word::comma)) {
                return fail(Failure::Kind::syntax, wantsAlias);
            }
            aliasToken = lineIndex();
            alias = tokens[pos++];
            aliased = true;
        }
        // The three names go in together and only after the last check. items() relies on this: an
        // unchanged count of names tells it that the function failed or ran out.
        add(called.text, at);
        add(name, column);
        add(alias, aliasToken);
        // `whole` is still false here, as the group's own ")" is yet to come; items() goes on with
        // its loop.
        return out;
    }

    GroupRead items() {
        bool first = true;
        bool afterComma = false;
        bool afterFunction = false;
        for (;;) {
            const bool wantsNext = first || afterComma;
            if (atEnd()) {
                return wantsNext       ? ranOut(GroupPlace::item, wantsItem)
                       : afterFunction ? ranOut(GroupPlace::afterFunction, wantsAfterItem)
                                       : ranOut(GroupPlace::afterItem, wantsAfterItem);
            }
            if (is(word::closeParen) || is(word::comma)) {
                if (wantsNext) {
                    return fail(Failure::Kind::syntax, wantsItem);
                }
                if (is(word::closeParen)) {
                    return closed();
                }
                afterComma = true;
                ++pos;
                continue;
            }
            // function() takes the AS that follows its ")", so one met here belongs to no
            // function: "a AS b" stops at AS.
            if (is(word::as)) {
                return fail(Failure::Kind::syntax, wantsNext ? wantsItem : wantsAfterItem);
            }
            // Only a "(" after the word makes it a function. SUM with no "(" is read as a column
            // of that name.
            if (pos + 1 < end && tokens.is(pos + 1, word::openParen)) {
                const GroupFunction* called = findGroupFunction(tokens[pos]);
                if (called == nullptr) {
                    return fail(Failure::Kind::noSuchFunction, wantsFunction);
                }
                bool aliased = false;
                const size_t before = out.names;
                // The returned GroupRead is a copy of `out`, so it can be ignored and `out`
                // examined instead.
                function(*called, aliased);
                if (out.names == before) {
                    return out;  // it failed or ran out
                }
                // AS may still follow a function without an alias; completion learns this from
                // GroupPlace::afterFunction.
                afterFunction = !aliased;
            } else {
                const size_t column = lineIndex();
                // An empty function name marks a plain column; its three names share one token.
                add(nothing, column);
                add(tokens[pos++], column);
                add(nothing, column);
                afterFunction = false;
            }
            first = false;
            afterComma = false;
        }
    }

    const TokenList& tokens;
    // The caller's own cursor: it moves even when reading fails, and then rests where reading
    // stopped.
    size_t& pos;
    size_t end;
    std::vector<std::string_view>& names;
    std::vector<size_t>& nameTokens;
    // Gathers over the whole reading and is not reset, so one Reader reads one group.
    GroupRead out;
};

}  // namespace

GroupRead readShapingGroup(QueryOp op, const TokenList& tokens, size_t& pos, size_t end,
                           std::vector<std::string_view>& names, std::vector<size_t>& nameTokens) {
    return Reader(tokens, pos, end, names, nameTokens).read(op);
}
