#!/usr/bin/env bash
# A SAVE over a file of another owner keeps its owner, group and mode, where
# the shell may give them: the shell runs as root, the file belongs to the
# unprivileged user 65534. Skipped when not run as root.
source "$(dirname "$0")/common.sh"

[ "$(id -u)" = 0 ] || skip "only root can make a file of another owner"

dir=$(fresh_dir)
printf 'earlier\n' > "$dir/s.txt"
chown 65534:65534 "$dir/s.txt"
chmod 604 "$dir/s.txt"
printf '%s\n' 'CREATE TABLE T ( a INTEGER ) ;' 'SAVE s ;' > "$dir.in"
run_in "$dir" "$dir.in" "$dir.out"
expect_status 0 "file of another owner"
[ "$(cat "$dir/s.txt")" = 'CREATE TABLE T ( a INTEGER ) ;' ] ||
  fail "file of another owner: s.txt does not hold the save"
[ "$(stat -c '%u:%g %a' "$dir/s.txt")" = '65534:65534 604' ] ||
  fail "file of another owner: owner, group and mode are $(stat -c '%u:%g %a' "$dir/s.txt")"
expect_no_temporaries "$dir" "file of another owner"

finish
