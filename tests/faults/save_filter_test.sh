#!/usr/bin/env bash
# A SAVE, OPEN, SHOW or CLOSE typed after leading white space runs as usual
# and is left out of later save files, so replaying such a file neither
# overwrites another save file nor replays a file a second time.
source "$(dirname "$0")/common.sh"

# Case 1: a SAVE typed with two stray blanks. A later run saves newer work to
# backup.txt and then replays s.txt, which must leave backup.txt alone.
dir=$(fresh_dir)
printf '%s\n' 'CREATE TABLE T ( a INTEGER ) ;' 'INSERT INTO T VALUES FROM ( 1 ) ;' \
  '  SAVE backup ;' 'INSERT INTO T VALUES FROM ( 2 ) ;' 'SAVE s ;' > "$dir.in1"
run_in "$dir" "$dir.in1" "$dir.out1"
expect_status 0 "blank before SAVE, first run"
printf '%s\n' 'CREATE TABLE T ( a INTEGER ) ;' 'INSERT INTO T VALUES FROM ( 1 ) ;' > "$dir.backup"
cmp -s "$dir.backup" "$dir/backup.txt" || fail "blank before SAVE: backup.txt was not written"
grep -q -a 'SAVE' "$dir/s.txt" && fail "blank before SAVE: s.txt holds the SAVE line"
printf '%s\n' 'CREATE TABLE Newer ( b INTEGER ) ;' 'SAVE backup ;' 'OPEN s ;' > "$dir.in2"
run_in "$dir" "$dir.in2" "$dir.out2"
expect_status 0 "blank before SAVE, second run"
echo 'CREATE TABLE Newer ( b INTEGER ) ;' > "$dir.newer"
cmp -s "$dir.newer" "$dir/backup.txt" || fail "blank before SAVE: the replay rewrote backup.txt"

# Case 2: an OPEN typed after a tab, saved and replayed: x.txt runs once in
# the second run, from the replayed CREATE alone.
dir=$(fresh_dir)
echo 'CREATE TABLE X ( a INTEGER ) ;' > "$dir/x.txt"
printf '\tOPEN x ;\nSAVE s ;\n' > "$dir.in1"
run_in "$dir" "$dir.in1" "$dir.out1"
expect_status 0 "tab before OPEN, first run"
expect_line_count 'TokenList: CREATE  TABLE  X  (  a  INTEGER  )  ;  ' 1 "$dir.out1" "tab before OPEN, first run"
printf 'OPEN s ;\n' > "$dir.in2"
run_in "$dir" "$dir.in2" "$dir.out2"
expect_status 0 "tab before OPEN, second run"
expect_line_count 'TokenList: CREATE  TABLE  X  (  a  INTEGER  )  ;  ' 1 "$dir.out2" "tab before OPEN, second run"

finish
