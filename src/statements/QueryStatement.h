// The QUERY statement: a question a person at a terminal asks the tables,
// answered as rows (see QueryParser for its form, QueryEvaluator for what
// each word does). The dispatcher runs it only when a person types the
// lines; to a script QUERY begins no statement.
#pragma once

#include "engine/DBEngine.h"
#include "language/Outcome.h"
#include "language/TokenList.h"
#include "statements/Session.h"

//! QUERY query [ INTO name ] ;
//! Reads the query, runs it on the columns alone first, so that every
//! refusal comes before a row is read, then on the rows, and writes the
//! result with displayRows. With INTO, the result is then kept as a new
//! table of that name. Refused, each message a line of its own: the query's
//! syntax errors (see parseQuery); FAILURE TO FIND for a table no table has;
//! the engine's messages for a column the term lacks ("Failure to return:
//! the requested attribute does not exist."), a RENAME of another number of
//! names and a UNION or MINUS of other columns (its first line); "FAILURE TO
//! CREATE: a Relation with this name exists already." for INTO a name a
//! table has; "FAILURE TO CREATE: a save file could not rebuild this
//! table." for INTO a result whose names or cells hold white space. A
//! product of more rows than a table holds is refused as memory that ran
//! out. A stop (Ctrl-C) while it runs or writes keeps no table. Its outcome
//! is a query's (Outcome::asQuery), naming the table INTO made.
Outcome runQuery(TokenList& args, DBEngine& engine, Session& session);

//! EXPLAIN query ;
//! Reads and runs the query as QUERY does (so a stop ends it as it ends a
//! query, and it is refused as a query is), and writes, instead of its rows,
//! its operations as a tree, one a line, each input indented under the
//! operation that reads it: the operation, how it ran (a join's keys and
//! whether it ran through a hash, and on which side, or tried every pair),
//! its rows and its columns, qualified. INTO is refused as a token that does
//! not belong ("Syntax error! 5"). Its outcome is a query's, making nothing.
Outcome runExplain(TokenList& args, DBEngine& engine, Session& session);
