#!/usr/bin/env bash
# Types a session into the shell through a pseudo-terminal provided by a
# private tmux server, and checks what the screen shows:
#   - a line recalled with Up and edited (Left, Backspace, Ctrl-A) runs as
#     edited;
#   - Ctrl-C discards the line being typed, shows a fresh prompt, and leaves
#     the shell running with its tables;
#   - lines replayed by OPEN and empty lines do not enter the history;
#   - the whole screen reads as the same session fed through a pipe would,
#     with each typed line shown after its prompt, and the prompt written
#     once per read;
#   - Ctrl-D on an empty line ends the shell with status 0.
# Usage: line_editing.sh SHELL READLINE
#   READLINE is 1 when the shell was built with line editing, 0 otherwise
#   (the test is then skipped with status 77).
set -u
shell=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
if [ "$2" != 1 ]; then
  echo "the shell was built without readline: no line editing to test"
  exit 77
fi
if ! command -v tmux > /dev/null; then
  echo "tmux is needed to give the shell a terminal"
  exit 1
fi
unset TMUX

tmp=$(mktemp -d)
mkdir "$tmp/terminal" "$tmp/piped"
cat > "$tmp/tmux.conf" << 'EOF'
set -g default-shell /bin/sh
set -g default-terminal screen
set -g remain-on-exit on
set -g history-limit 10000
EOF
tm() { tmux -S "$tmp/tmux.sock" -f "$tmp/tmux.conf" "$@"; }
trap 'tm kill-server 2> /dev/null; rm -rf "$tmp"' EXIT

prompt='Enter DBMS Commands: '
bare_prompt=${prompt% }

# The screen from the top of its history, without trailing blanks, without
# the "^C" a terminal may echo for Ctrl-C, without the note tmux adds when
# the shell has ended, and without the empty rows below the cursor.
screen() {
  local rows
  rows=$(tm capture-pane -p -S - -t dbshell | sed -e 's/[[:space:]]*$//' -e 's/\^C$//' \
    | grep -v '^Pane is dead')
  printf '%s\n' "$rows"
}
last_line() { screen | tail -n 1; }
prompt_lines() { screen | grep -c "^$bare_prompt"; }
exit_status() { cat "$tmp/status" 2> /dev/null; }

fail() {
  echo "FAILED: $1"
  echo "--- screen ---"
  screen
  exit 1
}

# Polls until the condition holds, giving up at once when the shell has
# ended. The limit only ends a run that has already gone wrong.
wait_until() {
  local what=$1
  shift
  for _ in $(seq 1200); do
    "$@" && return 0
    if has_ended; then
      "$@" && return 0
      fail "$what (the shell ended with status $(exit_status))"
    fi
    sleep 0.1
  done
  fail "$what"
}
is_waiting_at() { [ "$(prompt_lines)" = "$1" ] && [ "$(last_line)" = "$bare_prompt" ]; }
shows_line() { [ "$(last_line)" = "$(printf '%s' "$prompt$1" | sed 's/[[:space:]]*$//')" ]; }
has_ended() { [ -s "$tmp/status" ]; }

# Sends text as its bytes in hexadecimal, so that tmux gives no character of
# it (such as a trailing ";") a meaning of its own.
type_text() {
  local bytes
  read -r -a bytes < <(printf '%s' "$1" | od -An -v -tx1 | tr '\n' ' ')
  [ "${#bytes[@]}" = 0 ] || tm send-keys -t dbshell -H "${bytes[@]}"
}
keys() { tm send-keys -t dbshell "$@"; }

# Every read so far; the shell is waiting for read number $reads.
reads=1
next_read() {
  reads=$((reads + 1))
  wait_until "prompt number $reads after: $1" is_waiting_at "$reads"
}
# Types a line, waits for it to show, runs it.
enter_line() {
  type_text "$1"
  wait_until "typed line shown: $1" shows_line "$1"
  keys Enter
  next_read "$1"
}

# The session as it should be seen, built while typing: "L:text" for a line
# that runs, "I:text" for a line discarded by Ctrl-C.
events=()

# The status is taken by sh, which waits for the shell. The trap keeps sh
# alive through Ctrl-C and leaves SIGINT at its default in the shell.
printf -v command 'trap true INT; %q; echo $? > %q' "$shell" "$tmp/status"
tm new-session -d -s dbshell -x 200 -y 60 -c "$tmp/terminal" "$command"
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
# the line before.
piped_input=''
for event in "${events[@]}"; do
  [ "${event%%:*}" = L ] && piped_input+="${event#L:}"$'\n'
done
(cd "$tmp/piped" && printf '%s' "$piped_input" | "$shell" > "$tmp/piped.out")
piped_status=$?
[ "$piped_status" = 0 ] || fail "the piped run ended with status $piped_status"
IFS= read -r -d '' rest < "$tmp/piped.out"
expected=''
for event in "${events[@]}"; do
  before=${rest%%"$prompt"*}
  [ "$before" != "$rest" ] || fail "the piped run has fewer prompts than lines typed"
  expected+="$before$prompt${event#?:}"$'\n'
  rest=${rest:${#before}}
  [ "${event%%:*}" = L ] && rest=${rest#"$prompt"}
done
expected+=$rest
expected=$(printf '%s' "$expected" | sed -e 's/[[:space:]]*$//')

if ! diff <(printf '%s\n' "$expected") <(screen) > "$tmp/screen.diff"; then
  echo "--- expected vs screen ---"
  cat "$tmp/screen.diff"
  fail "the screen differs from the piped session"
fi
if ! diff -r "$tmp/piped" "$tmp/terminal"; then
  fail "the files saved differ from the piped session's"
fi

keys C-d
wait_until "the shell ends on Ctrl-D" has_ended
[ "$(exit_status)" = 0 ] || fail "Ctrl-D ended the shell with status $(exit_status)"
[ "$(screen)" = "$expected" ] || fail "output after Ctrl-D"
echo "line editing session as expected"
