#include "LineReader.h"

#include <unistd.h>

#include <iostream>

#include "Outcome.h"

#ifdef DBSHELL_HAVE_READLINE
#include <readline/history.h>
#include <readline/readline.h>
#include <sys/select.h>

#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// Set by the signal handlers, read by the wait loop of readEdited.
volatile std::sig_atomic_t interruptPending = 0;
volatile std::sig_atomic_t resizePending = 0;

void noteInterrupt(int) {
    interruptPending = 1;
}
void noteResize(int) {
    resizePending = 1;
}

// What readline's line callback handed over for the current read.
bool lineComplete = false;
char* completedLine = nullptr;  // malloc'd by readline; nullptr at end of input

// Called by readline when Enter accepts the line (text) or Ctrl-D on an empty
// line ends input (nullptr). Removing the handler here puts the terminal back
// into its normal mode before the statement runs and prints.
void acceptLine(char* text) {
    completedLine = text;
    lineComplete = true;
    rl_callback_handler_remove();
}

bool isBlank(const std::string& line) {
    return line.find_first_not_of(" \t\n\v\f\r") == std::string::npos;
}

// Catches SIGINT and SIGWINCH for as long as it lives, and keeps both blocked
// except while waiting for a key, so that neither can arrive in the middle of
// readline's work. On destruction they are unblocked first (a pending one
// then only sets its flag) and their previous handlers restored after.
class PromptSignals {
  public:
    PromptSignals() {
        sigset_t caught;
        sigemptyset(&caught);
        sigaddset(&caught, SIGINT);
        sigaddset(&caught, SIGWINCH);
        sigprocmask(SIG_BLOCK, &caught, &previousMask);
        waitMask = previousMask;
        sigdelset(&waitMask, SIGINT);
        sigdelset(&waitMask, SIGWINCH);

        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: the wait must return on a signal
        action.sa_handler = noteInterrupt;
        sigaction(SIGINT, &action, &previousInterrupt);
        action.sa_handler = noteResize;
        sigaction(SIGWINCH, &action, &previousResize);
    }
    ~PromptSignals() {
        sigprocmask(SIG_SETMASK, &previousMask, nullptr);
        sigaction(SIGINT, &previousInterrupt, nullptr);
        sigaction(SIGWINCH, &previousResize, nullptr);
    }
    PromptSignals(const PromptSignals&) = delete;
    PromptSignals& operator=(const PromptSignals&) = delete;

    //! The signal mask to wait under: the caller's, with both signals let through.
    const sigset_t* whileWaiting() const { return &waitMask; }

  private:
    sigset_t previousMask;
    sigset_t waitMask;
    struct sigaction previousInterrupt {};
    struct sigaction previousResize {};
};

// Drops the line being edited after Ctrl-C: readline's partial state (undo
// list, pending key sequence, incremental search) goes, the terminal returns
// to its normal mode, and the cursor moves to a new line for the next prompt.
void discardLine() {
    rl_free_line_state();
    rl_callback_sigcleanup();
    rl_echo_signal_char(SIGINT);  // "^C", when the terminal echoes control keys
    rl_cleanup_after_signal();
    rl_callback_handler_remove();
    std::fputc('\n', rl_outstream);
    std::fflush(rl_outstream);
}

bool readerExists = false;

}  // namespace
#endif

LineReader::LineReader() {
#ifdef DBSHELL_HAVE_READLINE
    assert(!readerExists);
    readerExists = true;
    editing_ = isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
    if (!editing_) {
        return;
    }
    rl_readline_name = "dbshell";
    rl_instream = stdin;
    rl_outstream = stdout;
    // The shell handles SIGINT and SIGWINCH itself, and only while a line is
    // edited; readline installs no handlers and leaves LINES and COLUMNS alone.
    rl_catch_signals = 0;
    rl_catch_sigwinch = 0;
    rl_change_environment = 0;
    // Tab is an ordinary white-space character of a statement, not completion.
    rl_inhibit_completion = 1;
    // No configuration: initialisation reads the init file read last, so
    // reading the empty /dev/null first keeps ~/.inputrc, /etc/inputrc and
    // $INPUTRC out.
    rl_read_init_file("/dev/null");
    rl_initialize();
    // A pasted block of statements runs line by line, as it does without
    // line editing, instead of arriving as one line with line feeds in it.
    rl_variable_bind("enable-bracketed-paste", "off");
    using_history();
#endif
}

LineReader::~LineReader() {
#ifdef DBSHELL_HAVE_READLINE
    if (editing_) {
        clear_history();
    }
    readerExists = false;
#endif
}

bool LineReader::readLine(const std::string& prompt, std::string& line) {
    if (editing_) {
        while (readEdited(prompt, line)) {
            if (line.size() <= maxLineLength) {
                return true;
            }
            std::cout << lineTooLongMessage;
        }
        return false;
    }
    // A skipped line is reported, and the next line gets a prompt of its own.
    for (;;) {
        // The prompt is out before the shell waits for the line.
        std::cout << prompt;
        std::cout.flush();
        switch (typed.next(line)) {
            case LineSource::Result::line:
                return true;
            case LineSource::Result::tooLong:
                std::cout << lineTooLongMessage;
                break;
            case LineSource::Result::outOfMemory:
                std::cout << outOfMemoryMessage;
                break;
            case LineSource::Result::end:
            case LineSource::Result::readError:
                return false;
        }
    }
}

#ifdef DBSHELL_HAVE_READLINE
bool LineReader::readEdited(const std::string& prompt, std::string& line) {
    // Readline writes through C's stdout, which does not share std::cout's
    // buffer: everything the last statement printed must be out first.
    std::cout.flush();
    PromptSignals signals;
    lineComplete = false;
    completedLine = nullptr;
    while (!lineComplete) {
        interruptPending = 0;
        rl_callback_handler_install(prompt.c_str(), acceptLine);
        while (!lineComplete && interruptPending == 0) {
            fd_set ready;
            FD_ZERO(&ready);
            FD_SET(STDIN_FILENO, &ready);
            const int count = pselect(STDIN_FILENO + 1, &ready, nullptr, nullptr, nullptr,
                                      signals.whileWaiting());
            if (count > 0) {
                rl_callback_read_char();
            } else if (count < 0 && errno != EINTR) {
                // The terminal cannot be waited on any more: input has ended.
                rl_callback_handler_remove();
                return false;
            }
            if (resizePending != 0) {
                resizePending = 0;
                rl_resize_terminal();
            }
        }
        if (!lineComplete) {
            discardLine();
        }
    }
    if (completedLine == nullptr) {
        return false;
    }
    line.assign(completedLine);
    std::free(completedLine);
    completedLine = nullptr;
    if (!isBlank(line)) {
        add_history(line.c_str());
    }
    return true;
}
#else
bool LineReader::readEdited(const std::string&, std::string&) {
    return false;
}
#endif
