#include "shell/Completion.h"

#include <algorithm>
#include <cctype>
#include <span>

#include "language/Grammar.h"
#include "language/TokenList.h"
#include "language/Tokenizer.h"
#include "queries/QueryEvaluator.h"
#include "queries/QueryParser.h"
#include "storage/Keywords.h"

namespace {

constexpr std::string_view saveSuffix = ".txt";

// The words of `tokens`, the words typed so far.
std::vector<std::string_view> splitWords(const TokenList& tokens) {
    std::vector<std::string_view> words;
    words.reserve(tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        words.push_back(tokens[i]);
    }
    return words;
}

// Gathers the words that begin with the one being completed.
class Candidates {
  public:
    explicit Candidates(std::string_view typed) : word(typed) {}

    void offer(std::string_view candidate) {
        if (candidate.substr(0, word.size()) == word) {
            found.emplace_back(candidate);
        }
    }
    //! Offers `candidate` when the word is a prefix of it in any case.
    void offerIgnoringCase(std::string_view candidate) {
        if (candidate.size() >= word.size() &&
            std::equal(word.begin(), word.end(), candidate.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) ==
                       std::toupper(static_cast<unsigned char>(b));
            })) {
            found.emplace_back(candidate);
        }
    }
    template <typename Words>
    void offerAll(const Words& candidates) {
        for (const auto& candidate : candidates) {
            offer(candidate);
        }
    }

    std::vector<std::string> sorted() && {
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return std::move(found);
    }

  private:
    std::string_view word;
    std::vector<std::string> found;
};

void offerTables(const DBEngine& engine, Candidates& candidates) {
    for (const std::unique_ptr<Relation>& table : engine.viewRelations()) {
        candidates.offer(table->getTableName());
    }
}

// Where a table stands in a query: the tables and the named queries.
void offerOperands(const DBEngine& engine, Candidates& candidates) {
    offerTables(engine, candidates);
    candidates.offerAll(engine.namedQueryNames());
}

// Inside ORDER ( or GROUP (: the term's columns where a column may stand,
// ASC and DESC after a key, the functions where an item may begin, AS after
// a function's ")".
void offerInShapingGroup(const QueryParse& parsed, const DBEngine& engine, Candidates& candidates) {
    const QueryOp op = parsed.groupWord->op;
    const GroupPlace place = parsed.groupPlace;
    const bool column = place == GroupPlace::item || place == GroupPlace::afterKey ||
                        place == GroupPlace::afterItem || place == GroupPlace::afterFunction ||
                        place == GroupPlace::inFunction;
    if (op == QueryOp::first || !column) {
        return;
    }
    if (const auto columns = columnsOfLastTerm(parsed.query, engine)) {
        candidates.offerAll(*columns);
    }
    if (place == GroupPlace::afterKey) {
        candidates.offer(word::ascending);
        candidates.offer(word::descending);
    }
    if (op == QueryOp::group && place != GroupPlace::inFunction) {
        for (const GroupFunction& function : groupFunctions()) {
            candidates.offer(function.text);
        }
    }
    if (place == GroupPlace::afterFunction) {
        candidates.offer(word::as);
    }
}

// The columns of the first table named `name`, as a lookup finds it.
void offerColumns(const DBEngine& engine, std::string_view name, Candidates& candidates) {
    if (const Relation* table = engine.findTable(name)) {
        for (const Attribute& column : table->viewAttributes()) {
            candidates.offer(column.getName());
        }
    }
}

void offerSaveNames(const FileLister& files, Candidates& candidates) {
    for (const std::string& file : files()) {
        const std::string_view name(file);
        if (name.size() > saveSuffix.size() && name.ends_with(saveSuffix)) {
            const std::string_view stem = name.substr(0, name.size() - saveSuffix.size());
            // A name with white space in it could not be typed as one token.
            if (std::none_of(stem.begin(), stem.end(), isWhiteSpace)) {
                candidates.offer(stem);
            }
        }
    }
}

// What completion knows of the statement typed so far, walking its form.
struct Walk {
    const TokenList& tokens;                     //!< the words typed before the one completed
    const std::vector<std::string_view>& words;  //!< the same, as a list
    const DBEngine& engine;
    const FileLister& files;
    Candidates& candidates;
    std::string_view table;  //!< the statement's table, once its name has been typed
};

// A clause's items: from the clause at `at` up to the next clause or the end.
size_t clauseEnd(std::span<const FormItem> form, size_t at) {
    size_t end = at + 1;
    while (end < form.size() && form[end].kind != FormItem::Kind::clause) {
        ++end;
    }
    return end;
}

// Offers what may stand at form[at] when the typed words end there.
void offerAt(const FormItem& item, Walk& walk) {
    switch (item.kind) {
        case FormItem::Kind::word:
        case FormItem::Kind::clause:
            // Words, not punctuation: a person types those without help.
            if (item.offered && std::isupper(static_cast<unsigned char>(item.text.front())) != 0) {
                walk.candidates.offer(item.text);
            }
            break;
        case FormItem::Kind::table:
            offerTables(walk.engine, walk.candidates);
            break;
        case FormItem::Kind::saveName:
            offerSaveNames(walk.files, walk.candidates);
            break;
        default:
            break;
    }
}

// The comparison operators a condition offers after an operand.
constexpr std::string_view comparisonOperators[] = {"=", "!=", "<>", "<", "<=", ">", ">="};

// Offers the columns a condition of the group being typed may name: the
// term's before a WHERE, the two terms' before a JOIN's ON.
void offerConditionColumns(const QueryParse& parsed, Walk& walk) {
    const bool pair = parsed.groupWord != nullptr && parsed.groupWord->op == QueryOp::join;
    if (const auto columns = columnsOfLastTerm(parsed.query, walk.engine, pair)) {
        walk.candidates.offerAll(*columns);
    }
}

// Offers what may come next in a query whose words are w[i...]: a table
// where an operand goes; the query words after a term (INTO too, outside
// parentheses, where the statement takes it; AS after a name; ON after a
// JOIN's right term); the columns
// of the term inside a COLUMNS group, and inside a condition the columns,
// the operators after an operand, AND and OR after a comparison.
void offerInQuery(size_t i, bool takesInto, Walk& walk) {
    const QueryParse parsed = parseQuery(walk.tokens, i, walk.tokens.size());
    if (!parsed.reachedEnd) {
        return;  // a mistake before the word: nothing fits
    }
    switch (parsed.next) {
        case QueryNext::operand:
            offerOperands(walk.engine, walk.candidates);
            break;
        case QueryNext::afterTerm:
            for (const QueryWord& word : queryWords()) {
                walk.candidates.offer(word.text);
            }
            if (takesInto && !parsed.inParentheses) {
                walk.candidates.offer(word::into);
            }
            if (parsed.afterName) {
                walk.candidates.offer(word::as);
            }
            if (parsed.afterJoin) {
                walk.candidates.offer(word::on);
            }
            break;
        case QueryNext::inGroup:
            if (parsed.groupWord->shapesRows()) {
                offerInShapingGroup(parsed, walk.engine, walk.candidates);
                break;
            }
            if (parsed.groupWord->op == QueryOp::columns) {
                if (const auto columns = columnsOfLastTerm(parsed.query, walk.engine)) {
                    walk.candidates.offerAll(*columns);
                }
            }
            break;
        case QueryNext::inCondition:
            switch (parsed.conditionNext) {
                case ConditionNext::operand:
                    walk.candidates.offer(word::conditionNot);
                    offerConditionColumns(parsed, walk);
                    break;
                case ConditionNext::afterOperand:
                    walk.candidates.offerAll(comparisonOperators);
                    offerConditionColumns(parsed, walk);
                    break;
                case ConditionNext::secondOperand:
                    offerConditionColumns(parsed, walk);
                    break;
                case ConditionNext::operatorOnly:
                    walk.candidates.offerAll(comparisonOperators);
                    break;
                case ConditionNext::afterComparison:
                    walk.candidates.offer(word::conditionAnd);
                    walk.candidates.offer(word::conditionOr);
                    break;
            }
            break;
        default:
            break;
    }
}

// Walks the typed words w[i...] along the statement's form and offers what
// may come next where they end.
void walkForm(std::span<const FormItem> form, size_t i, Walk& walk) {
    const std::vector<std::string_view>& w = walk.words;
    for (size_t at = 0; at < form.size(); ++at) {
        const FormItem& item = form[at];
        if (item.kind == FormItem::Kind::expression) {
            // The query's words and what follows them: INTO, where the form has it.
            const bool takesInto = at + 1 < form.size() &&
                                   form[at + 1].kind == FormItem::Kind::clause &&
                                   form[at + 1].text == word::into;
            offerInQuery(i, takesInto, walk);
            return;
        }
        if (i == w.size()) {
            offerAt(item, walk);
            return;
        }
        switch (item.kind) {
            case FormItem::Kind::word:
                if (w[i] != item.text) {
                    return;  // not this statement's form: nothing fits
                }
                ++i;
                break;
            case FormItem::Kind::clause:
                if (w[i] != item.text) {
                    at = clauseEnd(form, at) - 1;  // the clause is left out
                    break;
                }
                ++i;
                break;
            case FormItem::Kind::table:
                walk.table = w[i];
                ++i;
                break;
            case FormItem::Kind::newTable:
            case FormItem::Kind::saveName:
                ++i;
                break;
            case FormItem::Kind::definitions: {
                // Each definition is an optional "," then a name and a type:
                // a type goes after an odd number of words other than ",".
                const auto start = w.begin() + static_cast<std::ptrdiff_t>(i);
                const auto close = std::find(start, w.end(), word::closeParen);
                if (close == w.end()) {
                    const auto named = std::count_if(
                        start, close, [](std::string_view typed) { return typed != word::comma; });
                    if (named % 2 == 1) {
                        walk.candidates.offerAll(typeWords);
                    }
                    return;
                }
                i = static_cast<size_t>(close - w.begin()) + 1;
                break;
            }
            case FormItem::Kind::columns:
                // The rest of the statement names the table's columns anywhere.
                offerColumns(walk.engine, walk.table, walk.candidates);
                return;
            case FormItem::Kind::values:
            case FormItem::Kind::anything:
            case FormItem::Kind::expression:  // walked above
                return;                       // nothing to offer inside them
        }
    }
}

}  // namespace

std::vector<std::string> completionCandidates(std::string_view before, std::string_view word,
                                              const DBEngine& engine, const FileLister& files) {
    const TokenList tokens = splitTokens(before);
    const std::vector<std::string_view> words = splitWords(tokens);
    Candidates candidates(word);
    if (words.empty()) {
        for (const Statement& statement : statements()) {
            candidates.offer(statement.keyword);
        }
        candidates.offer(keyword::help);  // completion is for a person, whom HELP answers
        // A keyword begun in lower case is completed to the keyword itself.
        if (!word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
                return std::islower(static_cast<unsigned char>(c)) != 0;
            })) {
            for (const Statement& statement : statements()) {
                candidates.offerIgnoringCase(statement.keyword);
            }
            candidates.offerIgnoringCase(keyword::help);
        }
    } else if (const Statement* statement = findStatement(words.front())) {
        Walk walk{tokens, words, engine, files, candidates, {}};
        walkForm(statement->form, 1, walk);
    }
    return std::move(candidates).sorted();
}
