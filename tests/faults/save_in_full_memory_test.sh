#!/usr/bin/env bash
# A SAVE when memory is full writes every row that went in. The shell's
# address-space limit (prlimit on the running shell) is set a little above
# what it uses after start-up; INSERTs of 2,000,000-byte cells then fill it
# until some are refused with the out-of-memory message, and the SAVE after
# them must write the file whole, every accepted INSERT in it byte for byte,
# in order, with no message. A sanitizer build cannot run under such a limit.
source "$(dirname "$0")/common.sh"

[ "${DBSHELL_SANITIZED:-0}" = 1 ] && skip "a sanitizer build reserves more address space than any limit allows"
command -v prlimit > /dev/null || skip "prlimit (util-linux) is not installed"

inserts=40
cell=$(head -c 2000000 /dev/zero | tr '\0' v)
# insert_line N: the INSERT of row N.
insert_line() {
  printf 'INSERT INTO T VALUES FROM ( %d , "%s" ) ;\n' "$1" "$cell"
}
dir=$(fresh_dir)
for n in $(seq "$inserts"); do insert_line "$n"; done > "$dir.inserts"

mkfifo "$dir.fifo"
(cd "$dir" && exec "$shell" < "$dir.fifo" > "$dir.out") &
pid=$!
exec 3> "$dir.fifo"
created='CREATE TABLE T ( n INTEGER , big VARCHAR(20) ) ;'
echo "$created" >&3
for i in $(seq 600); do
  grep -q -a -F -x 'Enter DBMS Commands: TokenList: CREATE  TABLE  T  (  n  INTEGER  ,  big  VARCHAR(20)  )  ;  ' "$dir.out" && break
  sleep 0.1
done
used=$(awk '/^VmSize:/ { print $2 }' "/proc/$pid/status")
prlimit --pid "$pid" --as=$(((used + 40 * 1024) * 1024)):
cat "$dir.inserts" >&3
echo 'SAVE s ;' >&3
exec 3>&-
wait "$pid"
status=$?
expect_status 0 "SAVE in full memory"

refused=$(count_of 'ERROR! out of memory, the statement changed nothing' "$dir.out")
[ "$refused" -gt 0 ] && [ "$refused" -lt "$inserts" ] ||
  fail "the limit should refuse some INSERTs but not all: $refused of $inserts refused"
# Nothing follows the SAVE's announcement but the next prompt: no message.
[ "$(tail -n 2 "$dir.out")" = 'Command: SAVE
Enter DBMS Commands: ' ] ||
  fail "SAVE in full memory printed: $(tail -n 3 "$dir.out" | cut -c 1-200)"
# The file: the CREATE, then every row that went in, in order, as typed.
if [ -f "$dir/s.txt" ]; then
  saved=$(cut -d ' ' -f 7 "$dir/s.txt" | tail -n +2 | tr '\n' ' ')
  {
    echo "$created"
    for n in $saved; do insert_line "$n"; done
  } > "$dir.expected"
  cmp -s "$dir.expected" "$dir/s.txt" || fail "s.txt is not the CREATE and the rows it names, byte for byte"
  rows=$(($(wc -l < "$dir/s.txt") - 1))
  [ $((rows + refused)) = "$inserts" ] || fail "s.txt holds $rows rows, with $refused of $inserts refused"
  sorted=$(printf '%s\n' $saved | sort -n -u | tr '\n' ' ')
  [ "$saved" = "$sorted" ] || fail "the rows saved are not in the order they went in: $saved"
else
  fail "SAVE in full memory wrote no s.txt"
fi
expect_no_temporaries "$dir" "SAVE in full memory"

finish
