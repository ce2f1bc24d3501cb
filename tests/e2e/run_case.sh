#!/usr/bin/env bash
# Runs the shell on one transcript case and compares what it did with what the
# case expects.
#
# Usage:
#   run_case.sh [--side-by-side] SHELL CASE_DIR          run a case
#   run_case.sh --help
#
# A case folder holds only what it needs:
#   input      required: the lines fed to standard input
#   stdout     required: the expected standard output after the start-up
#              display, i.e. starting with the first "Enter DBMS Commands: "
#   status     optional: the expected exit status (0 when absent)
#   before/    optional: files put into the working directory before the run
#   after/     optional: the exact files the working directory must hold
#              afterwards; when absent it must hold what before/ held, and
#              nothing else (no files at all when before/ is absent too)
# Anything else in the folder is an error, so that a misspelt name cannot
# quietly drop a check.
#
# The start-up display the shell prints before its first prompt is kept once,
# in tests/e2e/startup_display. The harness puts it in front of the case's
# stdout and compares the whole standard output byte for byte with cmp.
#
# Failures print a unified diff of the standard output (expected vs actual).
# With --side-by-side, or E2E_SIDE_BY_SIDE=1 in the environment (which also
# works through ctest: E2E_SIDE_BY_SIDE=1 ctest -R e2e --output-on-failure),
# they also print expected and actual side by side (diff -y -W 160) from a few
# lines before the first difference, each line shown as cat -A shows it ($ at
# every line end) so that trailing blanks and a missing last newline show.
#
# Exit status: 0 when the case passes, 1 when it fails, 2 for a bad command
# line or a malformed case folder.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
startup_display=$here/startup_display

usage() {
  sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "${BASH_SOURCE[0]}"
}

malformed() {
  echo "$*" >&2
  exit 2
}

check_folder() {
  local case_dir=$1 entry
  for entry in "$case_dir"/* "$case_dir"/.[!.]*; do
    [ -e "$entry" ] || continue
    case ${entry##*/} in
      input | stdout | status) [ -f "$entry" ] || malformed "$entry: expected a file" ;;
      before | after) [ -d "$entry" ] || malformed "$entry: expected a directory" ;;
      *) malformed "$entry: not part of a case (see run_case.sh --help)" ;;
    esac
  done
  [ -f "$case_dir/input" ] || malformed "$case_dir: no input file"
  [ -f "$case_dir/stdout" ] || malformed "$case_dir: no stdout file"
}

side_by_side=0
[ "${E2E_SIDE_BY_SIDE:-0}" != 0 ] && side_by_side=1
while [ $# -gt 0 ]; do
  case $1 in
    -h | --help) usage; exit 0 ;;
    --side-by-side) side_by_side=1; shift ;;
    --) shift; break ;;
    -*) echo "unknown option $1" >&2; usage >&2; exit 2 ;;
    *) break ;;
  esac
done
if [ $# -ne 2 ]; then
  usage >&2
  exit 2
fi

shell=$1
[ -x "$shell" ] || malformed "$shell: not an executable"
shell=$(cd "$(dirname "$shell")" && pwd)/$(basename "$shell")
[ -d "$2" ] || malformed "$2: not a case folder"
case_dir=$(cd "$2" && pwd)
check_folder "$case_dir"

scratch=$(mktemp -d)
work=$scratch/work
texts=$case_dir
mkdir "$work"
trap 'rm -rf "$scratch"' EXIT

if [ -d "$case_dir/before" ]; then
  cp -a "$case_dir/before/." "$work/"
fi

(cd "$work" && "$shell" < "$texts/input" > "$scratch/actual")
status=$?

failed=0
expected_status=0
[ -f "$texts/status" ] && expected_status=$(tr -d '[:space:]' < "$texts/status")
if [ "$status" != "$expected_status" ]; then
  echo "exit status: expected $expected_status, got $status"
  failed=1
fi

cat "$startup_display" "$texts/stdout" > "$scratch/expected"
if ! where=$(cd "$scratch" && cmp expected actual 2>&1); then
  echo "standard output differs: $where"
  diff -a -u --label expected --label actual "$scratch/expected" "$scratch/actual" | head -n 80
  if [ "$side_by_side" = 1 ]; then
    line=$(sed -n 's/.*line \([0-9][0-9]*\).*/\1/p' <<< "$where")
    from=$((${line:-1} > 5 ? ${line:-1} - 5 : 1))
    echo "side by side from line $from (expected left, actual right, \$ ends each line):"
    # awk 1 ends the last line even when the outputs do not.
    diff -a -y -t -W 160 <(tail -n "+$from" "$scratch/expected" | cat -A) \
                         <(tail -n "+$from" "$scratch/actual" | cat -A) | head -n 80 | awk 1
  fi
  failed=1
fi

expected_files="$case_dir/after"
[ -d "$expected_files" ] || expected_files="$case_dir/before"
if [ -d "$expected_files" ]; then
  if ! diff -r -a "$expected_files" "$work" > "$scratch/files.diff"; then
    echo "files in the working directory differ (expected vs actual):"
    head -n 60 "$scratch/files.diff"
    failed=1
  fi
elif [ -n "$(ls -A "$work")" ]; then
  echo "the run wrote files where none were expected:"
  ls -A "$work"
  failed=1
fi

exit $failed
