#!/usr/bin/env bash
# A line longer than 64 MiB, typed or replayed, is neither logged nor run:
# "ERROR! line longer than 64 MiB, skipped" is printed once and the next line
# runs. A line of exactly 64 MiB is still a line. The long lines are made of
# NUL bytes, as a sparse file holds them.
source "$(dirname "$0")/common.sh"

limit=$((64 * 1024 * 1024))
message='ERROR! line longer than 64 MiB, skipped'
create='CREATE TABLE T ( a INTEGER ) ;'

# long_line FILE LENGTH: appends a line of LENGTH NUL bytes and its line feed.
long_line() {
  truncate -s "+$2" "$1"
  printf '\n' >> "$1"
}

# Case 1: typed lines one byte past the bound and at it.
for length in $((limit + 1)) "$limit"; do
  dir=$(fresh_dir)
  echo "$create" > "$dir.in"
  long_line "$dir.in" "$length"
  printf 'SAVE s ;\n' >> "$dir.in"
  run_in "$dir" "$dir.in" "$dir.out"
  expect_status 0 "typed line of $length bytes"
  if [ "$length" -gt "$limit" ]; then
    expect_line_count "Enter DBMS Commands: $message" 1 "$dir.out" "typed line of $length bytes"
    echo "$create" | cmp -s - "$dir/s.txt" || fail "typed line of $length bytes: it was logged"
  else
    grep -q -a -F "$message" "$dir.out" && fail "typed line of $length bytes: it was skipped"
    size=$(stat -c %s "$dir/s.txt")
    [ "$size" = $((${#create} + 1 + length + 1)) ] ||
      fail "typed line of $length bytes: s.txt holds $size bytes, not both lines"
  fi
done

# Case 2: a replayed line one byte past the bound, between two lines that run.
dir=$(fresh_dir)
echo 'CREATE TABLE Before ( a INTEGER ) ;' > "$dir/big.txt"
long_line "$dir/big.txt" $((limit + 1))
echo 'CREATE TABLE After ( a INTEGER ) ;' >> "$dir/big.txt"
printf '%s\n' 'OPEN big ;' 'SHOW Before ;' 'SHOW After ;' 'SAVE s ;' > "$dir.in"
run_in "$dir" "$dir.in" "$dir.out"
expect_status 0 "replayed line"
expect_line_count "$message" 1 "$dir.out" "replayed line"
grep -q -a 'FAILURE TO FIND' "$dir.out" && fail "replayed line: a line around it did not run"
printf '%s\n' 'CREATE TABLE Before ( a INTEGER ) ;' 'CREATE TABLE After ( a INTEGER ) ;' |
  cmp -s - "$dir/s.txt" || fail "replayed line: it was logged"

finish
