#include "statements/Report.h"

#include <new>
#include <string>
#include <vector>

#include "statements/Hints.h"
#include "statements/LineMend.h"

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
