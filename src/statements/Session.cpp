#include "statements/Session.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <utility>

namespace {

// The sink behind `out`, or a new one that forwards to it when its buffer is
// of another kind.
std::unique_ptr<ForwardingSink> forwardingFor(std::ostream& out) {
    if (dynamic_cast<OutputSink*>(out.rdbuf()) != nullptr) {
        return nullptr;
    }
    return std::make_unique<ForwardingSink>(out);
}

}  // namespace

Session::Session(std::ostream& out, FileSystem& files, bool interactive, bool explains)
    : output(out),
      forwarding(forwardingFor(out)),
      writer(forwarding ? *forwarding : *static_cast<OutputSink*>(out.rdbuf())),
      fileSystem(files),
      isInteractive(interactive),
      explaining(explains) {}

bool Session::isReplaying(const ReplayIdentity& file) const {
    return std::any_of(replays.begin(), replays.end(), [&](const ReplayIdentity& running) {
        return running.path == file.path ||
               (running.device == file.device && running.inode == file.inode);
    });
}

void Session::enterReplay(ReplayIdentity file, std::string name) {
    noteOwnFile(file.device, file.inode);  // a SAVE may replace it without asking
    if (replays.empty()) {
        changedByReplay.clear();
        lastReplayLines = 0;
    }
    places.reserve(replays.size() + 1);  // the two lists grow together or not at all
    replays.push_back(std::move(file));
    places.push_back(ReplayPlace{std::move(name), 0});
    ++replaysStarted;
}

void Session::leaveReplay() {
    assert(!replays.empty());
    replays.pop_back();
    if (replays.empty()) {
        lastReplayLines = places.back().line;
        ++outermostReplays;
    }
    places.pop_back();
}

namespace {

// Adds `name` to `names` unless it is there already.
void addOnce(std::vector<std::string>& names, std::string_view name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        names.emplace_back(name);
    }
}

}  // namespace

void Session::noteChanged(std::string_view name) {
    if (!isInteractive) {
        return;  // a script's work is its file's: nothing is asked before it ends
    }
    // The table changed last is most often the one changed again (rows of one table).
    // The change has been made: a note that memory cannot hold is only lost.
    try {
        if (unsaved.empty() || unsaved.back() != name) {
            addOnce(unsaved, name);
        }
        if (!replays.empty() && (changedByReplay.empty() || changedByReplay.back() != name)) {
            addOnce(changedByReplay, name);
        }
    } catch (const std::bad_alloc&) {
    }
}

void Session::noteOwnFile(dev_t device, ino_t inode) {
    if (!isInteractive || isOwnFile(device, inode)) {
        return;  // only a person's SAVE asks before replacing a file
    }
    try {
        ownFiles.emplace_back(device, inode);
    } catch (const std::bad_alloc&) {
        // Not remembered: a SAVE of it asks once more.
    }
}

bool Session::isOwnFile(dev_t device, ino_t inode) const {
    return std::find(ownFiles.begin(), ownFiles.end(), std::pair(device, inode)) != ownFiles.end();
}
