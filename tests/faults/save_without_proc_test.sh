#!/usr/bin/env bash
# A SAVE works without /proc, where the unnamed temporary file cannot be
# linked through /proc/self/fd: the shell runs in a mount namespace of its
# own with an empty file system over /proc, as root (who may link the file
# by its descriptor) and as the unprivileged user 65534 (who may not on
# older kernels, and then gets a named temporary file). Skipped where a
# mount namespace cannot be made.
source "$(dirname "$0")/common.sh"

# The sanitizer runtime reads its options (from /proc/self/environ) and the
# threads it checks for leaks from /proc, and fails at the end without it.
[ "${DBSHELL_SANITIZED:-0}" = 1 ] && skip "a sanitizer build cannot end cleanly without /proc"
command -v unshare > /dev/null || skip "unshare (util-linux) is not installed"
unshare --mount --propagation private true 2> /dev/null ||
  skip "no mount namespace may be made here"

# without_proc DIR INPUT OUTPUT [USER PREFIX...]: runs the shell in DIR with
# /proc hidden, and sets $status.
without_proc() {
  local dir=$1 input=$2 output=$3
  shift 3
  unshare --mount --propagation private bash -c '
    mount -t tmpfs none /proc || exit 90
    [ ! -e /proc/self ] || exit 91
    cd "$1" && exec "${@:4}" "$2" < "$3"' hide "$dir" "$shell" "$input" "$@" > "$output"
  status=$?
}

saved='CREATE TABLE T ( a INTEGER ) ;'
printf '%s\n' "$saved" 'SAVE s ;' 'SAVE t ;' 'SHOW T ;' > "$scratch/save.in"

as_user=()
command -v setpriv > /dev/null && [ "$(id -u)" = 0 ] &&
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
chmod 755 "$scratch"

for who in root user; do
  if [ "$who" = user ]; then
    [ ${#as_user[@]} -gt 0 ] || { echo "note: not root or no setpriv; user case skipped"; continue; }
    prefix=("${as_user[@]}")
  else
    prefix=()
  fi
  dir=$(fresh_dir)
  printf 'earlier\n' > "$dir/s.txt"
  chmod 640 "$dir/s.txt"
  if [ "$who" = user ]; then
    chown -R 65534:65534 "$dir"
    chmod 644 "$scratch/save.in"
  fi
  without_proc "$dir" "$scratch/save.in" "$dir.out" "${prefix[@]}"
  [ "$status" = 90 ] && skip "no file system can be mounted over /proc here"
  [ "$status" = 91 ] && fail "$who: /proc was not hidden"
  expect_status 0 "$who without /proc"
  for name in s t; do
    [ "$(cat "$dir/$name.txt" 2> /dev/null)" = "$saved" ] ||
      fail "$who without /proc: $name.txt does not hold the save"
  done
  [ "$(stat -c %a "$dir/s.txt")" = 640 ] || fail "$who without /proc: the mode of s.txt changed"
  expect_line_count 'FAILURE TO SAVE: could not write s.txt.' 0 "$dir.out" "$who without /proc"
  expect_no_temporaries "$dir" "$who without /proc"
done

finish
