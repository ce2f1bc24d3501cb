#!/usr/bin/env bash
# A SAVE over a save file its user may not write is refused with a message,
# the file keeps its content and nothing else is left in the directory. Root
# may write every file, so under root the shell runs as the unprivileged user
# 65534 (setpriv); a machine where that cannot be done reports a skip.
source "$(dirname "$0")/common.sh"

dir=$(fresh_dir)
if [ "$(id -u)" = 0 ]; then
  command -v setpriv > /dev/null || skip "setpriv (util-linux) is not installed"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 755 "$scratch"
  chown 65534:65534 "$dir"
  "${as_user[@]}" test -x "$shell" || skip "the shell cannot be run by user 65534 from $shell"
else
  as_user=()
fi

printf 'earlier\n' > "$dir/s.txt"
chmod 444 "$dir/s.txt"
[ "$(id -u)" = 0 ] && chown 65534:65534 "$dir/s.txt"
printf '%s\n' 'CREATE TABLE T ( a INTEGER ) ;' 'SAVE s ;' 'SAVE t ;' > "$dir.in"
(cd "$dir" && "${as_user[@]}" "$shell" < "$dir.in" > "$dir.out")
status=$?
expect_status 0 "read-only save file"
expect_line_count 'FAILURE TO SAVE: could not write s.txt.' 1 "$dir.out" "read-only save file"
[ "$(cat "$dir/s.txt")" = earlier ] || fail "read-only save file: s.txt changed"
# The directory is writable, so the next SAVE still succeeds.
[ "$(cat "$dir/t.txt" 2> /dev/null)" = 'CREATE TABLE T ( a INTEGER ) ;' ] ||
  fail "read-only save file: the SAVE after it did not write t.txt"
left=$(ls -A "$dir" | grep -v -x -e s.txt -e t.txt)
[ -z "$left" ] || fail "read-only save file: left in the directory: $left"

finish
