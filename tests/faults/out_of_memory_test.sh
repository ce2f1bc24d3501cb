#!/usr/bin/env bash
# Memory that runs out fails the statement, not the session: the shell prints
# "ERROR! out of memory, the statement changed nothing", every table is as it
# was before the statement, and the next statement runs. The limit is the
# address-space limit (ulimit -v, and prlimit on the running shell), which a
# sanitizer build cannot run under. Where the hard limit is lower than a
# limit the test must set, it is skipped with that reason.
source "$(dirname "$0")/common.sh"

[ "${DBSHELL_SANITIZED:-0}" = 1 ] && skip "a sanitizer build reserves more address space than any limit allows"
command -v prlimit > /dev/null || skip "prlimit (util-linux) is not installed"

message='ERROR! out of memory, the statement changed nothing'

# The hard address-space limit the test runs under (KiB, or unlimited): the
# limits it sets must lie below it.
hard=$(ulimit -H -v)
# allows KIB: the hard limit lets a limit of KIB KiB be set.
allows() { [ "$hard" = unlimited ] || [ "$hard" -ge "$1" ]; }
below_hard() { skip "the hard address-space limit, $hard KiB, is below the $1 KiB $2"; }
allows $((512 * 1024)) || below_hard $((512 * 1024)) "that the 1 GiB line is read under"
# The limit the shell's own is raised back to.
if [ "$hard" = unlimited ]; then raised=unlimited; else raised=$((hard * 1024)); fi

# Case 1: an INSERT whose second column cannot grow. A table of two columns
# and 2^20 rows is loaded; each column's next cell needs its text (2 MiB)
# to grow to twice its size, 2 MiB more a column. The limit is lowered to
# leave room for one column's growth but not for both, so the first column
# grows and the second cannot: the row must reach neither. The limit is then raised again and one more row
# inserted. A SAVE then writes the rows the table holds: the failed INSERT
# is not in the file, so a replay of it gives the same table.
dir=$(fresh_dir)
{
  echo 'CREATE TABLE T ( a INTEGER , b INTEGER ) ;'
  yes 'INSERT INTO T VALUES FROM ( 1 , 2 ) ;' | head -n $((1 << 20))
} > "$dir/big.txt"
mkfifo "$dir.fifo"
(cd "$dir" && exec "$shell" < "$dir.fifo" > "$dir.out") &
pid=$!
exec 3> "$dir.fifo"
# wait_for TEXT: waits until the output holds the line TEXT.
wait_for() {
  local i
  for i in $(seq 600); do
    grep -q -a -F -x -- "$1" "$dir.out" && return 0
    sleep 0.1
  done
  fail "the shell did not print '$1'"
}
printf '%s\n' 'OPEN big ;' 'CREATE TABLE Loaded ( x INTEGER ) ;' >&3
wait_for 'Enter DBMS Commands: TokenList: CREATE  TABLE  Loaded  (  x  INTEGER  )  ;  '
used=$(awk '/^VmSize:/ { print $2 }' "/proc/$pid/status")
# Room for the row, the SHOW and the SAVE once the limit is raised again.
if ! allows $((used + 64 * 1024)); then
  exec 3>&-
  kill "$pid"
  wait "$pid"
  below_hard $((used + 64 * 1024)) "that the loaded shell needs"
fi
prlimit --pid "$pid" --as=$(((used + 3 * 1024) * 1024)):
printf '%s\n' 'INSERT INTO T VALUES FROM ( 3 , 4 ) ;' 'CREATE TABLE Failed ( x INTEGER ) ;' >&3
wait_for 'Enter DBMS Commands: TokenList: CREATE  TABLE  Failed  (  x  INTEGER  )  ;  '
prlimit --pid "$pid" --as="$raised":
printf '%s\n' 'INSERT INTO T VALUES FROM ( 5 , 6 ) ;' 'SHOW T ;' 'SAVE after ;' >&3
exec 3>&-
wait "$pid"
status=$?
expect_status 0 "INSERT out of memory"
expect_line_count "$message" 1 "$dir.out" "INSERT out of memory"
# Each column shows its rule, name, type, an empty line, then one line per cell.
counts=$(awk '/^-------------$/ { inside = !inside; if (!inside) print cells; cells = -3; next }
              inside { cells++ }' "$dir.out" | tail -n 2 | tr '\n' ' ')
[ "$counts" = "$((1 << 20 | 1)) $((1 << 20 | 1)) " ] ||
  fail "INSERT out of memory: the columns hold $counts cells, expected 1048577 each"
grep -q -a -x '[34]' "$dir.out" && fail "INSERT out of memory: a cell of the failed row is shown"
grep -q -F 'INSERT INTO T VALUES FROM ( 3 , 4 ) ;' "$dir/after.txt" &&
  fail "INSERT out of memory: the failed INSERT is in the save file"
[ "$(grep -c '^INSERT INTO T ' "$dir/after.txt")" = $((1 << 20 | 1)) ] ||
  fail "INSERT out of memory: the save file does not hold one INSERT per row"

# Case 2: a line far past the bound is dropped without being held: a 1 GiB
# line under a 512 MiB limit is reported as too long, not as out of memory.
dir=$(fresh_dir)
truncate -s $((1 << 30)) "$dir.in"
printf '\nCREATE TABLE After ( a INTEGER ) ;\n' >> "$dir.in"
(cd "$dir" && ulimit -v $((512 * 1024)) && "$shell" < "$dir.in" > "$dir.out")
status=$?
expect_status 0 "1 GiB line"
expect_line_count 'Enter DBMS Commands: ERROR! line longer than 64 MiB, skipped' 1 "$dir.out" "1 GiB line"
grep -q -a -F 'TokenList: CREATE  TABLE  After' "$dir.out" || fail "1 GiB line: the next line did not run"

finish
