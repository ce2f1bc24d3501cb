#include "hints/LineMend.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "hints/HintText.h"
#include "hints/Hints.h"
#include "hints/LineHints.h"
#include "language/Grammar.h"

namespace {

// Punctuation that is a token of its own wherever it stands.
bool isPunctuation(char c) {
    return c == '(' || c == ')' || c == ',' || c == ';';
}

// A character of a comparison: =, !=, <>, <, <=, >, >=.
bool isComparison(char c) {
    return c == '=' || c == '<' || c == '>' || c == '!';
}

// A type word's length, as in VARCHAR(20) or DECIMAL(8,2): digits, and
// digits after one comma.
bool isLength(std::string_view text) {
    const size_t comma = text.find(',');
    const auto digits = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        });
    };
    return comma == std::string_view::npos
               ? digits(text)
               : digits(text.substr(0, comma)) && digits(text.substr(comma + 1));
}

bool isWord(std::string_view text) {
    return !text.empty() && std::isalpha(static_cast<unsigned char>(text.front())) != 0 &&
           std::all_of(text.begin(), text.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
           });
}

// Splits one token into the tokens it holds, appending them to `into`.
// `quoted` is true while a quoted value is open, from token to token: what
// stands inside quotes is never split. With `keepLengths`, a word followed
// directly by its length in parentheses stays whole.
void split(std::string_view token, bool keepLengths, bool& quoted, std::vector<std::string>& into) {
    std::string current;
    const auto flush = [&] {
        if (!current.empty()) {
            into.push_back(std::move(current));
            current.clear();
        }
    };
    for (size_t i = 0; i < token.size(); ++i) {
        const char c = token[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '(' && keepLengths && isWord(current)) {
            const size_t close = token.find(')', i);
            if (close != std::string_view::npos && isLength(token.substr(i + 1, close - i - 1))) {
                current += token.substr(i, close - i + 1);  // VARCHAR(20): one token
                i = close;
                continue;
            }
        }
        if (quoted || c == '"' || (!isPunctuation(c) && !isComparison(c))) {
            current += c;
            continue;
        }
        flush();
        // A comparison is its run of =, <, > and !, whole: >= as it stands, and
        // =< left for the query's own refusal to name.
        size_t length = 1;
        while (isComparison(c) && i + length < token.size() && isComparison(token[i + length])) {
            ++length;
        }
        into.emplace_back(token.substr(i, length));
        i += length - 1;
    }
    flush();
}

// The words of a query, which a person may type in lower case.
bool isQueryWord(std::string_view upperWord) {
    for (const QueryWord& word : queryWords()) {
        if (word.text == upperWord) {
            return true;
        }
    }
    return upperWord == word::into || upperWord == word::on || upperWord == word::as ||
           upperWord == word::conditionAnd || upperWord == word::conditionOr ||
           upperWord == word::conditionNot;
}

// The text in double quotes, whole; in single quotes when it holds a double quote.
std::string whole(const std::string& text) {
    const char quote = text.find('"') == std::string::npos ? '"' : '\'';
    return quote + text + quote;
}

}  // namespace

bool refusesTheLine(Failure::Kind kind) {
    using Kind = Failure::Kind;
    switch (kind) {
        case Kind::syntax:
        case Kind::stringValue:
        case Kind::integerValue:
        case Kind::tooManyValues:
        case Kind::missingSemicolon:
        case Kind::unknownStatement:
        case Kind::missingTable:
        case Kind::valueCount:
        case Kind::badType:
        case Kind::nameMissing:
        case Kind::surplus:
        case Kind::unbalanced:
        case Kind::notEquals:
        case Kind::noSuchColumn:
        case Kind::notCompatible:
        case Kind::nameCount:
        case Kind::tooDeep:
        case Kind::ambiguousColumn:
            return true;
        default:
            return false;
    }
}

std::vector<std::string> spacedWords(const TokenList& line) {
    std::vector<std::string> words;
    bool quoted = false;
    for (size_t k = 0; k < line.dropped() + line.size(); ++k) {
        split(line.ofLine(k), false, quoted, words);
    }
    return words;
}

std::optional<MendedLine> lineToMend(const Failure& failure, const TokenList& line) {
    const size_t count = line.dropped() + line.size();
    if (count == 0 || !refusesTheLine(failure.kind)) {
        return std::nullopt;
    }
    const std::string_view last = line.ofLine(count - 1);
    MendedLine mended;
    mended.semicolonGlued = last.size() > 1 && last.back() == ';';
    // The first word decides whether type words keep their length.
    std::vector<std::string> tokens;
    bool quoted = false;
    split(line.ofLine(0), false, quoted, tokens);
    if (tokens.empty()) {
        return std::nullopt;  // a line of ";" tokens alone
    }
    std::string& first = tokens.front();
    if (upper(first) == "SELECT" || isLeaveWord(first) || continuesStatement(first) ||
        (failure.kind == Failure::Kind::missingSemicolon &&
         (continuesStatement(last) || last == word::openParen))) {
        return std::nullopt;  // SQL, another shell's way out, or a statement over lines
    }
    if (findStatement(first) == nullptr && first != keyword::help) {
        const std::string_view nearest = nearestKeyword(first);
        if (nearest.empty()) {
            return std::nullopt;
        }
        mended.keywordFix = upper(first) == nearest ? std::string("keywords are upper case; ")
                                                    : "did you mean " + std::string(nearest) + "? ";
        first = nearest;
    }
    const bool keepLengths = first == keyword::create;
    const bool query = first == keyword::query;
    for (size_t k = 0; k < count; ++k) {
        const std::string_view token = line.ofLine(k);
        const size_t before = tokens.size();
        if (k > 0) {
            split(token, keepLengths, quoted, tokens);
        }
        const size_t parts = k == 0 ? tokens.size() : tokens.size() - before;
        const bool onlySemicolon = k + 1 == count && parts == 2 && tokens.back() == word::end;
        if (parts > 1 && !onlySemicolon && !mended.respaced) {
            mended.respaced = true;
            mended.glued = std::string(token);
            const std::string& piece = tokens[k == 0 ? 0 : before];
            const bool leads = isPunctuation(piece[0]) || isComparison(piece[0]);
            mended.gluedWant = leads ? "a blank after " + piece
                                     : "a blank before " + tokens[(k == 0 ? 0 : before) + 1];
        }
    }
    if (tokens.back() != word::end) {
        tokens.emplace_back(word::end);
    }
    for (size_t k = 1; query && k < tokens.size(); ++k) {
        std::string& token = tokens[k];
        const std::string word = upper(token);
        if (token.front() != '"' && token != word && isQueryWord(word)) {
            token = word;
            mended.upperCased = true;
        }
    }
    for (const std::string& token : tokens) {
        mended.text += mended.text.empty() ? "" : " ";
        mended.text += token;
    }
    if (failure.kind != Failure::Kind::missingSemicolon && !mended.respaced && !mended.upperCased) {
        return std::nullopt;  // nothing to mend but what the failure's own hint says
    }
    return mended;
}

std::string mendedLineHint(const MendedLine& mended) {
    std::string text = mended.keywordFix;
    if (mended.respaced || mended.upperCased) {
        if (mended.upperCased) {
            text += "query words are upper case";
        }
        if (mended.respaced) {
            text += mended.upperCased ? ", and " : "";
            text += "tokens run together: " + whole(mended.glued) + " wants " + mended.gluedWant;
        }
        return text + "; the line mended: " + whole(mended.text);
    }
    if (mended.semicolonGlued) {
        return text + "; is a token of its own: write a blank before it, as in " +
               whole(mended.text);
    }
    return text +
           "a statement ends with ; as a token of its own, after a blank: " + whole(mended.text);
}
