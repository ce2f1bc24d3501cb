#include "statements/Report.h"

#include <new>
#include <string>

#include "statements/Hints.h"

void reportFailure(const Failure& failure, const TokenList& line, const DBEngine& engine,
                   Session& session) {
    OutputSink& writer = session.sink();
    writer.append(failure.message);
    if (!session.explains()) {
        return;
    }
    std::string hint;
    try {
        hint = hintFor(failure, line, engine);
    } catch (const std::bad_alloc&) {
        return;  // the message is out; the hint is only an aid
    }
    if (hint.empty()) {
        return;
    }
    // Some messages leave their line open; the hint has a line of its own.
    if (!failure.message.empty() && failure.message.back() != '\n') {
        writer.append('\n');
    }
    writer.append(hintPrefix);
    writer.append(hint);
    writer.append('\n');
}
