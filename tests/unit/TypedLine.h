// A line typed by a person at a terminal, as the query tests run it.
#pragma once

#include <sstream>
#include <string>

#include "engine/DBEngine.h"
#include "io/FileSystem.h"
#include "io/StopRequest.h"
#include "language/Outcome.h"
#include "statements/Dispatcher.h"
#include "statements/Session.h"

//! What `line` prints after its announcement when a person types it (with
//! hints when `explains`), or "(not run) " and all it printed when no
//! statement was announced; `last` receives the line's outcome.
inline std::string typedAnswer(const std::string& line, DBEngine& engine, FileSystem& files,
                               StopRequest& stop, Outcome& last, bool explains) {
    std::ostringstream out;
    Session session(out, files, true, explains);
    session.setStopRequest(&stop);
    last = runLine(line, engine, session);
    const std::string text = out.str();
    const size_t at = text.find("Command: ");
    return at == std::string::npos ? "(not run) " + text : text.substr(text.find('\n', at) + 1);
}
