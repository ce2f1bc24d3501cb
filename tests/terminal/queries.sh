#!/usr/bin/env bash
# Types queries into the shell at a terminal and checks what the screen
# shows:
#   - a query's rows: header, rule, a line per row and the footer, the
#     cells of numeric columns right-aligned, a GROUP's and an ORDER's too;
#   - Tab completes a table name, a query word after a term and, inside
#     WHERE ( and COLUMNS (, the columns of the term to the left, and the
#     completed query runs as typed;
#   - a mistake gets its message and a hint;
#   - a join typed with Tab completing JOIN, its table, ON and, inside ON (,
#     the columns of both terms, its rows and the line that says what a
#     natural join joined on;
#   - a file OPEN replays at a terminal: its QUERY ... INTO is refused with a
#     hint and makes no table, its QUERY without INTO shows its rows;
#   - INTO keeps a table that SAVE writes as CREATE TABLE and INSERT INTO
#     lines, which a script's OPEN rebuilds;
#   - Ctrl-C stops a long query's rows with one line of message, and the
#     next query runs.
# Usage: queries.sh SHELL READLINE (see tmux_helpers.sh)
. "$(dirname "$0")/tmux_helpers.sh"
work=$tmp/work
mkdir "$work"

{
  echo 'CREATE TABLE Small ( n INTEGER , s VARCHAR(8) ) ;'
  seq 1000 | sed 's/.*/INSERT INTO Small VALUES FROM ( & , "s&" ) ;/'
} > "$work/small.txt"

run_line() {
  local line=${2:-$1}
  type_text "$1"
  wait_until "typed line shown: $line" shows_line "$line"
  keys Enter
  wait_until "prompt after: $line" at_prompt
}
shows_hint() { visible | grep '^  hint: ' | grep -q -F -- "$1"; }

# The sh running the shell also gets the Ctrl-C, and must outlive it.
printf -v command 'trap true INT; %q; echo $? > %q' "$shell" "$tmp/status"
start_pane "$work" "$command"
wait_until "first prompt" at_prompt

run_line 'CREATE TABLE Pets ( name VARCHAR(10) , kind VARCHAR(8) , age INTEGER ) ;'
run_line 'INSERT INTO Pets VALUES FROM ( "Rex" , "dog" , 3 ) ;'
run_line 'INSERT INTO Pets VALUES FROM ( "Tom" , "cat" , 12 ) ;'
run_line 'INSERT INTO Pets VALUES FROM ( "Fido" , "dog" , 5 ) ;'

# --- Rows --------------------------------------------------------------------------
run_line 'QUERY Pets ;'
ends_with "Command: QUERY
 name | kind | age
------+------+-----
 Rex  | dog  |   3
 Tom  | cat  |  12
 Fido | dog  |   5
(3 rows)
$bare_prompt" || fail "the rows of QUERY Pets, the numbers right-aligned"

# --- Groups, sorted, their numbers right-aligned ------------------------------------
run_line 'QUERY Pets GROUP ( kind , COUNT ( * ) AS n , AVG ( age ) ) ORDER ( avg_age DESC ) ;'
ends_with " kind | n | avg_age
------+---+---------
 cat  | 1 |   12.00
 dog  | 2 |    4.00
(2 rows)
$bare_prompt" || fail "the groups of Pets, sorted by their mean"

# --- Tab completion inside a query ------------------------------------------------
type_text 'QUERY Pe'
keys Tab
wait_until "table name completed" shows_line 'QUERY Pets '
type_text 'WH'
keys Tab
wait_until "WHERE completed after a term" shows_line 'QUERY Pets WHERE '
type_text '( ki'
keys Tab
wait_until "a column of Pets completed inside WHERE (" shows_line 'QUERY Pets WHERE ( kind '
type_text '"dog" = ) CO'
keys Tab
type_text '( na'
keys Tab
line='QUERY Pets WHERE ( kind "dog" = ) COLUMNS ( name ) ;'
wait_until "COLUMNS and a column completed" shows_line "${line% ) ;} "
run_line ') ;' "$line"
ends_with " name
------
 Rex
 Fido
(2 rows)
$bare_prompt" || fail "the rows of the completed query"

# --- A mistake and its hint ---------------------------------------------------------
run_line 'QUERY Pets WHERE ( kind = dog ) ;'
shows_row 'Failure to return: the requested attribute does not exist.' ||
  fail "no message for a word that is no column"
shows_hint 'a text value is quoted, as in "dog"' || fail "no hint for a word that is no column"

# --- A join, Tab inside ON ------------------------------------------------------------
run_line 'CREATE TABLE Owners ( owner VARCHAR(8) , pet VARCHAR(10) ) ;'
run_line 'INSERT INTO Owners VALUES FROM ( "Ann" , "Rex" ) ;'
run_line 'INSERT INTO Owners VALUES FROM ( "Bob" , "Tom" ) ;'
type_text 'QUERY Pets AS P JO'
keys Tab
wait_until "JOIN completed after a term" shows_line 'QUERY Pets AS P JOIN '
type_text 'Ow'
keys Tab
wait_until "the joined table completed" shows_line 'QUERY Pets AS P JOIN Owners '
type_text 'ON'
keys Tab
wait_until "ON completed after a JOIN's right term" shows_line 'QUERY Pets AS P JOIN Owners ON '
type_text '( pe'
keys Tab
wait_until "a column of the right term completed inside ON (" \
  shows_line 'QUERY Pets AS P JOIN Owners ON ( pet '
type_text '= na'
keys Tab
line='QUERY Pets AS P JOIN Owners ON ( pet = name ) COLUMNS ( owner P.name age ) ;'
wait_until "a column of the left term completed inside ON (" \
  shows_line 'QUERY Pets AS P JOIN Owners ON ( pet = name '
run_line ') COLUMNS ( owner P.name age ) ;' "$line"
ends_with " owner | name | age
-------+------+-----
 Ann   | Rex  |   3
 Bob   | Tom  |  12
(2 rows)
$bare_prompt" || fail "the rows of the completed join"
run_line 'QUERY Owners RENAME ( owner name ) JOIN Pets ;'
ends_with " owner | name | kind | age
-------+------+------+-----
 Ann   | Rex  | dog  |   3
 Bob   | Tom  | cat  |  12
(2 rows)
  hint: joined on name
$bare_prompt" || fail "the natural join and what it joined on"

# --- A file OPEN replays at a terminal: INTO makes no table --------------------------
printf '%s\n' 'QUERY Pets INTO Kept ;' 'QUERY Pets WHERE ( age > 4 ) COLUMNS ( name ) ;' \
  > "$work/queries.txt"
run_line 'OPEN queries ;'
shows_row 'FAILURE TO QUERY: INTO in a replayed file makes no table.' ||
  fail "no message for INTO in a replayed file"
shows_hint 'queries.txt:1: INTO runs when typed' || fail "no hint for INTO in a replayed file"
ends_with " name
------
 Tom
 Fido
(2 rows)
opened queries.txt: 2 lines replayed, no table changed
$bare_prompt" || fail "the replayed QUERY without INTO shows no rows, or OPEN no summary"
run_line 'SHOW Kept ;'
shows_row 'FAILURE TO FIND: could not locate a Relation with this name.' ||
  fail "INTO in a replayed file made a table"

# --- INTO, SAVE and a script's OPEN -----------------------------------------------
run_line 'QUERY Pets WHERE ( kind "dog" = ) INTO Dogs ;'
shows_row '(2 rows)' || fail "the rows kept by INTO"
run_line 'SAVE dogs ;'
expected_file='CREATE TABLE Pets ( name VARCHAR(10) , kind VARCHAR(8) , age INTEGER ) ;
INSERT INTO Pets VALUES FROM ( "Rex" , "dog" , 3 ) ;
INSERT INTO Pets VALUES FROM ( "Tom" , "cat" , 12 ) ;
INSERT INTO Pets VALUES FROM ( "Fido" , "dog" , 5 ) ;
CREATE TABLE Owners ( owner VARCHAR(8) , pet VARCHAR(10) ) ;
INSERT INTO Owners VALUES FROM ( "Ann" , "Rex" ) ;
INSERT INTO Owners VALUES FROM ( "Bob" , "Tom" ) ;
CREATE TABLE Dogs ( name VARCHAR(10) , kind VARCHAR(8) , age INTEGER ) ;
INSERT INTO Dogs VALUES FROM ( "Rex" , "dog" , 3 ) ;
INSERT INTO Dogs VALUES FROM ( "Fido" , "dog" , 5 ) ;'
[ "$(cat "$work/dogs.txt")" = "$expected_file" ] || fail "dogs.txt: $(cat "$work/dogs.txt")"
printf 'OPEN dogs ;\nSHOW Dogs ;\n' | (cd "$work" && "$shell") > "$tmp/script.out" ||
  fail "the script's OPEN of dogs.txt ended with status $?"
shown='--------------------------
Dogs
-------------
name
VARCHAR(10)

Rex
Fido
-------------
-------------
kind
VARCHAR(8)

dog
dog
-------------
-------------
age
INTEGER

3
5
-------------
--------------------------'
[[ "$(cat "$tmp/script.out")" == *"$shown"* ]] ||
  fail "the script's SHOW Dogs: $(tail -n 30 "$tmp/script.out")"

# --- Ctrl-C stops a long query ------------------------------------------------------
run_line 'OPEN small ;'
type_text 'QUERY Small TIMES Small ;'
keys Enter
shows_product_rows() { visible | grep -q '^ *[0-9]* | s[0-9]* *| *[0-9]* | s[0-9]*$'; }
wait_until "the product's rows are shown" shows_product_rows
keys C-c
wait_until "prompt after Ctrl-C in the query" at_prompt
ends_with "INTERRUPTED: the statement was stopped.
$bare_prompt" || fail "the stopped query is not reported just before the prompt"
run_line 'QUERY Small WHERE ( n 7 = ) ;'
ends_with " n | s
---+----
 7 | s7
(1 row)
$bare_prompt" || fail "the query after the stopped one"

# Tables changed and never saved: the first Ctrl-D is held, the second leaves.
keys C-d
wait_until "the first Ctrl-D is held" eval 'visible | grep -q "^not leaving yet: "'
keys C-d
wait_until "the shell ends on Ctrl-D" has_ended
[ "$(exit_status)" = 0 ] || fail "Ctrl-D ended the shell with status $(exit_status)"
echo "queries at a terminal as expected"
