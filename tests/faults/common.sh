# Helpers shared by the fault tests. Each test script is run as
#   bash NAME_test.sh PATH/TO/dbshell
# and sources this file. A script reports every failed check and exits 1 when
# any failed; a script that cannot run here exits 77, which CTest reports as
# skipped.
set -u
shell=$(realpath "$1")
scratch=$(mktemp -d)
failures=0
cleanups=()
trap 'for c in "${cleanups[@]}"; do eval "$c"; done; rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# skip REASON: ends the script as skipped.
skip() {
  echo "skipped: $*"
  exit 77
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

# A fresh, empty working directory under the scratch directory.
fresh_dir() {
  local dir
  dir=$(mktemp -d "$scratch/run.XXXXXX")
  echo "$dir"
}

# run_in DIR INPUT_FILE OUTPUT_FILE [ULIMIT_F]: runs the shell in DIR on the
# input and sets $status. With ULIMIT_F, the file size limit (in KiB) is
# lowered for the shell alone; its output goes through a pipe, which the
# limit does not restrict, to a process without it.
run_in() {
  local dir=$1 input=$2 output=$3 limit=${4:-}
  if [ -n "$limit" ]; then
    (cd "$dir" && ulimit -f "$limit" && "$shell" < "$input") | cat > "$output"
    status=${PIPESTATUS[0]}
    return
  else
    (cd "$dir" && "$shell" < "$input" > "$output")
  fi
  status=$?
}

# Prints what the shell wrote after its start-up display (the cross product
# of the demonstration tables and the first prompt).
after_startup() {
  tail -n +58 "$1" | tail -c +22
}

# count_of TEXT FILE: how many times the line TEXT occurs in FILE.
count_of() {
  grep -c -a -F -x -- "$1" "$2"
}

# expect_status WANTED WHAT
expect_status() {
  [ "$status" = "$1" ] || fail "$2: exit status $status, expected $1"
}

# expect_line_count TEXT WANTED FILE WHAT
expect_line_count() {
  local n
  n=$(count_of "$1" "$3")
  [ "$n" = "$2" ] || fail "$4: \"$1\" printed $n time(s), expected $2"
}

# No temporary save file may survive.
expect_no_temporaries() {
  local left
  left=$(find "$1" -name '.dbsave-*' | head -n 5)
  [ -z "$left" ] || fail "$2: temporary files left behind: $left"
}
