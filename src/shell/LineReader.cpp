#include "shell/LineReader.h"

#include <unistd.h>

#include <iostream>
#include <string>
#include <utility>

#include "language/Outcome.h"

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
#include <string_view>
#include <vector>

#include "shell/Completion.h"
#include "shell/PromptSignals.h"
#include "storage/Keywords.h"

namespace {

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
    return line.find_first_not_of(whiteSpace) == std::string::npos;
}

// Drops the line being edited after Ctrl-C: readline's partial state (undo
// list, pending key sequence, incremental search) goes, the terminal returns
// to its normal mode, and the cursor moves to a new line for the next prompt,
// which is drawn once.
void discardLine() {
    // The cursor goes after the whole line first: "^C" and the line feed
    // then follow what was typed instead of overwriting it, and the fresh
    // prompt starts below every row of a line that wraps.
    rl_point = rl_end;
    rl_redisplay();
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
void suspend(PromptSignals& signals) {
    rl_echo_signal_char(SIGTSTP);  // "^Z", when the terminal echoes control keys
    rl_cleanup_after_signal();
    std::fflush(rl_outstream);
    signals.stopUntilContinued();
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

LineReader::LineReader([[maybe_unused]] const DBEngine& engine, [[maybe_unused]] FileSystem& files,
                       bool atTerminal)
    : atTerminal_(atTerminal), typed([](char* into, size_t size) {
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
    rl_completer_word_break_characters = whiteSpace.data();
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
    endedByKey_ = false;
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
    while (!lineComplete) {
        signals.clearInterrupt();
        rl_callback_handler_install(prompt.c_str(), acceptLine);
        while (!lineComplete && !signals.interrupted()) {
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
            if (signals.endingSignal() != 0) {
                endingSignal_ = signals.endingSignal();
                if (endingSignal_ == SIGQUIT) {
                    rl_echo_signal_char(SIGQUIT);  // "^\", when the terminal echoes control keys
                }
                rl_callback_handler_remove();  // the terminal's normal mode
                std::fflush(rl_outstream);
                return false;
            }
            if (signals.takeSuspend()) {
                suspend(signals);
            }
            if (signals.takeResize()) {
                rl_resize_terminal();
            }
        }
        if (!lineComplete) {
            discardLine();
        }
    }
    if (completedLine == nullptr) {
        std::fflush(rl_outstream);
        endedByKey_ = true;  // Ctrl-D on an empty line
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
