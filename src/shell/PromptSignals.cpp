#include "shell/PromptSignals.h"

#include <csignal>
#include <iterator>

namespace {

// Set by the signal handler, read by the wait loop through PromptSignals.
volatile std::sig_atomic_t interruptPending = 0;
volatile std::sig_atomic_t resizePending = 0;
volatile std::sig_atomic_t suspendPending = 0;
volatile std::sig_atomic_t endingPending = 0;  // an ending signal, 0 when none came

void noteSignal(int signal) {
    switch (signal) {
        case SIGINT:
            interruptPending = 1;
            break;
        case SIGWINCH:
            resizePending = 1;
            break;
        case SIGTSTP:
            suspendPending = 1;
            break;
        default:
            endingPending = signal;
            break;
    }
}

// The signals caught at the prompt that do not end the shell.
constexpr int editingSignals[] = {SIGINT, SIGWINCH, SIGTSTP};

// The ending signals of a fixed number. The faults (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGTRAP, SIGSYS) are among them: they are blocked while the line
// editor works, and a fault of the shell's own under a blocked signal gets
// the default action from the kernel anyway, so only one sent from outside
// during the wait is caught. The real-time signals, whose range the C
// library decides at run time, follow.
constexpr int fixedEndingSignals[] = {
    SIGHUP,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

}  // namespace

PromptSignals::PromptSignals() {
    for (int signal : editingSignals) {
        caught[count++] = signal;
    }
    for (int signal : fixedEndingSignals) {
        caught[count++] = signal;
    }
    for (int signal = SIGRTMIN; signal <= SIGRTMAX && count < std::size(caught); ++signal) {
        caught[count++] = signal;
    }

    sigset_t blocked;
    sigemptyset(&blocked);
    for (size_t i = 0; i < count; ++i) {
        sigaddset(&blocked, caught[i]);
    }
    sigprocmask(SIG_BLOCK, &blocked, &previousMask);
    waitMask = previousMask;
    for (int signal : editingSignals) {
        sigdelset(&waitMask, signal);
    }
    interruptPending = 0;
    resizePending = 0;
    suspendPending = 0;
    endingPending = 0;

    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the wait must return on a signal
    action.sa_handler = noteSignal;
    for (size_t i = 0; i < count; ++i) {
        const int signal = caught[i];
        sigaction(signal, &action, &previousActions[i]);
        if (signal != SIGINT && signal != SIGWINCH && previousActions[i].sa_handler == SIG_IGN) {
            sigaction(signal, &previousActions[i], nullptr);
        }
    }
}

PromptSignals::~PromptSignals() {
    for (size_t i = 0; i < count; ++i) {
        sigaction(caught[i], &previousActions[i], nullptr);
    }
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
}

bool PromptSignals::interrupted() const {
    return interruptPending != 0;
}

void PromptSignals::clearInterrupt() {
    interruptPending = 0;
}

bool PromptSignals::takeSuspend() {
    if (suspendPending == 0) {
        return false;
    }
    suspendPending = 0;
    return true;
}

bool PromptSignals::takeResize() {
    if (resizePending == 0) {
        return false;
    }
    resizePending = 0;
    return true;
}

int PromptSignals::endingSignal() const {
    return endingPending;
}

void PromptSignals::stopUntilContinued() {
    struct sigaction stopping {};
    struct sigaction noting {};
    sigemptyset(&stopping.sa_mask);
    stopping.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &stopping, &noting);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(SIGTSTP);  // returns when the shell is continued
    sigprocmask(SIG_BLOCK, &only, nullptr);
    sigaction(SIGTSTP, &noting, nullptr);
}
