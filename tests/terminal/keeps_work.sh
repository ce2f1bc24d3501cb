#!/usr/bin/env bash
# Types into the shell at a terminal what a person's mistakes and Ctrl-C
# would cost without the shell's care, and checks what the screen shows:
#   - INSERT INTO values that do not fit (a quote left out, a string for an
#     integer, a value too few) print their messages and keep the shell: a
#     SHOW then shows the rows added before;
#   - Tab completes a table name (SHOW Moar), a statement keyword (CRE), the
#     keywords and type words of CREATE TABLE and a save name, each followed
#     by a blank, and the completed lines run as typed; Tab Tab lists choices;
#   - Ctrl-C stops an OPEN of 3,000,000 INSERT INTO lines with one line of
#     message and a fresh prompt, the SHOW typed after it on the same line
#     (after Ctrl-V Ctrl-J) is dropped, and a SHOW of the table then shows
#     the rows loaded before the stop;
#   - Ctrl-D ends the shell with status 0, and what the terminal shows next
#     starts a line of its own.
# Usage: keeps_work.sh SHELL READLINE (see tmux_helpers.sh)
. "$(dirname "$0")/tmux_helpers.sh"
work=$tmp/work
mkdir "$work"

big_rows=3000000
{
  echo 'CREATE TABLE Big ( n INTEGER ) ;'
  seq "$big_rows" | sed 's/.*/INSERT INTO Big VALUES FROM ( & ) ;/'
} > "$work/big.txt"

# run_line TEXT [LINE]: types TEXT, waits for the line to read LINE (TEXT
# when not given), presses Enter and waits for the next prompt, which only
# a finished statement brings since the last row showed the line until then.
run_line() {
  local line=${2:-$1}
  type_text "$1"
  wait_until "typed line shown: $line" shows_line "$line"
  keys Enter
  wait_until "prompt after: $line" at_prompt
}

ended_note='shell ended with status'
printf -v command 'trap true INT; %q; s=$?; echo $s > %q; echo "%s $s"' \
  "$shell" "$tmp/status" "$ended_note"
start_pane "$work" "$command"
wait_until "first prompt" at_prompt

# --- Values that do not fit keep the shell and the table's rows ---------------
run_line 'CREATE TABLE Pets ( name VARCHAR(10) , age INTEGER ) ;'
run_line 'INSERT INTO Pets VALUES FROM ( "Rex" , 3 ) ;'
failures=(
  'INSERT INTO Pets VALUES FROM ( Tom" , 4 ) ;|Incorrect type matching. Tried to insert integer.'
  'INSERT INTO Pets VALUES FROM ( "Tom" , "4" ) ;|Incorrect type matching. Tried to insert string.'
  'INSERT INTO Pets VALUES FROM ( "Tom" ) ;|Too many values trying to be inserted. Only insert 2 values.The values should be: VARCHAR(10)'
)
for failure in "${failures[@]}"; do
  run_line "${failure%%|*}"
  shows_row "${failure#*|}" || fail "no message for: ${failure%%|*}"
done
run_line 'SHOW Pets ;'
ends_with "--------------------------
Pets
-------------
name
VARCHAR(10)

Rex
-------------
-------------
age
INTEGER

3
-------------
--------------------------
$bare_prompt" || fail "SHOW Pets after the failed INSERT INTO lines"

# --- Tab completion -------------------------------------------------------------
type_text 'SHOW Moar'
keys Tab
wait_until "SHOW Moar completed" shows_line 'SHOW MoarFood '
run_line ' ;' 'SHOW MoarFood  ;'
# The echo keeps its trailing blanks: capture them too.
tm capture-pane -p -N -t "$pane" | grep -q -x -F 'TokenList: SHOW  MoarFood  ;  ' \
  || fail "echo of the completed SHOW"
shows_row 'MoarFood' || fail "SHOW MoarFood did not display the table"

type_text 'CRE'
keys Tab
wait_until "CRE completed" shows_line 'CREATE '
type_text 'TA'
keys Tab
type_text 'Cats ( name V'
keys Tab
wait_until "VARCHAR( completed without a blank" shows_line 'CREATE TABLE Cats ( name VARCHAR('
type_text '8) , age I'
keys Tab
type_text ') P'
keys Tab
type_text 'K'
keys Tab
line='CREATE TABLE Cats ( name VARCHAR(8) , age INTEGER ) PRIMARY KEY ( name ) ;'
wait_until "CREATE TABLE completed up to KEY" shows_line "${line% ( name ) ;} "
run_line '( name ) ;' "$line"
shows_row "TokenList: ${line// /  }" || fail "echo of the completed CREATE TABLE"

# Tab Tab lists the choices and draws the line again below them.
type_text 'S'
keys Tab Tab
wait_until "S Tab Tab lists SAVE and SHOW" ends_with "SAVE  SHOW
${prompt}S"
run_line 'AVE pets ;' 'SAVE pets ;'
type_text 'OPEN pe'
keys Tab
wait_until "save name completed" shows_line 'OPEN pets '
keys C-c
wait_until "prompt after Ctrl-C" at_prompt

# --- Ctrl-C stops a long OPEN, and the rest of its typed line ------------------
line='OPEN big ;'$'\n''SHOW Big ;'
type_text "$line"
wait_until "typed line shown: OPEN big ; and SHOW Big ;" shows_line "$line"
keys Enter
wait_until "the replay runs" shows_row 'Command: INSERT'
keys C-c
wait_until "prompt after Ctrl-C in the replay" at_prompt
interrupted='INTERRUPTED: the statement was stopped.'
ends_with "$interrupted
$bare_prompt" || fail "the stop is not reported just before the prompt"
[ "$(visible | grep -c -F "$interrupted")" = 1 ] || fail "the stop is reported more than once"

run_line 'SHOW Big ;'
ends_with "-------------
--------------------------
$bare_prompt" || fail "SHOW Big after the stopped replay"
last_row=$(visible | tail -n 4 | head -n 1)
[[ "$last_row" =~ ^[0-9]+$ ]] && [ "$last_row" -ge 1 ] && [ "$last_row" -lt "$big_rows" ] \
  || fail "the last row of Big is \"$last_row\": not a row loaded before the stop"

# --- Ctrl-D ---------------------------------------------------------------------
# Tables changed and never saved: the first Ctrl-D is held, the second leaves.
keys C-d
wait_until "the first Ctrl-D is held" eval 'visible | grep -q "^not leaving yet: "'
keys C-d
wait_until "the shell ends on Ctrl-D" has_ended
[ "$(exit_status)" = 0 ] || fail "Ctrl-D ended the shell with status $(exit_status)"
wait_until "the note after the shell" shows_row "$ended_note 0"
ends_with "$bare_prompt
$ended_note 0" || fail "what follows the shell does not start a line of its own"
echo "mistakes, Ctrl-C and Tab at a terminal as expected"
