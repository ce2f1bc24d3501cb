// The statements on the catalog, the save files and the session: SHOW, SAVE,
// OPEN, CLOSE and EXIT.
//
// Each handler takes its argument list (the tokens after the keyword), the
// engine and the session, and gives back its argument list, which the
// dispatcher does not print. SHOW and CLOSE warn with "Syntax error!" and a
// line feed when the list holds more than three tokens, SAVE and OPEN when it
// holds more than two; the statement then runs on its first token all the
// same, whatever it is (";" too).
#pragma once

#include "engine/DBEngine.h"
#include "statements/Outcome.h"
#include "statements/Session.h"

//! Displays the first table of that name, after the lookup's message when
//! there is none (the first table of the catalog then, or nothing). Its
//! outcome is interrupted when the session's stop request was made by the
//! time the display returns.
HandlerResult showCMD(TokenList& args, DBEngine& engine, Session& session);
//! Writes the command log to NAME.txt (see DBEngine::save).
HandlerResult saveCMD(TokenList& args, DBEngine& engine, Session& session);
//! Replays NAME.txt line by line through parse (see replaySaveFile). Its
//! outcome is the replay's: a replayed line that ends the session ends it,
//! and a stopped replay, at any depth, gives an interrupted outcome.
HandlerResult openCMD(TokenList& args, DBEngine& engine, Session& session);
//! Removes every table of that name from the catalog; no message.
HandlerResult closeCMD(TokenList& args, DBEngine& engine, Session& session);
//! Ends the session with status 0; the tokens are not looked at.
HandlerResult exitCMD(TokenList& args, DBEngine& engine, Session& session);
