#!/usr/bin/env bash
# Work is not lost without a word at a terminal:
#   - EXIT ; in a session that changed nothing leaves at once;
#   - EXIT ; with tables changed since start-up, or since the last SAVE, says
#     which and stays; an EXIT ; right after it leaves, one after another
#     line asks again;
#   - SAVE over a file the session neither wrote nor opened says how many
#     lines it holds and leaves it as it was; the same SAVE again replaces it;
#     a file the session opened is replaced at once;
#   - a typed OPEN ends with the lines it replayed and the tables it changed;
#   - QUERY ... INTO says what it kept, and SAVE of a name ending in .txt says
#     which file it wrote;
#   - after a SAVE with nothing changed since, EXIT ; leaves at once.
# Usage: unsaved_work.sh SHELL READLINE (see tmux_helpers.sh)
. "$(dirname "$0")/tmux_helpers.sh"
work=$tmp/work
mkdir "$work"

# A line sent as one literal piece with its carriage return, so that tmux
# takes no ";" of it as its own separator.
enter() { tm send-keys -t "$pane" -l "$1"$'\r'; }
run_line() {
  enter "$1"
  wait_until "prompt after: $1" ends_with "$bare_prompt"
}
# held_exit TEXT: EXIT ; says TEXT and the shell stays.
held_exit() {
  run_line 'EXIT ;'
  shows_row "not leaving yet: $1" || fail "EXIT did not say: not leaving yet: $1"
  has_ended && fail "EXIT with unsaved work ended the shell"
}
# leaves LINE: LINE ends the shell with status 0.
leaves() {
  enter "$1"
  wait_until "the shell ends on $1" has_ended
  [ "$(exit_status)" = 0 ] || fail "$1 ended the shell with status $(exit_status)"
}
printf -v command '%q; echo $? > %q' "$shell" "$tmp/status"
start() {
  rm -f "$tmp/status"
  start_pane "$work" "$command"
  wait_until "first prompt" at_prompt
}

# Nothing changed: EXIT leaves at once.
start
run_line 'SHOW Food ;'
leaves 'EXIT ;'

# A file of 39 lines that no session of the shell wrote, and one to open.
seq 1 39 > "$work/school.txt"
cp "$work/school.txt" "$tmp/school.before"
printf '%s\n' 'CREATE TABLE year2 ( id INTEGER ) ;' 'INSERT INTO year2 VALUES FROM ( 7 ) ;' \
  'INSERT INTO year2 VALUES FROM ( 8 ) ;' > "$work/other.txt"
start
run_line 'CREATE TABLE students ( id INTEGER , name VARCHAR(20) ) ;'
run_line 'INSERT INTO students VALUES FROM ( 1 , "Ada" ) ;'
held_exit '1 table changed since start-up: students'
shows_row '  hint: SAVE name ; keeps it in name.txt; EXIT ; or Ctrl-D again leaves without saving' ||
  fail "EXIT does not say how to keep the work"

run_line 'SAVE school ;'
shows_row 'not saved: school.txt holds 39 lines this session did not write' ||
  fail "SAVE over another's file does not say what it holds"
cmp -s "$tmp/school.before" "$work/school.txt" || fail "the first SAVE replaced school.txt"
run_line 'SAVE school ;'
shows_row "saved $(wc -l < "$work/school.txt") lines to school.txt" ||
  fail "the SAVE typed again did not replace school.txt"
grep -q -x -F 'INSERT INTO students VALUES FROM ( 1 , "Ada" ) ;' "$work/school.txt" ||
  fail "school.txt does not hold the session"

run_line 'OPEN other ;'
shows_row 'opened other.txt: 3 lines replayed; year2 (2 rows)' || fail "no summary after OPEN"
run_line 'SAVE other ;'
shows_row "saved $(wc -l < "$work/other.txt") lines to other.txt" ||
  fail "SAVE over a file the session opened asked first"

run_line 'INSERT INTO students VALUES FROM ( 2 , "Grace" ) ;'
run_line 'QUERY students WHERE ( id 2 = ) INTO second ;'
shows_row 'kept as table second: 1 row' || fail "QUERY INTO does not say what it kept"
held_exit '2 tables changed since the last SAVE: students, second'
run_line 'SHOW students ;'
held_exit '2 tables changed since the last SAVE: students, second'
[ "$(screen | grep -c "^not leaving yet: ")" = 3 ] || fail "an EXIT after another line did not ask again"
leaves 'EXIT ;'

# A SAVE after the last change: EXIT leaves at once. A name with .txt is told
# which file SAVE wrote.
start
run_line 'CREATE TABLE t ( a INTEGER ) ;'
run_line 'SAVE t.txt ;'
shows_row '  hint: SAVE adds .txt to the name, so this wrote t.txt.txt; SAVE t ; writes t.txt' ||
  fail "SAVE t.txt does not say it wrote t.txt.txt"
[ -f "$work/t.txt.txt" ] || fail "SAVE t.txt did not write t.txt.txt"
leaves 'EXIT ;'
echo "unsaved work at a terminal as expected"
