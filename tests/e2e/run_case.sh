#!/usr/bin/env bash
# Runs the shell on one transcript folder and compares what it did with what
# the folder expects. A folder holds:
#   input      the lines fed to standard input
#   stdout     the expected standard output after the start-up display, i.e.
#              starting with the first "Enter DBMS Commands: "
#   status     the expected exit status (0 when absent)
#   before/    files put into the working directory before the run (optional)
#   after/     the exact files the working directory must hold afterwards;
#              when absent it must hold what before/ held, and nothing else
# The start-up display the shell prints before its first prompt is kept once,
# in tests/e2e/startup_display; the whole standard output is compared byte for
# byte with that file followed by the case's stdout.
# The run happens in a fresh temporary directory.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
shell=$1
case_dir=$2

work=$(mktemp -d)
actual=$(mktemp -d)
trap 'rm -rf "$work" "$actual"' EXIT

if [ -d "$case_dir/before" ]; then
  cp -a "$case_dir/before/." "$work/"
fi

(cd "$work" && "$shell" < "$case_dir/input" > "$actual/stdout")
status=$?

failed=0
expected_status=0
[ -f "$case_dir/status" ] && expected_status=$(tr -d '[:space:]' < "$case_dir/status")
if [ "$status" != "$expected_status" ]; then
  echo "exit status: expected $expected_status, got $status"
  failed=1
fi

cat "$here/startup_display" "$case_dir/stdout" > "$actual/expected"
if ! cmp -s "$actual/expected" "$actual/stdout"; then
  echo "standard output differs (expected vs actual):"
  diff -a "$actual/expected" "$actual/stdout" | head -n 60
  failed=1
fi

expected_files="$case_dir/after"
[ -d "$expected_files" ] || expected_files="$case_dir/before"
if [ -d "$expected_files" ]; then
  if ! diff -r -a "$expected_files" "$work" > "$actual/files.diff"; then
    echo "files in the working directory differ (expected vs actual):"
    head -n 60 "$actual/files.diff"
    failed=1
  fi
elif [ -n "$(ls -A "$work")" ]; then
  echo "the run wrote files where none were expected:"
  ls -A "$work"
  failed=1
fi

exit $failed
