#!/usr/bin/env bash
# Types a new user's mistakes into the shell at a terminal and checks that
# each is explained on the screen, while nothing of the piped output changes:
#   - the greeting after the start-up display;
#   - a hint after `show Food ;` (naming SHOW), `exit` (naming EXIT) and a
#     numbered syntax error (INSERT INTO's missing FROM);
#   - the FAILURE TO FIND message ends its own line before the next prompt;
#   - the greeting says what the start-up display was;
#   - HELP ; lists the statements and the tables within 80 columns, UPDATE
#     and DELETE apart as changing nothing, and the manual page this build
#     made;
#   - a failed INSERT INTO keeps the session and stays out of the save file,
#     and SAVE confirms the file it wrote;
#   - `sh` + Tab completes to SHOW;
#   - with the output piped into cat, a person typing still keeps the
#     session through a failed INSERT INTO;
#   - with the output going to a file, the file gets the raw bytes and no
#     hint.
# Usage: explains.sh SHELL READLINE (see tmux_helpers.sh)
. "$(dirname "$0")/tmux_helpers.sh"
work=$tmp/work
mkdir "$work"

run_line() {
  type_text "$1"
  wait_until "typed line shown: $1" shows_line "$1"
  keys Enter
  wait_until "prompt after: $1" at_prompt
}
# shows_hint TEXT: a hint row in view holds TEXT.
shows_hint() { visible | grep '^  hint: ' | grep -q -F -- "$1"; }
expect_hint() { shows_hint "$1" || fail "no hint holding: $1"; }

printf -v command '%q; echo $? > %q' "$shell" "$tmp/status"
start_pane "$work" "$command"
wait_until "first prompt" at_prompt
shows_row 'Above: TEMP, the cross product of Food and MoarFood; it is not kept.' ||
  fail "the greeting does not say what the start-up display was"
shows_row 'Type HELP ; for the statements; EXIT ; or Ctrl-D leaves.' || fail "no greeting"

run_line 'show Food ;'
expect_hint 'did you mean SHOW?'
run_line 'exit'
shows_row 'ERROR! missing semicolon' || fail "no missing semicolon message"
expect_hint 'EXIT ; or Ctrl-D leaves the shell'
run_line 'INSERT INTO Food VALUES ( "a" , "b" , "c" ) ;'
shows_row 'Syntax error! 2' || fail "no Syntax error! 2"
expect_hint 'INSERT INTO Food VALUES wants FROM next, found "("'
run_line 'SHOW Fod ;'
shows_row 'FAILURE TO FIND: could not locate a Relation with this name.' ||
  fail "the lookup's message does not end its own line"
run_line 'HELP ;'
shows_row '  SHOW table ;' || fail "HELP does not list SHOW"
visible | grep -q 'MoarFood (2 columns)' || fail "HELP does not list MoarFood"
help=$(visible | sed -n '/^Statements, one per line/,/^More: /p')
[ -z "$(printf '%s
' "$help" | awk 'length > 80')" ] || fail "HELP is wider than 80 columns"
printf '%s
' "$help" | grep -A2 -x 'Read and checked, but changing no table:' | grep -q '^  UPDATE ' ||
  fail "HELP does not set UPDATE apart as changing nothing"
# A shell run where it was built names the page it built, which man reads.
manual=$(printf '%s
' "$help" | sed -n 's/^More: //p')
case $manual in
  "man -l "*) [ -r "${manual#man -l }" ] || fail "HELP names a page that is not there: $manual" ;;
  *) fail "HELP names '$manual' for a shell run where it was built" ;;
esac

# A failed and a good INSERT INTO, then SAVE: confirmed, and only the good line kept.
run_line 'CREATE TABLE Pets ( name VARCHAR(10) , age INTEGER ) ;'
run_line 'INSERT INTO Pets VALUES FROM ( "Tom" , "4" ) ;'
run_line 'INSERT INTO Pets VALUES FROM ( "Rex" , 3 ) ;'
run_line 'SAVE kept ;'
lines=$(wc -l < "$work/kept.txt")
shows_row "saved $lines lines to kept.txt" || fail "SAVE is not confirmed with its $lines lines"
grep -q -x -F 'INSERT INTO Pets VALUES FROM ( "Rex" , 3 ) ;' "$work/kept.txt" ||
  fail "kept.txt lacks the good INSERT INTO"
! grep -q -F '"Tom"' "$work/kept.txt" || fail "kept.txt holds the failed INSERT INTO"

# sh + Tab completes the keyword.
type_text 'sh'
keys Tab
wait_until "sh + Tab gives SHOW" shows_line 'SHOW '
keys C-u
keys C-d
wait_until "the shell ends on Ctrl-D" has_ended

# The output piped into cat: the person typing keeps the session.
rm -f "$tmp/status"
printf -v command '%q | cat; echo $? > %q' "$shell" "$tmp/status"
start_pane "$work" "$command"
wait_until "first prompt through cat" at_prompt
run_line 'INSERT INTO Food VALUES FROM ( 1 , "b" , "c" ) ;'
run_line 'SHOW MoarFood ;'
shows_row 'Ice Cream Sundae' || fail "the SHOW after a failed INSERT did not run"
keys C-d
wait_until "the piped shell ends on Ctrl-D" has_ended
[ "$(exit_status)" = 0 ] || fail "the piped shell ended with status $(exit_status)"
# The output into a file while a person types: the file gets every byte as
# it is, control bytes too, and no hint.
rm -f "$tmp/status"
printf -v command '%q > %q; echo $? > %q' "$shell" "$work/typed.out" "$tmp/status"
start_pane "$work" "$command"
type_text $'INSERT INTO Food VALUES FROM ( "t\a\x01" ) ;'
keys Enter
type_text 'show Food ;'
keys Enter
keys C-d
wait_until "the shell writing to a file ends on Ctrl-D" has_ended
grep -q -a -F $'TokenList: INSERT  INTO  Food  VALUES  FROM  (  "t\a\x01"  )  ;  ' "$work/typed.out" ||
  fail "the file did not get the control bytes raw"
! grep -q -a -F 'hint:' "$work/typed.out" || fail "the file got a hint"
echo "a person at a terminal is told what went wrong"
