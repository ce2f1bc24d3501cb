#!/usr/bin/env bash
# Standard output that cannot be written (a full device, a pipe whose reader
# has gone while SIGPIPE is ignored): the statements still run, so a SAVE
# still writes its file, and at the end one line on standard error names the
# failure and the shell ends with status 1, whatever status it would have had.
source "$(dirname "$0")/common.sh"

statements='CREATE TABLE T ( a INTEGER ) ;
INSERT INTO T VALUES FROM ( 1 ) ;
SAVE s ;'
saved='CREATE TABLE T ( a INTEGER ) ;
INSERT INTO T VALUES FROM ( 1 ) ;'

# check WHAT ERROR_TEXT ENDING: runs the statements and ENDING (a last line,
# or nothing) with standard output on the failing channel WHAT.
check() {
  local what=$1 text=$2 ending=$3 dir
  dir=$(fresh_dir)
  printf '%s\n%s' "$statements" "$ending" > "$dir.in"
  case $what in
    full) (cd "$dir" && "$shell" < "$dir.in" > /dev/full 2> "$dir.err") ;;
    # A pipe without a reader from the start: a FIFO opened for reading and
    # writing, then for writing alone, and the first descriptor closed.
    pipe)
      mkfifo "$dir.fifo"
      (trap '' PIPE && exec 3<> "$dir.fifo" 4> "$dir.fifo" 3<&- &&
        cd "$dir" && "$shell" < "$dir.in" >&4 2> "$dir.err") ;;
  esac
  status=$?
  expect_status 1 "$what, ending '$ending'"
  printf 'dbshell: cannot write standard output: %s\n' "$text" > "$dir.expected"
  cmp -s "$dir.expected" "$dir.err" ||
    fail "$what, ending '$ending': standard error holds '$(cat "$dir.err")'"
  [ "$(cat "$dir/s.txt" 2> /dev/null)" = "$saved" ] ||
    fail "$what, ending '$ending': the SAVE did not run"
}

for ending in '' 'EXIT ;' 'INSERT INTO T VALUES FROM ( "text" ) ;'; do
  check full 'No space left on device' "$ending"
  check pipe 'Broken pipe' "$ending"
done

# Output that can be written leaves standard error empty.
dir=$(fresh_dir)
printf '%s\n' "$statements" > "$dir.in"
(cd "$dir" && "$shell" < "$dir.in" > /dev/null 2> "$dir.err")
status=$?
expect_status 0 "writable output"
[ -s "$dir.err" ] && fail "writable output: standard error holds '$(cat "$dir.err")'"

finish
