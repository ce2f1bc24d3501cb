// Comparison: how two cells, or a cell and a value, compare.
//
// Every cell is text. A cell of a numeric column (INTEGER, DECIMAL(n): what
// a type text means is isNumericType's, in SaveLines.h) and a number typed
// unquoted are read as numbers where both sides of a comparison are numeric
// and both are numbers: an optional sign, decimal digits and an optional
// fraction ("." and digits), an integer without a fraction fitting 64 bits. Numbers compare
// exactly, digit by digit, never through floating point, so "007", "7" and "7.0" are equal and 0.1
// + 0.2 has nothing to round. Anything else compares byte by byte, so "10" < "9" as text. Pure
// functions; nothing here allocates but numberKey's scratch.
#pragma once

#include <string>
#include <string_view>

//! True when `text` is a number: an optional sign, decimal digits, and an
//! optional fraction ("." and digits); an integer without a fraction must
//! fit 64 bits.
bool isNumber(std::string_view text);

//! True when `text` is written as a number, as isNumber reads one, however
//! many digits an integer has: what a condition takes as a value unquoted.
bool isWrittenAsNumber(std::string_view text);

//! Three-way comparison under the conditions' rule: as numbers (exactly)
//! when both sides are numeric (a cell of a numeric column, or an unquoted
//! number) and both are numbers; otherwise byte by byte. Gives <0, 0, >0.
int compareValues(std::string_view a, bool aNumeric, std::string_view b, bool bNumeric);

//! The total order ORDER, MIN and MAX use on one column: in a numeric
//! column, numbers first in numeric order, then the others as text; in any
//! other column, byte order. Gives <0, 0, >0.
int orderCells(std::string_view a, std::string_view b, bool numericColumn);

//! The text two numbers equal as numbers share (for hashing a join key):
//! "007", "7", "+7" and "7.0" give "7", "-0" and "0.00" give "0". Gives
//! `text` itself when it is not a number; otherwise a view into `text` or
//! into `scratch`, valid while both are unchanged.
std::string_view numberKey(std::string_view text, std::string& scratch);

//! Three-way comparison of two numbers (isNumber true of both), exactly.
int compareNumbers(std::string_view a, std::string_view b);
