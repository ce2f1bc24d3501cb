#include "statements/Session.h"

#include <algorithm>
#include <cassert>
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
    places.reserve(replays.size() + 1);  // the two lists grow together or not at all
    replays.push_back(std::move(file));
    places.push_back(ReplayPlace{std::move(name), 0});
    ++replaysStarted;
}

void Session::leaveReplay() {
    assert(!replays.empty());
    replays.pop_back();
    places.pop_back();
}
