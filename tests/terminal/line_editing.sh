#!/usr/bin/env bash
# Types a session into the shell through a pseudo-terminal provided by a
# private tmux server, and checks what the screen shows:
#   - a line recalled with Up and edited (Left, Backspace, Ctrl-A) runs as
#     edited;
#   - Ctrl-C discards the line being typed, shows a fresh prompt, and leaves
#     the shell running with its tables;
#   - lines replayed by OPEN and empty lines do not enter the history;
#   - a line typed with a line feed in it (Ctrl-V Ctrl-J) runs as the two
#     lines it holds, each logged on its own: its SAVE is not saved, and
#     pets.txt, replayed in a fresh shell from a pipe, gives every row typed
#     before and after it and leaves the file as it was;
#   - the save file is the piped session's, less the line that is no
#     statement, which a person's log leaves out;
#   - the whole screen reads as the same session fed through a pipe would,
#     with each typed line shown after its prompt (each line of a line with
#     a line feed after a prompt of its own), the prompt written once per
#     read, the greeting before the first prompt, and the control bytes of
#     a cell (an OSC sequence that would retitle the window) in the echo and
#     in SHOW shown in caret notation, as cat -v shows them, while the pipe
#     receives them raw; the hints are the terminal's own lines;
#   - Ctrl-D on an empty line ends the shell with status 0.
# Usage: line_editing.sh SHELL READLINE
#   READLINE is 1 when the shell was built with line editing, 0 otherwise
#   (the test is then skipped with status 77).
. "$(dirname "$0")/tmux_helpers.sh"
mkdir "$tmp/terminal" "$tmp/piped"

prompt_lines() { screen | grep -c "^$bare_prompt"; }
is_waiting_at() { [ "$(prompt_lines)" = "$1" ] && at_prompt; }

# Every read so far; the shell is waiting for read number $reads.
reads=1
# next_read WHAT [LINES]: waits for the prompt after the LINES lines (1 by
# default) that the last typed line holds.
next_read() {
  reads=$((reads + ${2:-1}))
  wait_until "prompt number $reads after: $1" is_waiting_at "$reads"
}
# Types a line, waits for it to show, runs it.
enter_line() {
  type_text "$1"
  wait_until "typed line shown: $1" shows_line "$1"
  keys Enter
  next_read "$1" "$(printf '%s\n' "$1" | wc -l)"
}

# The session as it should be seen, built while typing: "L:text" for a line
# that runs (the lines it holds, when it holds line feeds), "I:text" for a
# line discarded by Ctrl-C.
events=()

# The status is taken by sh, which waits for the shell. The trap keeps sh
# alive through Ctrl-C and leaves SIGINT at its default in the shell.
printf -v command 'trap true INT; %q; echo $? > %q' "$shell" "$tmp/status"
start_pane "$tmp/terminal" "$command"
wait_until "first prompt" is_waiting_at 1

line='CREATE TABLE Pets ( name VARCHAR(10) , age INTEGER ) ;'
enter_line "$line"
events+=("L:$line")
line='INSERT INTO Pets VALUES FROM ( "Rex" , 3 ) ;'
enter_line "$line"
events+=("L:$line")

# Up recalls the INSERT; four Lefts put the cursor just after its 3.
keys Up
wait_until "Up recalls the INSERT" shows_line "$line"
keys Left Left Left Left BSpace
type_text 7
line='INSERT INTO Pets VALUES FROM ( "Rex" , 7 ) ;'
wait_until "edited INSERT shown" shows_line "$line"
keys Enter
next_read "$line"
events+=("L:$line")

# A line feed typed into a line (Ctrl-V Ctrl-J) ends a line: the INSERT and
# the SAVE run one after the other, and the SAVE is not logged. Then a row
# whose cell holds an OSC sequence, ESC ] 0 ; title BEL.
osc=$'\e]0;title\a'
for line in 'INSERT INTO Pets VALUES FROM ( "Tom" , 4 ) ;'$'\n''SAVE pets ;' \
  "INSERT INTO Pets VALUES FROM ( \"$osc\" , 5 ) ;"; do
  enter_line "$line"
  events+=("L:$line")
done

# A mistyped keyword is ignored; Up and Ctrl-A let it be mended at the front.
enter_line 'HOW Pets ;'
events+=("L:HOW Pets ;")
keys Up C-a
type_text S
line='SHOW Pets ;'
wait_until "mended SHOW shown" shows_line "$line"
keys Enter
next_read "$line"
events+=("L:$line")

# Ctrl-C drops the CLOSE before it runs: Pets must still be there.
line='CLOSE Pets ;'
type_text "$line"
wait_until "typed line shown: $line" shows_line "$line"
keys C-c
next_read "Ctrl-C"
events+=("I:$line")
for line in 'SHOW Pets ;' 'SAVE pets ;' 'OPEN pets ;' ''; do
  enter_line "$line"
  events+=("L:$line")
done

# The last line in the history is the OPEN: not a line it replayed, and not
# the empty line typed after it.
keys Up
wait_until "Up recalls the OPEN" shows_line 'OPEN pets ;'
keys C-c
next_read "Ctrl-C"
events+=("I:OPEN pets ;")

# What the same lines give through a pipe, with each line put back after its
# prompt as a terminal shows it, and each discarded line after the output of
# the line before. A typed line that holds line feeds is shown whole after
# the first prompt, and then each line after the first after a prompt of its
# own. Control bytes are then shown as cat -v shows them.
piped_input=''
for event in "${events[@]}"; do
  [ "${event%%:*}" = L ] && piped_input+="${event#L:}"$'\n'
done
(cd "$tmp/piped" && printf '%s' "$piped_input" | "$shell" > "$tmp/piped.out")
piped_status=$?
[ "$piped_status" = 0 ] || fail "the piped run ended with status $piped_status"
grep -q -a -F "$osc" "$tmp/piped.out" || fail "the piped run does not write the OSC sequence raw"
IFS= read -r -d '' rest < "$tmp/piped.out"
# next_output SHOWN: adds what the piped run wrote up to its next prompt, the
# prompt and SHOWN as the terminal shows them.
next_output() {
  before=${rest%%"$prompt"*}
  [ "$before" != "$rest" ] || fail "the piped run has fewer prompts than lines typed"
  expected+="$before$prompt$1"$'\n'
  rest=${rest:${#before}}
}
expected=''
for event in "${events[@]}"; do
  text=${event#?:}
  next_output "$text"
  [ "${event%%:*}" = L ] || continue
  rest=${rest#"$prompt"}
  while [ "$text" != "${text#*$'\n'}" ]; do
    text=${text#*$'\n'}
    next_output "${text%%$'\n'*}"
    rest=${rest#"$prompt"}
  done
done
expected+=$rest
# At a terminal the greeting follows the start-up display, before the first prompt.
greeting='Above: TEMP, the cross product of Food and MoarFood; it is not kept.
Type HELP ; for the statements; EXIT ; or Ctrl-D leaves.'
expected=${expected/"$prompt"/"$greeting"$'\n'"$prompt"}
expected=$(printf '%s' "$expected" | cat -v | sed -e 's/[[:space:]]*$//')
# The replay of pets.txt at the terminal has no HOW line to echo: the last
# echo of it, the piped replay's, goes.
expected=$(printf '%s\n' "$expected" | tac | sed -e '0,/^TokenList: HOW  Pets  ;$/{//d}' | tac)

# The hints and SAVE's confirmations are the terminal's own lines; the rest
# is the piped session.
# The replay of pets.txt creates Pets a second time, which its hint says,
# naming the file and the line.
screen | grep '^  hint: ' > "$tmp/hints"
[ "$(sort -u "$tmp/hints")" = '  hint: no statement begins with "HOW"; did you mean SHOW?
  hint: pets.txt:1: a table named Pets exists already: the two now share every INSERT INTO Pets; CLOSE Pets ; removes both' ] ||
  { cat "$tmp/hints"; fail "the hints differ from the one for HOW and the one for Pets"; }
without_hints() {
  screen | grep -v -E '^  hint: |^saved [0-9]+ lines? to |^opened [^ ]+: [0-9]+ lines? replayed|^not leaving yet: '
}
if ! diff <(printf '%s\n' "$expected") <(without_hints) > "$tmp/screen.diff"; then
  echo "--- expected vs screen ---"
  cat "$tmp/screen.diff"
  fail "the screen differs from the piped session"
fi
# The log of a person's session leaves out the line that is no statement.
grep -v -x -F 'HOW Pets ;' "$tmp/piped/pets.txt" > "$tmp/piped.kept"
grep -q -x -F 'HOW Pets ;' "$tmp/piped/pets.txt" || fail "the piped session's file lacks HOW"
if ! diff "$tmp/piped.kept" "$tmp/terminal/pets.txt"; then
  fail "the file saved differs from the piped session's, less its HOW line"
fi
[ "$(ls "$tmp/piped")" = "$(ls "$tmp/terminal")" ] || fail "the two sessions saved other files"

# pets.txt replayed in a fresh shell from a pipe: every row, and the file
# untouched (it holds no SAVE of itself).
mkdir "$tmp/replay"
cp "$tmp/terminal/pets.txt" "$tmp/replay/"
(cd "$tmp/replay" && printf 'OPEN pets ;\nSHOW Pets ;\n' | "$shell" > "$tmp/replay.out")
cmp -s "$tmp/terminal/pets.txt" "$tmp/replay/pets.txt" || fail "replaying pets.txt changed it"
rows=$(sed -n '/^Command: SHOW$/,$p' "$tmp/replay.out" | tail -n +2)
[ "$rows" = "--------------------------
Pets
-------------
name
VARCHAR(10)

Rex
Rex
Tom
$osc
-------------
-------------
age
INTEGER

3
7
4
5
-------------
--------------------------
$prompt" ] || fail "pets.txt replayed from a pipe does not give every row:
$(printf '%s\n' "$rows" | cat -v)"

# The replay changed Pets since the SAVE: the first Ctrl-D says so, the second leaves.
keys C-d
wait_until "the first Ctrl-D is held" shows_row 'not leaving yet: 1 table changed since the last SAVE: Pets'
has_ended && fail "the first Ctrl-D ended the shell with work unsaved"
keys C-d
wait_until "the shell ends on the second Ctrl-D" has_ended
[ "$(exit_status)" = 0 ] || fail "Ctrl-D ended the shell with status $(exit_status)"
[ "$(without_hints)" = "$expected"$'\n'"$bare_prompt" ] || fail "output after Ctrl-D"
echo "line editing session as expected"
