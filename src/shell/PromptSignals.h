// PromptSignals: the signals a terminal sends while the shell waits at the
// prompt for a key, caught only for that wait.
//
// Three of them leave the shell running: Ctrl-C (SIGINT, the line is
// discarded), Ctrl-Z (SIGTSTP, the shell stops until continued) and a resize
// (SIGWINCH). The others are the ending signals: every signal whose default
// action ends the process and that a handler may catch, except SIGINT and
// SIGXFSZ (ignored by the shell, so that a save past the file size limit
// fails instead); the real-time signals are among them. Left at their
// default, they would end the shell with the terminal still without echo and
// canonical mode; caught, they end input, and the line reader restores the
// terminal first. Each caught signal is only noted here; the wait loop asks
// what came and acts on it.
//
// Signals are process-wide: at most one PromptSignals exists at a time. Not
// thread-safe.
#pragma once

#include <csignal>
#include <cstddef>

class PromptSignals {
  public:
    //! Catches the prompt's signals and blocks them, so that none arrives in
    //! the middle of the line editor's work; they are let through only while
    //! waiting under whileWaiting(). Ctrl-Z and the ending signals are left
    //! alone when the shell was started with them ignored (as nohup does for
    //! SIGHUP), and an ending signal the shell was started with blocked stays
    //! blocked while waiting too. Starts with no signal noted.
    PromptSignals();
    //! Restores the previous handlers first and then the previous signal
    //! mask: a signal pending by then is handled as it is while a statement
    //! runs.
    ~PromptSignals();
    PromptSignals(const PromptSignals&) = delete;
    PromptSignals& operator=(const PromptSignals&) = delete;

    //! The signal mask to wait under (for pselect): the caller's, with Ctrl-C,
    //! Ctrl-Z and resizes let through.
    const sigset_t* whileWaiting() const { return &waitMask; }

    //! True once Ctrl-C has come since clearInterrupt() (or construction).
    bool interrupted() const;
    //! Forgets a Ctrl-C noted.
    void clearInterrupt();
    //! True when Ctrl-Z has come since the last call.
    bool takeSuspend();
    //! True when the terminal was resized since the last call.
    bool takeResize();
    //! The ending signal that came, 0 while none has.
    int endingSignal() const;

    //! Stops the shell as the default action of SIGTSTP would, returning once
    //! it is continued (fg), with Ctrl-Z caught and blocked again.
    void stopUntilContinued();

  private:
    int caught[NSIG] = {};  // at most one entry per signal number
    size_t count = 0;
    sigset_t previousMask;
    sigset_t waitMask;
    struct sigaction previousActions[NSIG] {};
};
