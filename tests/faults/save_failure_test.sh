#!/usr/bin/env bash
# A SAVE whose write fails part-way leaves the earlier save file byte for byte
# as it was, leaves no temporary file, says so, and the shell goes on.
# Writes are made to fail by a file size limit (the shell ignores SIGXFSZ, so
# the write fails instead of killing it) and by a full file system.
source "$(dirname "$0")/common.sh"

# A value of N bytes for a VARCHAR column.
value_of() {
  printf '"%s"' "$(head -c "$1" /dev/zero | tr '\0' v)"
}

message='FAILURE TO SAVE: could not write s.txt.'

# Case 1: one run; the first SAVE fits under the limit, the second does not.
check_limit_in_one_run() {
  local limit_kib=$1 big_bytes=$2 what="limit ${1} KiB, log of ${2} bytes"
  local dir input
  dir=$(fresh_dir)
  input=$dir.in
  {
    echo 'CREATE TABLE T ( a VARCHAR(20) ) ;'
    echo 'INSERT INTO T VALUES FROM ( "first" ) ;'
    echo 'SAVE s ;'
    echo "INSERT INTO T VALUES FROM ( $(value_of "$big_bytes") ) ;"
    echo 'SAVE s ;'
    echo 'CLOSE T ;'
    echo 'SHOW T ;'
  } > "$input"
  run_in "$dir" "$input" "$dir.out" "$limit_kib"
  expect_status 0 "$what"
  printf '%s\n' 'CREATE TABLE T ( a VARCHAR(20) ) ;' 'INSERT INTO T VALUES FROM ( "first" ) ;' \
    > "$dir.expected"
  cmp -s "$dir.expected" "$dir/s.txt" || fail "$what: s.txt changed by the failed SAVE"
  expect_line_count "$message" 1 "$dir.out" "$what"
  expect_no_temporaries "$dir" "$what"
  # The shell went on: the table closed after the failed SAVE is gone.
  tail -n 1 "$dir.out" | grep -q -a -x -F \
    'FAILURE TO FIND: could not locate a Relation with this name.Enter DBMS Commands: ' ||
    fail "$what: the shell did not go on after the failed SAVE"
}

check_limit_in_one_run 4 8000
# A save of several megabytes that fails after the first one and a half.
check_limit_in_one_run 1536 3000000

# Case 2: the earlier file comes from an earlier run without a limit.
dir=$(fresh_dir)
printf '%s\n' 'CREATE TABLE T ( a VARCHAR(20) ) ;' 'INSERT INTO T VALUES FROM ( "kept" ) ;' \
  'SAVE s ;' > "$dir.first"
run_in "$dir" "$dir.first" "$dir.out1"
expect_status 0 "earlier run"
cp "$dir/s.txt" "$dir.kept"
{
  echo 'CREATE TABLE U ( a VARCHAR(20) ) ;'
  echo "INSERT INTO U VALUES FROM ( $(value_of 5000) ) ;"
  echo 'SAVE s ;'
  echo 'SHOW U ;'
} > "$dir.second"
run_in "$dir" "$dir.second" "$dir.out2" 2
expect_status 0 "later run"
cmp -s "$dir.kept" "$dir/s.txt" || fail "later run: s.txt changed by the failed SAVE"
expect_line_count "$message" 1 "$dir.out2" "later run"
expect_no_temporaries "$dir" "later run"
[ "$(ls -A "$dir")" = "s.txt" ] || fail "later run: unexpected files: $(ls -A "$dir")"

# Case 3: a save into a directory that does not exist.
dir=$(fresh_dir)
printf '%s\n' 'CREATE TABLE T ( a INTEGER ) ;' 'SAVE nowhere/s ;' 'SHOW T ;' > "$dir.in"
run_in "$dir" "$dir.in" "$dir.out"
expect_status 0 "missing directory"
expect_line_count 'FAILURE TO SAVE: could not write nowhere/s.txt.' 1 "$dir.out" "missing directory"
[ -z "$(ls -A "$dir")" ] || fail "missing directory: files written: $(ls -A "$dir")"

# Case 4: a file system that fills up part-way (needs mount; skipped without it).
dir=$(fresh_dir)
if mount -t tmpfs -o size=64k tmpfs "$dir" 2>/dev/null; then
  cleanups+=("umount '$dir'")
  {
    echo 'CREATE TABLE T ( a VARCHAR(20) ) ;'
    echo 'INSERT INTO T VALUES FROM ( "first" ) ;'
    echo 'SAVE s ;'
    echo "INSERT INTO T VALUES FROM ( $(value_of 40000) ) ;"
    echo 'SAVE big ;'
    echo 'SAVE s ;'
    echo 'SHOW T ;'
  } > "$dir.in"
  run_in "$dir" "$dir.in" "$dir.out"
  expect_status 0 "full file system"
  printf '%s\n' 'CREATE TABLE T ( a VARCHAR(20) ) ;' 'INSERT INTO T VALUES FROM ( "first" ) ;' \
    > "$dir.expected"
  cmp -s "$dir.expected" "$dir/s.txt" || fail "full file system: s.txt changed"
  expect_line_count "$message" 1 "$dir.out" "full file system"
  expect_no_temporaries "$dir" "full file system"
  # The first big save fits (40 KB of 64 KB); the second would need the room twice.
  [ -f "$dir/big.txt" ] || fail "full file system: big.txt was not written"
else
  echo "note: tmpfs cannot be mounted here; full file system case skipped"
fi

finish
