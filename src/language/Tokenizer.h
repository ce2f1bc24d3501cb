// The tokenizer: splits a statement line into tokens, and writes the echo
// and the vertical token listing that the dispatcher shows.
//
// A token is a maximal run of characters that are not white space (see
// TokenList). There is no quoting: a quote, a parenthesis, a comma or a
// semicolon is an ordinary character, and a token of its own only when white
// space surrounds it.
#pragma once

#include <string_view>

#include "io/OutputSink.h"
#include "language/TokenList.h"

//! Splits the line into its tokens, in order; they are views into `line`,
//! which must outlive them. Prints nothing.
TokenList splitTokens(std::string_view line);
//! Splits the line as splitTokens does and writes the echo to `out`:
//! "TokenList: ", each token followed by two blanks, and a line feed.
TokenList tokenize(std::string_view line, OutputSink& out);
//! As above, adding the tokens to `tokens`, an empty list of `line`, so that
//! the caller's list is filled where it is.
void tokenize(std::string_view line, OutputSink& writer, TokenList& tokens);
//! Writes "TokenList: " and a line feed to `out`, then each token on a line
//! of its own.
void displayTokenList(const TokenList& tokens, OutputSink& out);
//! Writes `before` and then the list as displayTokenList does.
void writeTokenList(std::string_view before, const TokenList& tokens, OutputSink& writer);
