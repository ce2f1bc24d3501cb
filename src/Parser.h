// The statement reader: the tokenizer, the dispatcher, one handler per
// statement, and the parsed statement records the handlers fill.
//
// Every handler takes its argument list (the statement's tokens after the
// keyword, normally ending with ";") and the engine, consumes tokens from the
// front, prints its own messages, and gives back the tokens it did not
// consume. After a syntax error that is the failing token and all after it.
// No handler reads past the end of its list. Not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "DBEngine.h"

using TokenList = std::vector<std::string>;

// --- Parsed statement records: plain values, string fields default to "~" ---

class PRelation {
  public:
    PRelation() = default;
    explicit PRelation(std::string name) : name(std::move(name)) {}
    void setPRelation(std::string newName) { name = std::move(newName); }
    std::string getName() const { return name; }

  private:
    std::string name = "~";  //!< the table name
};

class PAttribute {
  public:
    void setPAttributeName(std::string newName) { name = std::move(newName); }
    void setPAttributeType(std::string newType) { type = std::move(newType); }
    void setPAttributeSize(int32_t newSize) { size = newSize; }
    //! Marks the attribute as part of the primary key; nothing clears it.
    void setPAttributeKey() { key = true; }
    std::string getPAttribute() const { return name; }
    std::string getPAttributeType() const { return type; }
    bool getPAttributeKey() const { return key; }
    int32_t getPAttributeSize() const { return size; }

  private:
    std::string name = "~";  //!< the attribute name
    std::string type = "~";  //!< the type text, e.g. INTEGER or VARCHAR
    bool key = false;        //!< part of the primary key
    int32_t size = 0;        //!< the declared length
};

class POperand {
  public:
    void setPOperand(std::string newText) { text = std::move(newText); }
    std::string getPOperand() const { return text; }

  private:
    std::string text = "~";  //!< the operand as written
};

class POp {
  public:
    void setPOp(std::string newText) { text = std::move(newText); }
    std::string getPOp() const { return text; }

  private:
    std::string text = "~";  //!< the operator as written
};

class PComparison {
  public:
    //! Stores the texts in the order left operand, operator, right operand.
    void setPComparison(std::string leftText, std::string opText, std::string rightText) {
        left.setPOperand(std::move(leftText));
        op.setPOp(std::move(opText));
        right.setPOperand(std::move(rightText));
    }
    // Read access, for tests of the records.
    const POp& getOp() const { return op; }
    const POperand& getLeft() const { return left; }
    const POperand& getRight() const { return right; }

  private:
    POp op;
    POperand left;   //!< the operand before the operator
    POperand right;  //!< the operand after the operator
};

// --- The statement reader ---------------------------------------------------

//! Logs the line in the engine's command log, echoes its tokens and
//! dispatches them. Serves typed lines and lines replayed by OPEN alike.
void parse(std::string line, DBEngine& engine);
//! Splits the line at white space (blank, tab, line feed, vertical tab, form
//! feed, carriage return) and prints "TokenList: " with each token followed by
//! two blanks, then a line feed.
TokenList tokenize(const std::string& line);
//! Splits the line at white space, printing nothing.
TokenList splitTokens(const std::string& line);
//! Prints "TokenList: " and a line feed, then each token on a line of its own.
void displayTokenList(const TokenList& tokens);
//! The dispatcher: rejects a non-empty list whose last token is not ";" with
//! "ERROR! missing semicolon " and a line feed, ignores a list whose first
//! token is no statement keyword (or an empty list), else announces the
//! statement and runs its handler on the rest; for INSERT, CREATE, DELETE and
//! UPDATE it then prints "arguments: " and the list the handler gave back.
void par_line(TokenList tokens, DBEngine& engine);

// --- Statement handlers ------------------------------------------------------

TokenList createCMD(TokenList args, DBEngine& engine);
//! Ends the process with status 1 when a value does not fit its column.
TokenList insertCMD(TokenList args, DBEngine& engine);
TokenList updateCMD(TokenList args, DBEngine& engine);
TokenList deleteCMD(TokenList args, DBEngine& engine);
TokenList showCMD(TokenList args, DBEngine& engine);
TokenList saveCMD(TokenList args, DBEngine& engine);
//! Replays NAME.txt line by line through parse. Refuses, with a message, a
//! file it cannot read, one already being replayed (by canonical path) and a
//! replay nested deeper than maxReplayDepth.
TokenList openCMD(TokenList args, DBEngine& engine);
TokenList closeCMD(TokenList args, DBEngine& engine);
//! Ends the process with status 0.
TokenList exitCMD(TokenList args, DBEngine& engine);

//! How many OPEN replays may be active inside one another.
inline constexpr int maxReplayDepth = 100;

//! Flushes standard output and ends the process with `status`. In a build with
//! DBSHELL_END_THROWS (the fuzz target) it throws ProcessEnd instead, so the
//! caller survives.
[[noreturn]] void endProcess(int status);

struct ProcessEnd {
    int status;
};
