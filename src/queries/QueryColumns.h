// QueryColumns: which table each column of a query's term came from, and
// how a name typed in the query finds its columns.
//
// A column brought by a table's name answers to that name, through every
// operation that keeps it (WHERE, COLUMNS, RENAME under its new name, the
// left side of UNION, MINUS and INTERSECT, either side of TIMES and JOIN);
// AS gives every column of its term the alias instead; a column a natural
// join shares answers to both tables' names. A name is a column's own name,
// or T.col: the column col that came from T. A name holding a dot that is
// some column's own name exactly is that column. The names of tables are
// views into the query's line. Prints nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "storage/Relation.h"

//! The table names one column answers to: mostly one, none for a column no
//! table's name brought.
using ColumnOrigin = std::vector<std::string_view>;
using ColumnOrigins = std::vector<ColumnOrigin>;

//! Every column of `table` from the table `name`.
ColumnOrigins originsFrom(const Relation& table, std::string_view name);

//! The positions of the columns of `table` (whose origins are `origins`)
//! that `name` names, in column order: a column's own name, else T.col. A
//! bare name gives every column of that name, a qualified one every column
//! of its name from T; none when no column answers.
std::vector<size_t> columnsNamed(const Relation& table, const ColumnOrigins& origins,
                                 std::string_view name);

//! The name that tells column `column` apart: T.col for its first table,
//! or its own name when no table's name brought it.
std::string qualifiedName(const Relation& table, const ColumnOrigins& origins, size_t column);

//! The qualified names of every column of `table`, in column order.
std::vector<std::string> qualifiedNames(const Relation& table, const ColumnOrigins& origins);
