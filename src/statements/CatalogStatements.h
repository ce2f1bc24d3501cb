// The statements on the catalog, the save files and the session: SHOW, SAVE,
// OPEN, CLOSE and EXIT.
//
// Each handler takes its argument list (the tokens after the keyword), the
// engine and the session, and gives the statement's outcome; the dispatcher
// does not print what is left of the list. SHOW and CLOSE warn with "Syntax
// error!" and a line feed (a warning, through reportFailure, noted in the
// outcome) when the list holds more than three tokens, SAVE and OPEN when it
// holds more than two; the statement then runs on its first token all the
// same, whatever it is (";" too, but for SAVE and OPEN at a terminal, which
// refuse it with a hint and touch no file). SAVE warns once it has written
// its file.
#pragma once

#include "engine/DBEngine.h"
#include "language/Outcome.h"
#include "language/TokenList.h"
#include "statements/Session.h"

//! Displays the first table of that name, after the lookup's message when
//! there is none (the first table of the catalog then, or nothing). Its
//! outcome is interrupted when the session's stop request was made by the
//! time the display returns.
Outcome runShow(TokenList& args, DBEngine& engine, Session& session);
//! Writes the command log to NAME.txt (see DBEngine::save).
Outcome runSave(TokenList& args, DBEngine& engine, Session& session);
//! Replays NAME.txt line by line through runLine (see replaySaveFile). Its
//! outcome is the replay's: a replayed line that ends the session ends it,
//! and a stopped replay, at any depth, gives an interrupted outcome.
Outcome runOpen(TokenList& args, DBEngine& engine, Session& session);
//! Removes every table of that name from the catalog; no message. When no
//! table has the name, the outcome is a failure without a message, whose
//! hint names the nearest table.
Outcome runClose(TokenList& args, DBEngine& engine, Session& session);
//! Ends the session with status 0; the tokens are not looked at. Read from a
//! replayed file while a person types the lines, it ends every replay instead
//! (Outcome::replaysEnded), with a hint, and the session goes on.
Outcome runExit(TokenList& args, DBEngine& engine, Session& session);
