// KeepingWork: what a person at a terminal is told so that no work is lost
// without a word, and what the statements that keep or load work report.
//
// Every function here writes only when the session explains itself (a
// person types at a terminal and reads it there); a script's output and its
// save files never change. Each writes through the session's stream.
#pragma once

#include <string>

#include "engine/DBEngine.h"
#include "statements/Session.h"

//! Before the shell leaves at a person's EXIT ; or Ctrl-D: true when it may.
//! It may not when tables changed since the last SAVE (or since start-up)
//! and the person's act just before was not already warned: it then writes
//! what would be lost, how to keep it and how to leave all the same, and
//! notes the warning, so that the next act leaves.
bool mayLeave(Session& session);

//! Before SAVE replaces `file` (NAME.txt): true when it must not yet, because
//! the file is there and this session neither wrote nor opened it, and this
//! SAVE was not held before. It then writes how many lines the file holds
//! and that the same SAVE typed again replaces it, and notes the hold. Only
//! a typed SAVE is held; a replayed one writes as it always did.
bool holdSave(const std::string& file, const std::string& name, Session& session);

//! After SAVE wrote `file` from the name `name`: nothing is unsaved any
//! more, and the file is the session's own. At a terminal, a name that ends
//! in .txt is told that SAVE added .txt once more.
void noteSaved(const std::string& file, const std::string& name, Session& session);

//! After a typed OPEN of `file` whose replay ran: one line with the lines it
//! replayed and each table it changed, with the rows that table holds now.
void reportReplay(const std::string& file, const DBEngine& engine, Session& session);

//! After QUERY ... INTO kept its result: the table's name and its rows.
void reportKept(const Relation& table, Session& session);
