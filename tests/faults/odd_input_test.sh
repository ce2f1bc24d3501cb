#!/usr/bin/env bash
# Input a console or a save file may hold: lines of several megabytes, a
# million tokens on one line, NUL bytes, invalid UTF-8, CR LF line ends and a
# last line without a line feed. Each case runs its statements, saves them,
# and reopens the save file in a second run: the file must hold the lines byte
# for byte, and the table must show the same after the replay.
source "$(dirname "$0")/common.sh"

# What the last SHOW of FILE displayed: the bytes after its "Command: SHOW"
# line up to the next prompt.
last_show() {
  local start end
  start=$(grep -b -a -x -F 'Command: SHOW' "$1" | tail -n 1 | cut -d: -f1)
  start=$((start + 14))
  end=$(grep -b -a -o -F 'Enter DBMS Commands: ' "$1" | cut -d: -f1 |
    awk -v s="$start" '$1 >= s { print; exit }')
  tail -c +$((start + 1)) "$1" | head -c $((end - start))
}

# round_trip WHAT TABLE STATEMENTS_FILE: runs the statements, shows the table
# (SHOW TABLE, or the SHOW line in the file TABLE when TABLE is a file) and
# saves; then, in a second run, OPENs the save, shows the table again and
# saves once more.
round_trip() {
  local what=$1 table=$2 statements=$3 dir show
  dir=$(fresh_dir)
  show=$dir.show
  if [ -f "$table" ]; then
    cp "$table" "$show"
  else
    printf 'SHOW %s ;\n' "$table" > "$show"
  fi
  { cat "$statements" "$show"; printf 'SAVE one ;\n'; } > "$dir.in1"
  run_in "$dir" "$dir.in1" "$dir.out1"
  expect_status 0 "$what, first run"
  { printf 'OPEN one ;\n'; cat "$show"; printf 'SAVE two ;\n'; } > "$dir.in2"
  run_in "$dir" "$dir.in2" "$dir.out2"
  expect_status 0 "$what, second run"
  cmp -s "$statements" "$dir/one.txt" || fail "$what: the save file does not hold the lines as typed"
  cmp -s "$dir/one.txt" "$dir/two.txt" || fail "$what: the replayed lines were not logged as read"
  grep -q -a 'FAILURE TO FIND' "$dir.out1" "$dir.out2" && fail "$what: the table was not found"
  cmp -s <(last_show "$dir.out1") <(last_show "$dir.out2") ||
    fail "$what: the table shows differently after the replay"
  last_dir=$dir
}

statements=$scratch/statements

# Lines of several megabytes: a 6 MB string value and a 3 MB table name.
big_value=$(head -c 6000000 /dev/zero | tr '\0' v)
big_name=$(head -c 3000000 /dev/zero | tr '\0' N)
printf 'CREATE TABLE %s ( a VARCHAR(20) , b INTEGER ) ;\n' "$big_name" > "$statements"
printf 'INSERT INTO %s VALUES FROM ( "%s" , 7 ) ;\n' "$big_name" "$big_value" >> "$statements"
round_trip "megabyte lines" "$big_name" "$statements"
[ "$(last_show "$last_dir.out2" | tr -cd v | wc -c)" = 6000000 ] ||
  fail "megabyte lines: the long cell was not shown whole"
unset big_value big_name

# A million tokens on one line: a table of 500000 columns, a row for it, and
# an UPDATE of 250000 assignments.
columns=500000
{
  printf 'CREATE TABLE Wide ('
  seq -f ' c%.0f INTEGER' 0 $((columns - 1)) | tr -d '\n'
  printf ' ) ;\nINSERT INTO Wide VALUES FROM ('
  seq -f ' %.0f' 0 $((columns - 1)) | tr -d '\n'
  printf ' ) ;\nUPDATE Wide SET ('
  seq -f ' c%.0f = 1' 0 $((columns / 2 - 1)) | tr -d '\n'
  printf ' ) ;\n'
} > "$statements"
round_trip "a million tokens" Wide "$statements"
# The echo line: the prompt's three words, "TokenList:" and every token.
echo_words=$(grep -a -m 1 -F 'TokenList: CREATE' "$last_dir.out1" | wc -w)
[ "$echo_words" = $((4 + 2 * columns + 6)) ] ||
  fail "a million tokens: the echo holds $echo_words words, expected $((4 + 2 * columns + 6))"
# UPDATE consumed everything up to the ";", which alone is given back.
grep -a -A 3 -x -F 'Command: UPDATE' "$last_dir.out1" | tail -n 2 | tr '\n' '|' |
  grep -q -x -F 'TokenList: |;|' || fail "a million tokens: UPDATE did not give back only ;"
unset columns echo_words

# NUL bytes inside names, cells and words.
printf 'CREATE TABLE N\0ul ( a\0b VARCHAR(5) , c INTEGER ) ;\n' > "$statements"
printf 'INSERT INTO N\0ul VALUES FROM ( "x\0y" , 1\0 ) ;\n' >> "$statements"
printf '\0 ;\n' >> "$statements"
printf 'SHOW N\0ul ;\n' > "$scratch/show_nul"
round_trip "NUL bytes" "$scratch/show_nul" "$statements"
last_show "$last_dir.out2" | tr '\0' '@' | grep -q -a -F 'x@y' || fail "NUL bytes: the cell was not shown"
# A NUL splits no token: N alone names no table. A name holding a NUL is
# refused by SAVE and OPEN rather than cut short at the NUL.
dir=$(fresh_dir)
{
  cat "$statements"
  printf 'SHOW N ;\nSAVE s\0x ;\nOPEN s\0x ;\n'
} > "$dir.in"
run_in "$dir" "$dir.in" "$dir.out"
expect_status 0 "NUL bytes"
tr '\0' '@' < "$dir.out" > "$dir.out.visible"
expect_line_count 'FAILURE TO FIND: could not locate a Relation with this name.Enter DBMS Commands: TokenList: SAVE  s@x  ;  ' \
  1 "$dir.out.visible" "NUL bytes"
expect_line_count 'FAILURE TO SAVE: could not write s@x.txt.' 1 "$dir.out.visible" "NUL bytes"
expect_line_count 'FAILURE TO OPEN: could not read s@x.txt.' 1 "$dir.out.visible" "NUL bytes"
[ -z "$(ls -A "$dir")" ] || fail "NUL bytes: a name with a NUL wrote a file: $(ls -A "$dir")"

# Control bytes in a cell: an OSC sequence that would retitle a terminal's
# window (ESC ] 0 ; title BEL), DEL and SOH. Without a terminal they are
# written as they are, in the echo and in SHOW.
control=$'\e]0;title\a\x7f\x01'
printf 'CREATE TABLE O ( a VARCHAR(20) ) ;\nINSERT INTO O VALUES FROM ( "%s" ) ;\n' "$control" \
  > "$statements"
round_trip "control bytes" O "$statements"
expect_line_count "Enter DBMS Commands: TokenList: INSERT  INTO  O  VALUES  FROM  (  \"$control\"  )  ;  " 1 \
  "$last_dir.out1" "control bytes"
printf '%s\n' -------------------------- O ------------- a 'VARCHAR(20)' '' "$control" \
  ------------- -------------------------- > "$last_dir.expected_show"
cmp -s "$last_dir.expected_show" <(last_show "$last_dir.out1") ||
  fail "control bytes: SHOW did not write the cell's bytes as they are"
unset control

# Invalid UTF-8: stray continuation bytes, a cut sequence, an overlong form,
# bytes that never occur.
printf 'CREATE TABLE \xff\xfe ( \x80a VARCHAR(5) , \xc0\xaf INTEGER ) ;\n' > "$statements"
printf 'INSERT INTO \xff\xfe VALUES FROM ( "\xc3\x28\xe2\x82" , \xf8\x88\x80\x80\x80 ) ;\n' \
  >> "$statements"
round_trip "invalid UTF-8" $'\xff\xfe' "$statements"

# CR LF line ends: the carriage return is white space to the reader and is
# kept in the log, so the save file holds it too.
printf 'CREATE TABLE C ( a VARCHAR(5) ) ;\r\nINSERT INTO C VALUES FROM ( "crlf" ) ;\r\n\r\n' \
  > "$statements"
round_trip "CR LF" C "$statements"
grep -q -a 'crlf' "$last_dir.out2" || fail "CR LF: the row was not replayed"

# A last line without a line feed, typed and in a save file.
dir=$(fresh_dir)
printf 'CREATE TABLE L ( a INTEGER ) ;' > "$dir/last.txt"
printf 'OPEN last ;\nSHOW L ;' > "$dir.in"
run_in "$dir" "$dir.in" "$dir.out"
expect_status 0 "no final line feed"
grep -q -a 'FAILURE TO FIND' "$dir.out" && fail "no final line feed: the file's last line was lost"
[ "$(tail -n 1 "$dir.out")" = 'Enter DBMS Commands: ' ] &&
  tail -n 2 "$dir.out" | head -n 1 | grep -q -a -- '^-' ||
  fail "no final line feed: the typed last line did not show the table"
printf 'EXIT ;' > "$dir.in"
run_in "$dir" "$dir.in" "$dir.out"
expect_status 0 "EXIT without a final line feed"
[ "$(tail -c 21 "$dir.out")" != 'Enter DBMS Commands: ' ] ||
  fail "EXIT without a final line feed: the shell prompted again"

finish
