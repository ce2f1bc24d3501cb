#!/usr/bin/env bash
# What OPEN replays: regular files only, refused without blocking otherwise;
# a read that fails part-way ends that file's replay with a message and the
# enclosing replay goes on; a hard link is the file it links; and one typed
# line starts at most 10000 replays.
source "$(dirname "$0")/common.sh"

# Case 1: a directory, a FIFO without a writer, a character device through a
# symbolic link, a socket and, where there is one, a block device are each
# refused, and the typed line after them runs. A plain open of the FIFO
# would wait for a writer for ever: the run is given ten seconds.
dir=$(fresh_dir)
mkdir "$dir/directory.txt"
mkfifo "$dir/fifo.txt"
ln -s /dev/zero "$dir/zero.txt"
names=(directory fifo zero)
if python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' \
  "$dir/socket.txt" 2> /dev/null; then
  names+=(socket)
fi
block=$(find /dev -maxdepth 1 -type b -readable 2> /dev/null | head -n 1)
if [ -n "$block" ]; then
  ln -s "$block" "$dir/block.txt"
  names+=(block)
fi
printf 'OPEN %s ;\n' "${names[@]}" > "$dir.in"
echo 'CREATE TABLE After ( a INTEGER ) ;' >> "$dir.in"
(cd "$dir" && timeout 10 "$shell" < "$dir.in" > "$dir.out")
status=$?
expect_status 0 "files of other kinds (${names[*]})"
for name in "${names[@]}"; do
  expect_line_count "FAILURE TO OPEN: could not read $name.txt." 1 "$dir.out" "$name"
done
grep -q -a -F 'TokenList: CREATE  TABLE  After' "$dir.out" || fail "the line after the refusals did not run"

# Case 2: a read that fails. The file is a link to a device's setting in
# /sys that it does not have: a regular file of 4096 bytes whose first read
# fails with EIO. It is opened from a file whose lines before and after it
# are replayed. (A file of /proc, such as /proc/self/mem, tells a length of
# 0, and OPEN reads no further than the length a file had when opened.)
unreadable=
for candidate in /sys/devices/*/power/autosuspend_delay_ms; do
  if [ -f "$candidate" ] && [ "$(stat -c %s "$candidate")" -gt 0 ] &&
    ! cat "$candidate" > /dev/null 2>&1; then
    unreadable=$candidate
    break
  fi
done
if [ -n "$unreadable" ]; then
  dir=$(fresh_dir)
  ln -s "$unreadable" "$dir/memory.txt"
  printf '%s\n' 'CREATE TABLE Before ( a INTEGER ) ;' 'OPEN memory ;' \
    'CREATE TABLE After ( a INTEGER ) ;' > "$dir/outer.txt"
  printf '%s\n' 'OPEN outer ;' 'SHOW Before ;' 'SHOW After ;' > "$dir.in"
  run_in "$dir" "$dir.in" "$dir.out"
  expect_status 0 "read error"
  expect_line_count 'FAILURE TO OPEN: could not read memory.txt.' 1 "$dir.out" "read error"
  grep -q -a 'FAILURE TO FIND' "$dir.out" && fail "read error: the enclosing replay did not go on"
else
  echo "no file here whose read fails: case 2 not run"
fi

# Case 3: a hard link to the file being replayed is that file.
dir=$(fresh_dir)
printf '%s\n' 'OPEN second ;' 'CREATE TABLE Once ( a INTEGER ) ;' > "$dir/first.txt"
ln "$dir/first.txt" "$dir/second.txt"
printf 'OPEN first ;\n' > "$dir.in"
run_in "$dir" "$dir.in" "$dir.out"
expect_status 0 "hard link"
expect_line_count 'FAILURE TO OPEN: second.txt is already being replayed.' 1 "$dir.out" "hard link"
expect_line_count 'TokenList: CREATE  TABLE  Once  (  a  INTEGER  )  ;  ' 1 "$dir.out" "hard link"

# Case 4: the replay budget at its edge. The typed OPEN of a is the first
# replay; a's 10000 lines each OPEN b, so 9999 of them fit and the last one
# is refused. The typed line after it has a budget of its own.
dir=$(fresh_dir)
yes 'OPEN b ;' | head -n 10000 > "$dir/a.txt"
echo 'CREATE TABLE R ( a INTEGER ) ;' > "$dir/b.txt"
printf '%s\n' 'OPEN a ;' 'OPEN b ;' > "$dir.in"
run_in "$dir" "$dir.in" "$dir.out"
expect_status 0 "budget edge"
expect_line_count 'FAILURE TO OPEN: b.txt would pass the limit of 10000 replays for one line.' 1 \
  "$dir.out" "budget edge"
n=$(grep -c -a -F 'TokenList: CREATE  TABLE  R ' "$dir.out")
[ "$n" = 10000 ] || fail "budget edge: b.txt replayed $((n - 1)) times by a.txt, expected 9999"
tail -n 1 "$dir.out" | grep -q -a -x -F 'Enter DBMS Commands: ' || fail "budget edge: no final prompt"

# Case 5: forty files that each OPEN the next one twice would make 2^40
# replays; each typed line stops at 10000, and the line's other work goes on.
dir=$(fresh_dir)
for i in $(seq 0 39); do
  printf 'OPEN g%d ;\nOPEN g%d ;\n' $((i + 1)) $((i + 1)) > "$dir/g$i.txt"
done
echo 'CREATE TABLE R ( a INTEGER ) ;' > "$dir/g40.txt"
printf '%s\n' 'OPEN g0 ;' 'OPEN g0 ;' 'CREATE TABLE Last ( a INTEGER ) ;' 'SHOW Last ;' > "$dir.in"
timeout 60 bash -c 'cd "$1" && "$2" < "$3" > "$4"' _ "$dir" "$shell" "$dir.in" "$dir.out"
status=$?
expect_status 0 "doubling chain"
opens=$(grep -c -a -F 'TokenList: OPEN' "$dir.out")
refused=$(grep -c -a -E '^FAILURE TO OPEN: g[0-9]+\.txt would pass the limit of 10000 replays for one line\.$' \
  "$dir.out")
[ $((opens - refused)) = 20000 ] ||
  fail "doubling chain: $((opens - refused)) replays started by two lines, expected 20000"
grep -q -a 'FAILURE TO FIND' "$dir.out" && fail "doubling chain: the line after it did not run"

finish
