// Report: how a failure reaches the person or the script that caused it.
#pragma once

#include "statements/Outcome.h"
#include "statements/Session.h"
#include "statements/TokenList.h"

//! Writes the failure's message to the session's stream exactly as it
//! stands. `line` holds the tokens of the line that failed (any of them may
//! have been dropped from its front).
void reportFailure(const Failure& failure, const TokenList& line, Session& session);
