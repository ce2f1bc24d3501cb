#!/usr/bin/env bash
# Types a session with mistakes into the shell at a terminal and checks what
# its log keeps, and what a replay says:
#   - OPEN of a file with a value that does not fit, a nested OPEN of a file
#     with a mistyped SHOW and an EXIT: each message is followed by a hint
#     naming the file and the line (the nested one with the line that opened
#     it), the EXIT ends both replays with a hint, nothing after it runs, and
#     the shell stays at the prompt;
#   - typed mistakes (a missing table, a missing ;, a first word that is no
#     statement, HELP, a syntax error) and a CLOSE with a surplus token that
#     closes a table;
#   - the save file then holds what the session did and nothing else: the
#     lines that built the tables, the CLOSE, no failed line, no HELP, no
#     EXIT; replayed from a pipe it rebuilds the tables;
#   - SAVE ; touches no file at a terminal, and says so;
#   - a typed EXIT ends the shell with status 0.
# Usage: session_log.sh SHELL READLINE (see tmux_helpers.sh)
. "$(dirname "$0")/tmux_helpers.sh"
work=$tmp/work
mkdir "$work"

cat > "$work/pets.txt" << 'EOF_PETS'
CREATE TABLE Pets ( name VARCHAR(10) , age INTEGER ) ;
INSERT INTO Pets VALUES FROM ( "Rex" , 3 ) ;
INSERT INTO Pets VALUES FROM ( "Tom" , "4" ) ;
OPEN more ;
INSERT INTO Pets VALUES FROM ( "After" , 9 ) ;
EOF_PETS
cat > "$work/more.txt" << 'EOF_MORE'
INSERT INTO Pets VALUES FROM ( "Max" , 5 ) ;
SHOW Pest ;
EXIT ;
INSERT INTO Pets VALUES FROM ( "Never" , 0 ) ;
EOF_MORE

run_line() {
  type_text "$1"
  wait_until "typed line shown: $1" shows_line "$1"
  keys Enter
  wait_until "prompt after: $1" at_prompt
}
# expect_hint TEXT: a hint row of the whole screen so far is TEXT.
expect_hint() { screen | grep -q -x -F -- "  hint: $1" || fail "no hint: $1"; }

printf -v command '%q; echo $? > %q' "$shell" "$tmp/status"
start_pane "$work" "$command"
wait_until "first prompt" at_prompt

# --- The replay: every message names its file and line; EXIT ends the replays -
run_line 'OPEN pets ;'
expect_hint 'pets.txt:3: the INTEGER column age takes a value without quotes, found '\''"4"'\'''
expect_hint 'more.txt:2 (opened at pets.txt:4): no table is named "Pest": did you mean Pets?'
expect_hint 'more.txt:3 (opened at pets.txt:4): EXIT in a replayed file ends the replays, not the shell; EXIT ; typed at the prompt leaves'
! screen | grep -q -e '"Never"' -e '"After"' || fail "a line after the EXIT ran"
has_ended && fail "the EXIT of more.txt ended the shell"

# --- Typed mistakes, and a CLOSE that warns and closes -------------------------
run_line 'INSERT INTO Pets VALUES FROM ( "Bo" , 1 ) ;'
run_line 'INSERT INTO Pest VALUES FROM ( "Bo" , 1 ) ;'
run_line 'SHOW Pets'
run_line 'show Pets ;'
run_line 'HELP ;'
run_line 'CREATE TABLE Pets ( a INTEGER ) PRIMARY KEY ( a , ) ;'
run_line 'CLOSE Food b c ;'
expect_hint 'CLOSE Food b wants ; next, found "c"; the rest is ignored'
run_line 'SAVE ;'
expect_hint 'the name is missing: SAVE wants a name before ;, as in SAVE pets ; for the file pets.txt; no file was touched'
[ -e "$work/;.txt" ] && fail "SAVE ; wrote ;.txt"
run_line 'SAVE session ;'
type_text 'EXIT ;'
wait_until "typed line shown: EXIT ;" shows_line 'EXIT ;'
keys Enter
wait_until "the shell ends on EXIT" has_ended
[ "$(exit_status)" = 0 ] || fail "EXIT ended the shell with status $(exit_status)"

# --- The save file: what the session did, and nothing else ---------------------
expected='CREATE TABLE Pets ( name VARCHAR(10) , age INTEGER ) ;
INSERT INTO Pets VALUES FROM ( "Rex" , 3 ) ;
INSERT INTO Pets VALUES FROM ( "Max" , 5 ) ;
INSERT INTO Pets VALUES FROM ( "Bo" , 1 ) ;
CLOSE Food b c ;'
[ "$(cat "$work/session.txt")" = "$expected" ] ||
  fail "session.txt holds:
$(cat "$work/session.txt")"
mkdir "$tmp/replay"
cp "$work/session.txt" "$tmp/replay/"
(cd "$tmp/replay" && printf 'OPEN session ;\nSHOW Pets ;\nSHOW Food ;\n' | "$shell" > "$tmp/replay.out")
[ $? = 0 ] || fail "the replay of session.txt from a pipe did not end with status 0"
# The name column's cells: after its type and an empty line, up to its rule.
cells=$(sed -n '/^VARCHAR(10)$/,/^-------------$/p' "$tmp/replay.out" | sed '1,2d;$d')
[ "$cells" = $'Rex\nMax\nBo' ] || fail "the replay gives Pets the names: $cells"
grep -q -F 'FAILURE TO FIND' "$tmp/replay.out" || fail "the replay did not close Food"
echo "a person's session is logged as it was meant, and its replays say where"
