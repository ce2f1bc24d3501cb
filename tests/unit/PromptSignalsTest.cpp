// The prompt's signals: held back while the line editor works, let through
// and noted during the wait, and put back as they were afterwards; a signal
// the shell was started with ignored stays ignored.
#include <gtest/gtest.h>
#include <sys/select.h>

#include <csignal>
#include <ctime>

#include "shell/PromptSignals.h"

namespace {

// Waits under the prompt's mask without waiting for anything, so that the
// signals it lets through are delivered.
void waitBriefly(const PromptSignals& signals) {
    const timespec none{};
    ::pselect(0, nullptr, nullptr, nullptr, &none, signals.whileWaiting());
}

sighandler_t handlerOf(int signal) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

TEST(PromptSignals, NotedOnlyWhileWaitingAndPutBackAfter) {
    {
        PromptSignals signals;
        std::raise(SIGWINCH);
        std::raise(SIGINT);
        std::raise(SIGTERM);
        EXPECT_FALSE(signals.takeResize()) << "delivered while the editor works";
        EXPECT_FALSE(signals.interrupted());
        EXPECT_EQ(signals.endingSignal(), 0);

        waitBriefly(signals);
        EXPECT_TRUE(signals.takeResize());
        EXPECT_FALSE(signals.takeResize()) << "a resize is taken once";
        EXPECT_TRUE(signals.interrupted());
        signals.clearInterrupt();
        EXPECT_FALSE(signals.interrupted());
        EXPECT_EQ(signals.endingSignal(), SIGTERM);
        EXPECT_FALSE(signals.takeSuspend());
    }
    EXPECT_EQ(handlerOf(SIGWINCH), SIG_DFL);
    EXPECT_EQ(handlerOf(SIGTERM), SIG_DFL);
    sigset_t blocked;
    sigprocmask(SIG_SETMASK, nullptr, &blocked);
    EXPECT_EQ(sigismember(&blocked, SIGINT), 0);
}

TEST(PromptSignals, SignalIgnoredAtStartStaysIgnored) {
    // As nohup starts a program: SIGHUP ignored.
    std::signal(SIGHUP, SIG_IGN);
    {
        PromptSignals signals;
        EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
        std::raise(SIGHUP);
        waitBriefly(signals);
        EXPECT_EQ(signals.endingSignal(), 0);
    }
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    std::signal(SIGHUP, SIG_DFL);
}

}  // namespace
