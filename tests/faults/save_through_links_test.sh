#!/usr/bin/env bash
# A SAVE onto a NAME.txt that is a symbolic link replaces the file the link
# leads to, writing beside that file, and the link stays a link. A link to
# nothing is saved through when the directory it points into exists, and
# reported otherwise, with the link left as it was.
source "$(dirname "$0")/common.sh"

saved='CREATE TABLE T ( a INTEGER ) ;'
printf '%s\n' "$saved" 'SAVE s ;' 'SHOW T ;' > "$scratch/save.in"

# expect_saved FILE WHAT: FILE holds the save and is a regular file.
expect_saved() {
  [ -f "$1" ] && [ ! -L "$1" ] || fail "$2: $1 is not a regular file"
  [ "$(cat "$1" 2> /dev/null)" = "$saved" ] || fail "$2: $1 does not hold the save"
}

# expect_link LINK TEXT WHAT: LINK is still a link with this text.
expect_link() {
  [ -L "$1" ] && [ "$(readlink "$1")" = "$2" ] || fail "$3: $1 is no longer the link to $2"
}

# Case 1: a link to a file in another directory, which keeps its mode; an
# absolute link to a file in the same directory.
dir=$(fresh_dir)
mkdir "$dir/kept"
printf 'earlier\n' > "$dir/kept/real.txt"
chmod 640 "$dir/kept/real.txt"
ln -s kept/real.txt "$dir/s.txt"
run_in "$dir" "$scratch/save.in" "$dir.out"
expect_status 0 "link into a directory"
expect_saved "$dir/kept/real.txt" "link into a directory"
expect_link "$dir/s.txt" kept/real.txt "link into a directory"
[ "$(stat -c %a "$dir/kept/real.txt")" = 640 ] || fail "link into a directory: the mode changed"
expect_no_temporaries "$dir" "link into a directory"
[ "$(ls -A "$dir")" = "kept
s.txt" ] || fail "link into a directory: unexpected files: $(ls -A "$dir")"

dir=$(fresh_dir)
printf 'earlier\n' > "$dir/real.txt"
ln -s "$dir/real.txt" "$dir/s.txt"
run_in "$dir" "$scratch/save.in" "$dir.out"
expect_status 0 "absolute link"
expect_saved "$dir/real.txt" "absolute link"
expect_link "$dir/s.txt" "$dir/real.txt" "absolute link"
expect_no_temporaries "$dir" "absolute link"

# Case 2: a link to nothing, in a directory that exists: the file is made
# where the link points, and a second SAVE replaces it.
dir=$(fresh_dir)
mkdir "$dir/kept"
ln -s kept/new.txt "$dir/s.txt"
printf '%s\n' "$saved" 'SAVE s ;' 'SAVE s ;' > "$dir.in"
run_in "$dir" "$dir.in" "$dir.out"
expect_status 0 "dangling link"
expect_saved "$dir/kept/new.txt" "dangling link"
expect_link "$dir/s.txt" kept/new.txt "dangling link"
expect_line_count 'FAILURE TO SAVE: could not write s.txt.' 0 "$dir.out" "dangling link"
expect_no_temporaries "$dir" "dangling link"

# Case 3: a link to nothing in a directory that does not exist: reported, and
# nothing is made.
dir=$(fresh_dir)
ln -s missing/new.txt "$dir/s.txt"
run_in "$dir" "$scratch/save.in" "$dir.out"
expect_status 0 "link into no directory"
expect_line_count 'FAILURE TO SAVE: could not write s.txt.' 1 "$dir.out" "link into no directory"
expect_link "$dir/s.txt" missing/new.txt "link into no directory"
[ "$(ls -A "$dir")" = s.txt ] || fail "link into no directory: unexpected files: $(ls -A "$dir")"
# The shell went on to the SHOW after the SAVE.
grep -q -a -x -F 'INTEGER' "$dir.out" || fail "link into no directory: the shell did not go on"

finish
