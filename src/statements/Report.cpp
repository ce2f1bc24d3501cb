#include "statements/Report.h"

#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "hints/Hints.h"
#include "hints/LineMend.h"
#include "statements/Dispatcher.h"

namespace {

// Where the replays in progress stand, innermost first: "inner.txt:2
// (opened at pets.txt:4)"; empty outside any replay. A deep nesting names
// its innermost places only.
std::string replayLocation(const std::vector<ReplayPlace>& places) {
    constexpr size_t outerShown = 3;
    std::string text;
    const auto place = [](const ReplayPlace& each) {
        return each.file + ':' + std::to_string(each.line);
    };
    for (size_t i = places.size(); i-- > 0;) {
        const size_t outer = places.size() - 1 - i;  // how many places it lies out
        if (outer == 0) {
            text = place(places[i]);
        } else if (outer <= outerShown) {
            text += outer == 1 ? " (opened at " : ", at ";
            text += place(places[i]);
        } else {
            text += ", ...";
            break;
        }
    }
    if (places.size() > 1) {
        text += ')';
    }
    return text;
}

// What the mended line would meet if it were typed now: it runs against
// empty tables of the catalog's names and columns, and the first refusal
// it meets is given as "; then: " and that refusal's hint (or message);
// empty when it would run. SAVE and OPEN, which touch files, are not run.
// Prints nothing and changes neither the engine nor the session.
std::string nextProblem(const MendedLine& mended, const DBEngine& engine, Session& session) {
    const std::string_view keyword = std::string_view(mended.text).substr(0, mended.text.find(' '));
    if (keyword == keyword::save || keyword == keyword::open) {
        return {};
    }
    // Empty tables of the catalog's names and columns, in a session of their own.
    DBEngine trialEngine(session.files());
    for (const auto& table : engine.viewRelations()) {
        std::vector<Attribute> columns;
        for (const Attribute& column : table->viewAttributes()) {
            columns.emplace_back(column.getName(), column.getType(), column.isKey(),
                                 column.getLength());
        }
        trialEngine.createTable(table->getTableName(), std::move(columns));
    }
    std::ostringstream out;
    Session trial(out, session.files(), true, true);
    const Outcome outcome = runLine(mended.text, trialEngine, trial);
    const Failure* failure = outcome.failure();
    if (failure == nullptr || !refusesTheLine(failure->kind)) {
        return {};
    }
    const std::string said = out.str();
    const size_t hint = said.find(hintPrefix);
    if (hint != std::string::npos) {
        const size_t from = hint + hintPrefix.size();
        return "; then: " + said.substr(from, said.find('\n', from) - from);
    }
    std::string message = failure->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    return message.empty() ? std::string() : "; then: " + message;
}

}  // namespace

void reportFailure(const Failure& failure, const TokenList& line, const DBEngine& engine,
                   Session& session, bool mendLine) {
    OutputSink& writer = session.sink();
    writer.append(failure.message);
    if (!session.explains()) {
        return;
    }
    std::string hint;
    std::string where;
    try {
        hint = hintFor(failure, line, engine, mendLine);
        // What a typed line, mended, would meet next; a replayed line is the
        // file's to mend, and a file of such lines is not tried line by line.
        const std::optional<MendedLine> mended =
            mendLine ? lineToMend(failure, line) : std::nullopt;
        if (mended && session.replayDepth() == 0) {
            hint += nextProblem(*mended, engine, session);
        }
        where = replayLocation(session.replayPlaces());
    } catch (const std::bad_alloc&) {
        return;  // the message is out; the hint is only an aid
    }
    if (hint.empty() && (where.empty() || failure.message.empty())) {
        return;
    }
    // Some messages leave their line open; the hint has a line of its own.
    if (!failure.message.empty() && failure.message.back() != '\n') {
        writer.append('\n');
    }
    writer.append(hintPrefix);
    if (!where.empty()) {
        // A message from a replayed line names the file and the line to mend.
        writer.append(where);
        writer.append(": ");
    }
    writer.append(hint.empty() ? std::string_view("this line of the file") : hint);
    writer.append('\n');
}
