# The files the shell's own output goes into: SAVE refuses to replace the
# file standard output writes into (by its name or through a link), which
# would lose the transcript, and OPEN of a file that its own echo keeps
# lengthening (dbshell | tee file) replays what the file held at the OPEN
# and then ends.
. "$(dirname "$0")/common.sh"

# Case 1: SAVE over standard output, by its name, a symbolic link and a
# hard link. Each is refused; the transcript stays whole, and a SAVE to a
# file of its own is written as ever.
dir=$(fresh_dir)
ln -s out.txt "$dir/soft.txt"
printf 'CREATE TABLE T ( a INTEGER ) ;\nSAVE out ;\nSAVE soft ;\nSAVE hard ;\nSAVE other ;\nSHOW T ;\n' \
  > "$dir.in"
(cd "$dir" && : > out.txt && ln out.txt hard.txt && "$shell" < "$dir.in" > out.txt)
status=$?
expect_status 0 "SAVE over standard output"
for name in out soft hard; do
  expect_line_count "FAILURE TO SAVE: $name.txt is the shell's own output." 1 "$dir/out.txt" \
    "SAVE $name"
done
expect_line_count 'Enter DBMS Commands: TokenList: CREATE  TABLE  T  (  a  INTEGER  )  ;  ' 1 \
  "$dir/out.txt" "the transcript before the SAVE"
expect_line_count 'Enter DBMS Commands: TokenList: SHOW  T  ;  ' 1 "$dir/out.txt" \
  "the transcript after the SAVE"
[ -L "$dir/soft.txt" ] || fail "SAVE soft: the link was replaced"
[ "$(stat -c %i "$dir/out.txt")" = "$(stat -c %i "$dir/hard.txt")" ] ||
  fail "SAVE hard: the two names no longer lead to one file"
[ "$(cat "$dir/other.txt")" = 'CREATE TABLE T ( a INTEGER ) ;' ] ||
  fail "SAVE other: $(cat "$dir/other.txt")"
expect_no_temporaries "$dir" "SAVE over standard output"

# Case 2: standard output goes through tee into tee.txt, which holds far
# more than a pipe's worth of output when OPEN tee is read: each line it
# replays echoes more than itself, so a replay that followed the file's
# growth would never end. The replay ends where the file ended at the
# OPEN, and the line after it runs. The file size limit bounds tee, and
# the time limit the shell, should it not end.
dir=$(fresh_dir)
(
  for _ in $(seq 3000); do echo 'SHOW Food ;'; done
  # Lets tee write out what came before, so that the OPEN finds it there.
  sleep 1
  echo 'OPEN tee ;'
  echo 'CREATE TABLE After ( a INTEGER ) ;'
) | (cd "$dir" && ulimit -f 60000 && timeout 60 "$shell" | tee tee.txt > /dev/null)
statuses=("${PIPESTATUS[@]}")
[ "${statuses[1]}" = 0 ] || fail "OPEN of a file that grows: status ${statuses[1]}"
expect_line_count 'Enter DBMS Commands: TokenList: CREATE  TABLE  After  (  a  INTEGER  )  ;  ' 1 \
  "$dir/tee.txt" "the line after OPEN of a file that grows"
size=$(stat -c %s "$dir/tee.txt")
[ "$size" -lt 20000000 ] || fail "OPEN of a file that grows: tee.txt grew to $size bytes"

finish
