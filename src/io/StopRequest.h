// StopRequest: a request, made from a signal handler, that the running
// statement stop at its next safe point.
//
// The shell sets it when Ctrl-C arrives while a statement runs at a terminal;
// the statement path polls it between the lines of a replay and between rows
// or columns of a display, never in the middle of adding a row. Only a
// lock-free sig_atomic_t is touched, so request() is safe in a handler.
#pragma once

#include <csignal>
#include <cstdint>

class StopRequest {
  public:
    //! Asks the running statement to stop. Async-signal-safe.
    void request() { flag = 1; }
    //! Forgets an earlier request, before the next statement starts.
    void clear() { flag = 0; }
    //! True when a stop has been asked for since the last clear().
    bool requested() const { return flag != 0; }

  private:
    volatile std::sig_atomic_t flag = 0;
};

//! True when `stop` is given and has been asked for: how a long loop polls.
inline bool stopAsked(const StopRequest* stop) {
    return stop != nullptr && stop->requested();
}

//! How many rows a loop over rows passes between two polls: often enough
//! that a stop is felt at once, seldom enough to cost nothing.
inline constexpr int64_t rowsBetweenPolls = 4096;

//! How a loop over rows polls, one row or a run of rows at a time: at its
//! first row, and then at the first row at least rowsBetweenPolls past the
//! last row it polled at.
class StopPoll {
  public:
    //! Polls `stop`, which may be null (never asked), and must outlive it.
    explicit StopPoll(const StopRequest* stop) : request(stop) {}
    //! True when the loop, at row `row` (rows only go forward), polls and
    //! `stop` has been asked for.
    bool stoppedAt(int64_t row) {
        if (row < nextPoll) {
            return false;
        }
        nextPoll = row + rowsBetweenPolls;
        return stopAsked(request);
    }

  private:
    const StopRequest* request;
    int64_t nextPoll = 0;
};
