#include "shell/Completion.h"

#include <algorithm>

#include "statements/TokenList.h"
#include "statements/Tokenizer.h"

namespace {

constexpr std::string_view statementKeywords[] = {"CLOSE", "CREATE", "DELETE", "EXIT",  "INSERT",
                                                  "OPEN",  "SAVE",   "SHOW",   "UPDATE"};
constexpr std::string_view typeWords[] = {"CHAR(", "INTEGER", "VARCHAR("};
constexpr std::string_view saveSuffix = ".txt";

// The words typed so far, split as the statement reader splits them.
std::vector<std::string_view> splitWords(std::string_view text) {
    const TokenList tokens = splitTokens(text);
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

// CREATE TABLE name ( definitions ) PRIMARY KEY ( names ) ; where each
// definition is an optional "," then a name and a type.
void offerCreate(const std::vector<std::string_view>& words, Candidates& candidates) {
    if (words.size() == 1) {
        candidates.offer("TABLE");
        return;
    }
    if (words.size() < 4 || words[1] != "TABLE" || words[3] != "(") {
        return;
    }
    const auto definitions = words.begin() + 4;
    const auto close = std::find(definitions, words.end(), std::string_view(")"));
    if (close == words.end()) {
        // A type goes after each definition's name: after an odd number of
        // words other than ",".
        const auto named =
            std::count_if(definitions, close, [](std::string_view w) { return w != ","; });
        if (named % 2 == 1) {
            candidates.offerAll(typeWords);
        }
        return;
    }
    const auto afterClose = close + 1;
    if (afterClose == words.end()) {
        candidates.offer("PRIMARY");
    } else if (afterClose + 1 == words.end() && *afterClose == "PRIMARY") {
        candidates.offer("KEY");
    }
}

// After UPDATE's or DELETE's table name: the columns once SET or WHERE has come.
void offerConditionColumns(const std::vector<std::string_view>& words, size_t nameAt,
                           const DBEngine& engine, Candidates& candidates) {
    const auto rest = words.begin() + static_cast<std::ptrdiff_t>(nameAt) + 1;
    const bool started = std::any_of(rest, words.end(),
                                     [](std::string_view w) { return w == "SET" || w == "WHERE"; });
    if (started) {
        offerColumns(engine, words[nameAt], candidates);
    }
}

}  // namespace

std::vector<std::string> completionCandidates(std::string_view before, std::string_view word,
                                              const DBEngine& engine, const FileLister& files) {
    const std::vector<std::string_view> words = splitWords(before);
    Candidates candidates(word);
    const size_t count = words.size();
    const std::string_view first = count == 0 ? std::string_view() : words[0];
    if (count == 0) {
        candidates.offerAll(statementKeywords);
    } else if (first == "CREATE") {
        offerCreate(words, candidates);
    } else if (first == "INSERT") {
        const bool into = count >= 2 && words[1] == "INTO";
        if (count == 1) {
            candidates.offer("INTO");
        } else if (into && count == 2) {
            offerTables(engine, candidates);
        } else if (into && count == 3) {
            candidates.offer("VALUES");
        } else if (into && count == 4 && words[3] == "VALUES") {
            candidates.offer("FROM");
        }
    } else if (first == "DELETE") {
        const bool from = count >= 2 && words[1] == "FROM";
        if (count == 1) {
            candidates.offer("FROM");
        } else if (from && count == 2) {
            offerTables(engine, candidates);
        } else if (from) {
            offerConditionColumns(words, 2, engine, candidates);
        }
    } else if (first == "UPDATE") {
        if (count == 1) {
            offerTables(engine, candidates);
        } else if (count == 2) {
            candidates.offer("SET");
        } else {
            offerConditionColumns(words, 1, engine, candidates);
        }
    } else if ((first == "SHOW" || first == "CLOSE") && count == 1) {
        offerTables(engine, candidates);
    } else if ((first == "SAVE" || first == "OPEN") && count == 1) {
        offerSaveNames(files, candidates);
    }
    return std::move(candidates).sorted();
}
