#!/usr/bin/env bash
# A SAVE onto a NAME.txt that is, or whose links lead to, anything but a
# regular file (a FIFO, a device node, a socket, a directory) says so and
# leaves it as it was: the FIFO stays a FIFO, the device a device, nothing is
# written into them or beside them, and the shell goes on. The devices are
# nodes made here (mknod needs CAP_MKNOD); where none can be made, /dev/null
# behind a link stands for one, but only where this user cannot write /dev,
# so that a shell that gets this wrong cannot replace it.
source "$(dirname "$0")/common.sh"

command -v python3 > /dev/null || skip "python3 makes the socket and is not installed"

dir=$(fresh_dir)
mkfifo "$dir/z.txt"
mkfifo "$dir/target"
ln -s target "$dir/l.txt"
mkdir "$dir/k.txt"
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$dir/u.txt"
names=(z l k u)
if mknod "$dir/d.txt" c 1 3 2> /dev/null; then
  ln -s d.txt "$dir/n.txt"
  device=$dir/d.txt
  names+=(d n)
elif [ ! -w /dev ]; then
  ln -s /dev/null "$dir/n.txt"
  device=/dev/null
  names+=(n)
  echo "note: no device node can be made here; /dev/null stands for one"
else
  device=
  echo "note: no device node can be made here, and /dev/null is not safe: no device case"
fi

{
  echo 'CREATE TABLE T ( a INTEGER ) ;'
  for name in "${names[@]}"; do echo "SAVE $name ;"; done
  echo 'SAVE ok ;'
  echo 'SHOW T ;'
} > "$dir.in"
ls -l "$dir" > "$dir.before"
# A shell that opened a FIFO for writing would wait for a reader for ever.
(cd "$dir" && timeout 60 "$shell" < "$dir.in" > "$dir.out")
status=$?
expect_status 0 "special files"
for name in "${names[@]}"; do
  expect_line_count "FAILURE TO SAVE: could not write $name.txt." 1 "$dir.out" "SAVE $name"
done
[ -p "$dir/z.txt" ] || fail "the FIFO z.txt is no longer a FIFO"
[ -p "$dir/target" ] || fail "the FIFO behind l.txt is no longer a FIFO"
[ -L "$dir/l.txt" ] && [ "$(readlink "$dir/l.txt")" = target ] || fail "l.txt is no longer the link"
[ -d "$dir/k.txt" ] && [ -z "$(ls -A "$dir/k.txt")" ] || fail "the directory k.txt changed"
[ -S "$dir/u.txt" ] || fail "the socket u.txt is no longer a socket"
if [ -n "$device" ]; then
  [ -c "$device" ] && [ "$(stat -c '%t,%T' "$device")" = 1,3 ] ||
    fail "the device node $device is no longer the device 1,3"
  [ -L "$dir/n.txt" ] || fail "n.txt is no longer a link"
fi
# Nothing else was made, and nothing changed but ok.txt, which the last SAVE wrote.
rm "$dir/ok.txt" 2> /dev/null || fail "SAVE ok after the refusals wrote nothing"
ls -l "$dir" | cmp -s - "$dir.before" || fail "the directory changed: $(ls -la "$dir")"
expect_no_temporaries "$dir" "special files"
grep -q -a -x -F 'INTEGER' "$dir.out" || fail "the shell did not go on to the SHOW"

finish
