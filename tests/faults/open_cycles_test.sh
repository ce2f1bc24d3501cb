#!/usr/bin/env bash
# OPEN cycles end with the cycle message and the replay goes on; a chain of a
# thousand files, each opening the next, stops at the 101st level with the
# depth message, and the shell goes on in both cases. OPEN of the file the
# shell writes its output into is refused, so that it does not replay its
# own growing output.
source "$(dirname "$0")/common.sh"

# Case 1: a file that opens itself, spelled three ways.
dir=$(fresh_dir)
printf '%s\n' 'CREATE TABLE Before ( a INTEGER ) ;' 'OPEN self ;' 'OPEN ./self ;' \
  'CREATE TABLE After ( a INTEGER ) ;' > "$dir/self.txt"
printf '%s\n' 'OPEN self ;' 'SHOW Before ;' 'SHOW After ;' > "$dir.in"
run_in "$dir" "$dir.in" "$dir.out"
expect_status 0 "self cycle"
expect_line_count 'FAILURE TO OPEN: self.txt is already being replayed.' 1 "$dir.out" "self cycle"
expect_line_count 'FAILURE TO OPEN: ./self.txt is already being replayed.' 1 "$dir.out" "self cycle"
# Each table was created once, so the replay went on past the cycle exactly once.
expect_line_count 'TokenList: CREATE  TABLE  After  (  a  INTEGER  )  ;  ' 1 "$dir.out" "self cycle"
grep -q -a 'FAILURE TO FIND' "$dir.out" && fail "self cycle: a table made by the replay is missing"

# Case 2: two files that open each other; entered from either end.
for first in a b; do
  dir=$(fresh_dir)
  printf '%s\n' 'OPEN b ;' 'CREATE TABLE FromA ( a INTEGER ) ;' > "$dir/a.txt"
  printf '%s\n' 'OPEN a ;' 'CREATE TABLE FromB ( b INTEGER ) ;' > "$dir/b.txt"
  printf '%s\n' "OPEN $first ;" 'SHOW FromA ;' 'SHOW FromB ;' 'OPEN a ;' > "$dir.in"
  run_in "$dir" "$dir.in" "$dir.out"
  expect_status 0 "two-file cycle from $first"
  # The first replay stops where it would reopen $first.txt; the last OPEN a
  # stops where it would reopen a.txt.
  [ "$(grep -a -F 'is already being replayed.' "$dir.out")" = \
    "FAILURE TO OPEN: $first.txt is already being replayed.
FAILURE TO OPEN: a.txt is already being replayed." ] ||
    fail "two-file cycle from $first: wrong cycle messages"
  grep -q -a 'FAILURE TO FIND' "$dir.out" && fail "two-file cycle from $first: a table is missing"
  # Both files were replayed in full twice: each table created twice.
  expect_line_count 'TokenList: CREATE  TABLE  FromA  (  a  INTEGER  )  ;  ' 2 "$dir.out" \
    "two-file cycle from $first"
done

# Case 3: a chain f0 -> f1 -> ... -> f999. The top-level OPEN of f0 is the
# first replay, so f99 is the 100th and its OPEN of f100 is refused. Every file
# creates a table after its OPEN line, so the replays that ran all went on.
dir=$(fresh_dir)
for i in $(seq 0 999); do
  printf 'OPEN f%d ;\nCREATE TABLE T%d ( a INTEGER ) ;\n' $((i + 1)) "$i" > "$dir/f$i.txt"
done
printf '%s\n' 'OPEN f0 ;' 'SHOW T0 ;' 'SHOW T99 ;' 'SHOW T100 ;' 'CREATE TABLE Last ( z INTEGER ) ;' \
  'SHOW Last ;' > "$dir.in"
run_in "$dir" "$dir.in" "$dir.out"
expect_status 0 "chain of 1000"
expect_line_count 'FAILURE TO OPEN: f100.txt is nested too deeply.' 1 "$dir.out" "chain of 1000"
n=$(grep -c -a 'FAILURE TO OPEN' "$dir.out")
[ "$n" = 1 ] || fail "chain of 1000: $n OPEN failures, expected 1"
n=$(grep -c -a -E '^TokenList: CREATE  TABLE  T[0-9]+  ' "$dir.out")
[ "$n" = 100 ] || fail "chain of 1000: $n tables created by the replays, expected 100 (T0 to T99)"
# SHOW T0 and SHOW T99 find their tables; SHOW T100 does not; Last exists.
n=$(grep -c -a 'FAILURE TO FIND' "$dir.out")
[ "$n" = 1 ] || fail "chain of 1000: $n failed lookups, expected 1 (T100)"
expect_line_count 'Enter DBMS Commands: TokenList: SHOW  Last  ;  ' 1 "$dir.out" "chain of 1000"

# Case 4: the shell's standard output is out.txt, and OPEN out is typed
# after output enough to hold statements; the replay would read what it
# writes, without end. Refused once, by name, also through a link.
dir=$(fresh_dir)
{
  for _ in $(seq 3000); do echo 'SHOW Food ;'; done
  echo 'OPEN out ;'
  echo 'OPEN link ;'
  echo 'CREATE TABLE After ( a INTEGER ) ;'
} > "$dir.in"
ln -s out.txt "$dir/link.txt"
(cd "$dir" && ulimit -f 100000 && "$shell" < "$dir.in" > out.txt)
status=$?
[ "$status" = 0 ] || fail "own output: status $status"
expect_line_count 'FAILURE TO OPEN: out.txt is the shell'"'"'s own output.' 1 "$dir/out.txt" "own output"
expect_line_count 'FAILURE TO OPEN: link.txt is the shell'"'"'s own output.' 1 "$dir/out.txt" \
  "own output through a link"
expect_line_count 'Enter DBMS Commands: TokenList: CREATE  TABLE  After  (  a  INTEGER  )  ;  ' 1 \
  "$dir/out.txt" "own output"
size=$(stat -c %s "$dir/out.txt")
[ "$size" -lt 5000000 ] || fail "own output: out.txt grew to $size bytes"

finish
