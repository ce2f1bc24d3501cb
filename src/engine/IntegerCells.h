// IntegerCells: a cell read as a 64-bit integer, as GROUP's sums and ORDER's
// integer keys read it. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

//! The integer a cell holds: an optional sign and decimal digits, within 64
//! bits ("007" is 7); nullopt for any other cell.
inline std::optional<int64_t> integerCell(std::string_view cell) {
    const bool negative = !cell.empty() && cell.front() == '-';
    if (!cell.empty() && (cell.front() == '-' || cell.front() == '+')) {
        cell.remove_prefix(1);
    }
    if (cell.empty()) {
        return std::nullopt;
    }
    uint64_t magnitude = 0;
    for (const char c : cell) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<uint64_t>(c - '0');
        if (magnitude > (UINT64_MAX - digit) / 10) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + digit;
    }
    constexpr uint64_t largest = INT64_MAX;
    if (magnitude > largest + (negative ? 1 : 0)) {
        return std::nullopt;
    }
    return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}
