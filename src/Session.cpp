/*
 * Keeps the replays in progress as a stack of canonical paths: each enterReplay needs one later
 * leaveReplay, which removes the innermost path.
 */
#include "Session.h"

#include <algorithm>
#include <cassert>
#include <utility>

Session::Session(std::ostream& out, bool interactive) : output(out), isInteractive(interactive) {}

bool Session::isReplaying(const std::string& path) const {
    return std::find(replays.begin(), replays.end(), path) != replays.end();
}

void Session::enterReplay(std::string path) {
    replays.push_back(std::move(path));
}

void Session::leaveReplay() {
    assert(!replays.empty());
    replays.pop_back();
}
