// Values: how a value token of a statement becomes a cell, as INSERT INTO
// stores it and a query's WHERE compares it.
#pragma once

#include <string_view>

//! True for a string value: a token that begins with a double quote. Any
//! other token is an integer value, stored as it is.
inline bool isStringValue(std::string_view token) {
    return !token.empty() && token.front() == '"';
}

//! The cell of a string value: the text between the opening quote and the
//! last quote of the token, or all after the opening quote when it is the
//! only one. Requires isStringValue(token).
inline std::string_view cellText(std::string_view token) {
    if (token.size() >= 2 && token.back() == '"') {
        // The common form, found without a search.
        return std::string_view(token.data() + 1, token.size() - 2);
    }
    const size_t lastQuote = token.rfind('"');
    return lastQuote == 0 ? token.substr(1) : token.substr(1, lastQuote - 1);
}

//! The cell a value token stands for: a string value's text, or an integer
//! value as it is.
inline std::string_view cellOfValue(std::string_view token) {
    return isStringValue(token) ? cellText(token) : token;
}
