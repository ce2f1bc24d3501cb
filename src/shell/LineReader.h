// LineReader: reads the lines of the interactive loop, one per call, each
// after the prompt.
//
// When the shell was built with GNU readline and standard input and standard
// output are both terminals, a line is read with line editing (arrow keys,
// Ctrl-A/Ctrl-E, Backspace, ...) and every non-blank line read is kept in an
// in-memory history for this run, recalled with the Up arrow. Readline then
// reads no init file and keeps no history file. While a line is edited:
//   - Tab completes the word before the cursor from the statement so far,
//     the engine's catalog and the save files of the working directory, as
//     the file interface lists them (see completionCandidates), and a second
//     Tab lists the choices; a word completed whole is followed by a blank,
//     except a type word ending in "(", whose length follows in the same
//     token;
//   - Ctrl-C discards the line and shows a fresh prompt;
//   - Ctrl-Z puts the terminal back into its normal mode and stops the shell;
//     when it is continued (fg), the prompt and the line are drawn again;
//   - a resize of the terminal is followed;
//   - a signal that would end the shell (SIGTERM, SIGHUP, SIGQUIT from
//     Ctrl-\, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, ...: every signal that ends
//     a process by default, but SIGINT and the SIGXFSZ the shell ignores)
//     puts the terminal back into its normal mode and ends input, and
//     endingSignal() tells which one came.
// A typed line that holds line feeds (Ctrl-V Ctrl-J, or a line recalled that
// holds them) is given as the lines it holds, one per call, as a pipe would
// give them; each after the first is written after a prompt of its own, as
// though it had been typed there.
//
// Otherwise (a pipe, a file, or a build without readline) the prompt goes to
// the standard output stream and the line is read from standard input in
// large blocks, as getline would split it; that stream is flushed before
// each block is read.
// Readline is not even initialised, and no signal is touched.
//
// Either way, a line longer than maxLineLength is not given: the reader
// prints lineTooLongMessage (outOfMemoryMessage for a line that cannot be
// held) and reads the next line after a new prompt. Without line editing the
// skipped line is dropped block by block, never held whole.
//
// At a terminal, with or without readline, the end of input writes a line
// feed after the prompt, so that whatever the terminal shows next starts a
// line of its own.
//
// Readline's state is global: at most one LineReader exists at a time. Not
// thread-safe.
#pragma once

#include <string>

#include "engine/DBEngine.h"
#include "io/FileSystem.h"
#include "io/LineSource.h"

class LineReader {
  public:
    //! Edits lines when `atTerminal` (standard input and output are both
    //! terminals, as the session knows: Session::explains) and the build has
    //! readline, and reads them plainly otherwise. Completion reads the
    //! catalog of `engine` and lists save names through `files`; both must
    //! outlive the reader.
    LineReader(const DBEngine& engine, FileSystem& files, bool atTerminal);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Writes `prompt` (no line break), then reads one line into `line`, without
    // its line feed; a last line that has no line feed still counts. Gives
    // false when input is exhausted (Ctrl-D on an empty line, with line
    // editing), cannot be read or, with line editing, an ending signal came
    // while waiting, leaving `line` unspecified. With line editing, standard
    // output's stream is flushed before the prompt, a Ctrl-C starts the read over with a fresh
    // prompt, and SIGINT, SIGTSTP, SIGWINCH and the ending signals are caught
    // only while the call waits for keys (PromptSignals.h); a line that follows a line feed of
    // the line typed before is given without waiting.
    bool readLine(const std::string& prompt, std::string& line);

    //! Drops the lines of the typed line that are still to be given, as the
    //! terminal drops keys typed ahead on Ctrl-C.
    void dropFollowing();

    //! True when the last readLine gave false because the person ended
    //! input with Ctrl-D on an empty line, with line editing: the next
    //! readLine reads on from the terminal.
    bool endedByKey() const { return endedByKey_; }

    //! True when lines are read with line editing and history.
    bool editing() const { return editing_; }
    //! The signal that ended input while a line was edited, else 0. The
    //! caller is expected to end the program by it.
    int endingSignal() const { return endingSignal_; }

  private:
    bool nextEdited(const std::string& prompt, std::string& line);
    bool readEdited(const std::string& prompt, std::string& line);
    bool readTyped(const std::string& prompt, std::string& line);

    bool atTerminal_ = false;
    bool editing_ = false;
    int endingSignal_ = 0;
    bool endedByKey_ = false;
    // The typed line whose lines after its first line feed are still to be
    // given, from followingAt_ on, while hasFollowing_.
    std::string following_;
    size_t followingAt_ = 0;
    bool hasFollowing_ = false;
    // The lines read without line editing. Everything written so far, the
    // prompt included, is flushed before each read from standard input, so it
    // is out before the shell waits; lines already in the block need no flush.
    LineSource typed;
};
