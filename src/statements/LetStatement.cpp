#include "statements/LetStatement.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "language/Grammar.h"
#include "queries/QueryEvaluator.h"
#include "queries/QueryParser.h"

namespace {

constexpr std::string_view noName = "Syntax error! 1";
constexpr std::string_view noEquals = "Syntax error! 2";
constexpr std::string_view intoInLet = "Syntax error! 5";
constexpr std::string_view tableHasName = "FAILURE TO NAME: a table has this name.\n";

Outcome refused(Failure::Kind kind, std::string_view message, size_t token,
                std::string_view expected) {
    Failure why;
    why.kind = kind;
    why.message = message;
    if (why.message.back() != '\n') {
        why.message += '\n';
    }
    why.token = token;
    why.expected = expected;
    return Outcome::failed(std::move(why)).asQuery();
}

// A token that cannot name a query: it has a meaning of its own in one.
bool isReserved(std::string_view token) {
    return findQueryWord(token) != nullptr || token == word::into || token == word::as ||
           token == word::on || token == word::openParen || token == word::closeParen ||
           token == word::equals || token == word::end;
}

// The tokens [first, end) of the list, a blank between each two.
std::string textOf(const TokenList& args, size_t first, size_t end) {
    std::string text;
    for (size_t i = first; i < end; ++i) {
        text += i == first ? "" : " ";
        text += args[i];
    }
    return text;
}

}  // namespace

Outcome runLet(TokenList& args, DBEngine& engine, Session& /*session*/) {
    // The dispatcher has seen the ";" that ends the list.
    const size_t end = args.empty() ? 0 : args.size() - 1;
    const size_t at = args.dropped();
    if (end == 0 || isReserved(args[0])) {
        return refused(Failure::Kind::syntax, noName, at, "a name for the query");
    }
    const std::string_view name = args[0];
    if (end == 1) {
        engine.forgetNamedQuery(name);
        return Outcome::goOn().asQuery();
    }
    if (!args.is(1, word::equals)) {
        return refused(Failure::Kind::syntax, noEquals, at + 1, "= and a query, or ;");
    }
    if (engine.findTable(name) != nullptr) {
        return refused(Failure::Kind::nameOfTable, tableHasName, at, {});
    }
    QueryParse parsed = parseQuery(args, 2, end);
    if (parsed.failure) {
        return Outcome::failed(std::move(*parsed.failure)).asQuery();
    }
    if (parsed.query.hasInto) {
        return refused(Failure::Kind::syntax, intoInLet, parsed.query.intoToken - 1, word::end);
    }
    // Named first, then run on the columns alone: a query that uses itself
    // is refused too, and the name's earlier query, if any, is kept then.
    const std::string* earlier = engine.findNamedQuery(name);
    std::optional<std::string> kept;
    if (earlier != nullptr) {
        kept = *earlier;
    }
    engine.nameQuery(name, textOf(args, 2, end));
    QueryRun dryRun = runQuery(parsed.query, engine, QueryInputs::columnsOnly);
    if (dryRun.failure) {
        if (kept) {
            engine.nameQuery(name, std::move(*kept));
        } else {
            engine.forgetNamedQuery(name);
        }
        return Outcome::failed(std::move(*dryRun.failure)).asQuery();
    }
    return Outcome::goOn().asQuery();
}
