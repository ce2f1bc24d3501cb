#include "shell/LineReader.h"

#include <unistd.h>

#include <iostream>
#include <string>
#include <utility>

#include "statements/Outcome.h"

#ifdef DBSHELL_HAVE_READLINE
#include <readline/history.h>
#include <readline/readline.h>
#include <sys/select.h>

#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "shell/Completion.h"

namespace {

// Set by the signal handler, read by the wait loop of readEdited.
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

// The ending signals: every signal whose default action ends the process and
// that a handler may catch, except SIGINT (Ctrl-C discards the line being
// edited) and SIGXFSZ (ignored by the shell, so that a save past the file
// size limit fails instead). Left at their default, they would end the shell
// with the terminal still without echo and canonical mode. The faults
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS) are among them: they are
// blocked while readline works, and a fault of the shell's own under a
// blocked signal gets the default action from the kernel anyway, so only one
// sent from outside during the wait is caught. The real-time signals, whose
// range the C library decides at run time, follow.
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

// Catches the prompt's signals for as long as it lives, and keeps them
// blocked except while waiting for a key, so that none can arrive in the
// middle of readline's work. On destruction their previous handlers are
// restored first, and then they are unblocked: a signal pending by then is
// handled as it is while a statement runs.
//
// Ctrl-Z and the ending signals are left alone when the shell was started
// with them ignored (as nohup does for SIGHUP), and an ending signal the
// shell was started with blocked stays blocked while waiting too.
class PromptSignals {
  public:
    PromptSignals() {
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

        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: the wait must return on a signal
        action.sa_handler = noteSignal;
        for (size_t i = 0; i < count; ++i) {
            const int signal = caught[i];
            sigaction(signal, &action, &previousActions[i]);
            if (signal != SIGINT && signal != SIGWINCH &&
                previousActions[i].sa_handler == SIG_IGN) {
                sigaction(signal, &previousActions[i], nullptr);
            }
        }
    }
    ~PromptSignals() {
        for (size_t i = 0; i < count; ++i) {
            sigaction(caught[i], &previousActions[i], nullptr);
        }
        sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    }
    PromptSignals(const PromptSignals&) = delete;
    PromptSignals& operator=(const PromptSignals&) = delete;

    //! The signal mask to wait under: the caller's, with Ctrl-C, Ctrl-Z and
    //! resizes let through.
    const sigset_t* whileWaiting() const { return &waitMask; }

  private:
    int caught[NSIG] = {};  // at most one entry per signal number
    size_t count = 0;
    sigset_t previousMask;
    sigset_t waitMask;
    struct sigaction previousActions[NSIG] {};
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

// Ctrl-Z: stops the shell with the terminal in its normal mode, as the
// default action of SIGTSTP would, and once it is continued takes the
// terminal back and draws the prompt and the line again on a fresh line.
void suspend() {
    rl_echo_signal_char(SIGTSTP);  // "^Z", when the terminal echoes control keys
    rl_cleanup_after_signal();
    std::fflush(rl_outstream);
    struct sigaction stopping {};
    struct sigaction caught {};
    sigemptyset(&stopping.sa_mask);
    stopping.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &stopping, &caught);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(SIGTSTP);  // returns when the shell is continued
    sigprocmask(SIG_BLOCK, &only, nullptr);
    sigaction(SIGTSTP, &caught, nullptr);
    rl_reset_after_signal();
    rl_forced_update_display();
}

// Completion: the candidates of the last Tab, handed to readline one by one.
// Readline's callbacks take no context of their own, so what they read is here.
const DBEngine* completionEngine = nullptr;
FileSystem* completionFiles = nullptr;
std::vector<std::string> candidates;
size_t nextCandidate = 0;

char* candidateAt(const char* /*word*/, int state) {
    if (state == 0) {
        nextCandidate = 0;
    }
    if (nextCandidate >= candidates.size()) {
        return nullptr;
    }
    return strdup(candidates[nextCandidate++].c_str());  // readline frees it
}

char** completeWord(const char* word, int start, int /*end*/) {
    rl_attempted_completion_over = 1;  // no file names when no candidate fits
    candidates =
        completionCandidates(std::string_view(rl_line_buffer, static_cast<size_t>(start)), word,
                             *completionEngine, [] { return completionFiles->regularFiles("."); });
    // A type word ending in "(" is finished by its length in the same token.
    if (candidates.size() == 1 && candidates.front().back() == '(') {
        rl_completion_suppress_append = 1;
    }
    return rl_completion_matches(word, candidateAt);
}

bool readerExists = false;

}  // namespace
#endif

LineReader::LineReader([[maybe_unused]] const DBEngine& engine, [[maybe_unused]] FileSystem& files)
    : atTerminal_(isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1),
      typed([](char* into, size_t size) {
          std::cout.flush();
          return readDescriptor(STDIN_FILENO, into, size);
      }) {
#ifdef DBSHELL_HAVE_READLINE
    assert(!readerExists);
    readerExists = true;
    editing_ = atTerminal_;
    if (!editing_) {
        return;
    }
    completionEngine = &engine;
    completionFiles = &files;
    rl_readline_name = "dbshell";
    rl_instream = stdin;
    rl_outstream = stdout;
    // The shell handles the signals itself, and only while a line is edited;
    // readline installs no handlers and leaves LINES and COLUMNS alone.
    rl_catch_signals = 0;
    rl_catch_sigwinch = 0;
    rl_change_environment = 0;
    // Tokens are separated by white space alone, so a word to complete
    // starts after the last white space before the cursor.
    rl_attempted_completion_function = completeWord;
    rl_completer_word_break_characters = " \t\n\v\f\r";
    rl_completer_quote_characters = nullptr;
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
        completionEngine = nullptr;
        completionFiles = nullptr;
    }
    readerExists = false;
#endif
}

bool LineReader::readLine(const std::string& prompt, std::string& line) {
    bool read = false;
    if (editing_) {
        read = nextEdited(prompt, line);
    } else {
        read = readTyped(prompt, line);
    }
    if (!read && atTerminal_) {
        std::cout << '\n';
        std::cout.flush();
    }
    return read;
}

void LineReader::dropFollowing() {
    hasFollowing_ = false;
    following_ = std::string();
    followingAt_ = 0;
}

bool LineReader::nextEdited(const std::string& prompt, std::string& line) {
    for (;;) {
        if (hasFollowing_) {
            // The next line of a typed line, shown after a prompt of its own
            // as though it had been typed there.
            std::cout << prompt;
            const size_t end = following_.find('\n', followingAt_);
            const size_t length =
                (end == std::string::npos ? following_.size() : end) - followingAt_;
            line.assign(following_, followingAt_, length);
            if (end == std::string::npos) {
                dropFollowing();
            } else {
                followingAt_ = end + 1;
            }
            if (line.size() > maxLineLength) {
                std::cout << lineTooLongMessage;
                continue;
            }
            std::cout << line << '\n';
            return true;
        }
        if (!readEdited(prompt, line)) {
            return false;
        }
        // A line feed typed into the line (Ctrl-V Ctrl-J) ends a line, as it
        // does in a pipe: what follows it is given by the next calls.
        if (const size_t end = line.find('\n'); end != std::string::npos) {
            following_ = std::move(line);
            followingAt_ = end + 1;
            hasFollowing_ = true;
            line.assign(following_, 0, end);
        }
        if (line.size() > maxLineLength) {
            std::cout << lineTooLongMessage;
            continue;
        }
        return true;
    }
}

bool LineReader::readTyped(const std::string& prompt, std::string& line) {
    // A skipped line is reported, and the next line gets a prompt of its own.
    for (;;) {
        std::cout << prompt;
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
    rl_reset_screen_size();  // the terminal may have been resized while a statement ran
    lineComplete = false;
    completedLine = nullptr;
    endingPending = 0;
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
                std::fflush(rl_outstream);
                return false;
            }
            if (endingPending != 0) {
                endingSignal_ = endingPending;
                if (endingSignal_ == SIGQUIT) {
                    rl_echo_signal_char(SIGQUIT);  // "^\", when the terminal echoes control keys
                }
                rl_callback_handler_remove();  // the terminal's normal mode
                std::fflush(rl_outstream);
                return false;
            }
            if (suspendPending != 0) {
                suspendPending = 0;
                suspend();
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
        std::fflush(rl_outstream);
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
