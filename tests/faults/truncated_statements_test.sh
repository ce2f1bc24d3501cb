#!/usr/bin/env bash
# Every statement cut short at every token position, with and without the
# closing ";": each must leave the catalog and the save files as they were,
# not crash, and let the shell go on (or, for an INSERT INTO whose values run
# out, end with status 1 after the expected-types listing, as it must).
source "$(dirname "$0")/common.sh"

# The statements, without their closing ";". After each, the cut lengths (in
# tokens) whose cut statement, given its ";", is itself a complete statement
# that may change something, and those that end the shell with status 1.
statements=(
  'CREATE TABLE N ( a INTEGER , b VARCHAR(10) ) PRIMARY KEY ( a , b )'
  'INSERT INTO T VALUES FROM ( 2 , "two" )'
  'INSERT INTO T VALUES FROM RELATION Food'
  'UPDATE T SET ( n = 5 , s = "five" ) WHERE ( n 1 = )'
  'DELETE FROM T WHERE ( n 1 = )'
  'SHOW T'
  'SAVE base'
  'OPEN base'
  'CLOSE T'
  'EXIT'
)
declare -A complete=([0]='10 11 12' [6]='1')
declare -A exits=([1]='7 8 9')

setup=(
  'CREATE TABLE T ( n INTEGER , s VARCHAR(10) ) ;'
  'INSERT INTO T VALUES FROM ( 1 , "one" ) ;'
  'SAVE base ;'
)
checkpoint=(
  'CLOSE __checkpoint__ ;'
  'SHOW T ;'
  'SHOW N ;'
  'SHOW Food ;'
  'SAVE after ;'
)
checkpoint_echo='Enter DBMS Commands: TokenList: CLOSE  __checkpoint__  ;  '

# What the shell printed from the checkpoint on.
from_checkpoint() {
  local offset
  offset=$(grep -b -a -o -F "$checkpoint_echo" "$1" | tail -n 1 | cut -d: -f1)
  [ -n "$offset" ] && tail -c +$((offset + 1)) "$1"
}

# run_case DIR LINE: the setup, LINE, then the checkpoint.
run_case() {
  printf '%s\n' "${setup[@]}" "$2" "${checkpoint[@]}" > "$1.in"
  run_in "$1" "$1.in" "$1.out"
}

# The reference: no statement between the setup and the checkpoint.
reference=$(fresh_dir)
printf '%s\n' "${setup[@]}" "${checkpoint[@]}" > "$reference.in"
run_in "$reference" "$reference.in" "$reference.out"
expect_status 0 "reference run"
from_checkpoint "$reference.out" > "$reference.checkpoint"

cases=0
for index in "${!statements[@]}"; do
  read -r -a tokens <<< "${statements[$index]}"
  for ((k = 0; k < ${#tokens[@]}; k++)); do
    cut="${tokens[*]:0:k}"
    for line in "${cut:+$cut };" "$cut"; do
      [ -z "$line" ] && continue
      cases=$((cases + 1))
      what="cut at $k of '${statements[$index]} ;': '$line'"
      dir=$(fresh_dir)
      run_case "$dir" "$line"
      cmp -s "$reference/base.txt" "$dir/base.txt" || fail "$what: base.txt changed"
      if [ "$line" != "$cut" ] && [[ " ${exits[$index]:-} " == *" $k "* ]]; then
        expect_status 1 "$what"
        [ "$(tail -c 42 "$dir.out")" = $'The values should be: INTEGER\nVARCHAR(10)' ] ||
          fail "$what: did not end with the expected-types listing"
        [ "$(ls -A "$dir")" = base.txt ] || fail "$what: files written: $(ls -A "$dir")"
        continue
      fi
      expect_status 0 "$what"
      if [ "$line" = "$cut" ]; then
        expect_line_count 'ERROR! missing semicolon ' 1 "$dir.out" "$what"
      fi
      if [ "$line" != "$cut" ] && [[ " ${complete[$index]:-} " == *" $k "* ]]; then
        # A complete statement in its own right: it may change things, but
        # the shell must go on to the checkpoint.
        grep -q -a -F "$checkpoint_echo" "$dir.out" || fail "$what: the shell did not go on"
        continue
      fi
      from_checkpoint "$dir.out" > "$dir.checkpoint" || fail "$what: the shell did not go on"
      cmp -s "$reference.checkpoint" "$dir.checkpoint" ||
        fail "$what: the tables show differently afterwards"
      # The later save holds the setup, the cut line, which is logged like
      # any other line (unless SAVE leaves it out for its first word), and
      # the checkpoint's CLOSE.
      {
        printf '%s\n' "${setup[@]:0:2}"
        case "$line" in SAVE* | SHOW* | OPEN*) ;; *) printf '%s\n' "$line" ;; esac
        printf '%s\n' "${checkpoint[0]}"
      } > "$dir.after"
      cmp -s "$dir.after" "$dir/after.txt" || fail "$what: after.txt differs from what was typed"
      [ "$(ls -A "$dir" | tr '\n' ' ')" = 'after.txt base.txt ' ] ||
        fail "$what: files written: $(ls -A "$dir")"
    done
  done
done

echo "$cases cut statements run"
finish
