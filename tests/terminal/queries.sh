#!/usr/bin/env bash
# Types queries into the shell at a terminal and checks what the screen
# shows:
#   - a query's rows: header, rule, a line per row and the footer;
#   - Tab completes a table name, a query word after a term and, inside
#     WHERE ( and COLUMNS (, the columns of the term to the left, and the
#     completed query runs as typed;
#   - a mistake gets its message and a hint;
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
 Rex  | dog  | 3
 Tom  | cat  | 12
 Fido | dog  | 5
(3 rows)
$bare_prompt" || fail "the rows of QUERY Pets"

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
run_line 'QUERY Pets WHERE ( age 3 < ) ;'
shows_row 'Syntax error! 4' || fail "no message for WHERE with <"
shows_hint 'a query compares with = alone, as in WHERE ( age 3 = ), found "<"' ||
  fail "no hint for WHERE with <"

# --- INTO, SAVE and a script's OPEN -----------------------------------------------
run_line 'QUERY Pets WHERE ( kind "dog" = ) INTO Dogs ;'
shows_row '(2 rows)' || fail "the rows kept by INTO"
run_line 'SAVE dogs ;'
expected_file='CREATE TABLE Pets ( name VARCHAR(10) , kind VARCHAR(8) , age INTEGER ) ;
INSERT INTO Pets VALUES FROM ( "Rex" , "dog" , 3 ) ;
INSERT INTO Pets VALUES FROM ( "Tom" , "cat" , 12 ) ;
INSERT INTO Pets VALUES FROM ( "Fido" , "dog" , 5 ) ;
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
shows_product_rows() { visible | grep -q '^ [0-9]* *| s[0-9]* *| [0-9]* *| s[0-9]*$'; }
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
