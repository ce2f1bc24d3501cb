// LineReader: reads the lines of the interactive loop, one per call, each
// after the prompt.
//
// When the shell was built with GNU readline and standard input and standard
// output are both terminals, a line is read with line editing (arrow keys,
// Ctrl-A/Ctrl-E, Backspace, ...) and every non-blank line read is kept in an
// in-memory history for this run, recalled with the Up arrow. Readline then
// reads no init file and keeps no history file. Ctrl-C while a line is being
// edited discards that line and shows a fresh prompt.
//
// Otherwise (a pipe, a file, or a build without readline) the prompt goes to
// std::cout, which is flushed, and the line is read from standard input in
// large blocks, as getline would split it: readline is not even initialised,
// and no signal is touched.
//
// Either way, a line longer than maxLineLength is not given: the reader
// prints lineTooLongMessage (outOfMemoryMessage for a line that cannot be
// held) and reads the next line after a new prompt. Without line editing the
// skipped line is dropped block by block, never held whole.
//
// Readline's state is global: at most one LineReader exists at a time. Not
// thread-safe.
#pragma once

#include <unistd.h>

#include <string>

#include "LineSource.h"

class LineReader {
  public:
    //! Chooses line editing or plain reading from what standard input and output are.
    LineReader();
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Writes `prompt` (no line break), then reads one line into `line`, without
    // its line feed; a last line that has no line feed still counts. Gives
    // false when input is exhausted (Ctrl-D on an empty line, with line
    // editing) or cannot be read, leaving `line` unspecified. With line editing, std::cout is
    // flushed before the prompt, a Ctrl-C starts the read over with a fresh
    // prompt, and SIGINT is caught only while the call waits for keys.
    bool readLine(const std::string& prompt, std::string& line);

    //! True when lines are read with line editing and history.
    bool editing() const { return editing_; }

  private:
    bool readEdited(const std::string& prompt, std::string& line);

    bool editing_ = false;
    LineSource typed{STDIN_FILENO};  //!< the lines read without line editing
};
