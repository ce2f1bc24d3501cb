# Helpers shared by the terminal tests, which give the shell a terminal
# through a private tmux server. Each test script is run as
#   bash NAME.sh SHELL READLINE
# and sources this file, which sets $shell (an absolute path) and $tmp (a
# scratch directory removed at exit, with the tmux server). READLINE is 1 when
# the shell was built with line editing; otherwise the test is skipped with
# status 77.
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
cat > "$tmp/tmux.conf" << 'EOF_CONF'
set -g default-shell /bin/sh
set -g default-terminal screen
set -g remain-on-exit on
set -g history-limit 10000
EOF_CONF
tm() { tmux -S "$tmp/tmux.sock" -f "$tmp/tmux.conf" "$@"; }
trap 'tm kill-server 2> /dev/null; rm -rf "$tmp"' EXIT

prompt='Enter DBMS Commands: '
bare_prompt=${prompt% }
pane=dbshell  # the tmux session the keys go to and the screen comes from

# start_pane DIR COMMAND: a new 200x60 terminal running COMMAND (through sh)
# in DIR; the pane stays on screen after COMMAND ends.
start_pane() {
  tm kill-session -t "$pane" 2> /dev/null
  tm new-session -d -s "$pane" -x 200 -y 60 -c "$1" "$2"
}

# The screen from the top of its history, without trailing blanks, without
# the "^C" a terminal may echo for Ctrl-C at the end of a line, without the
# note tmux adds when the command has ended, and without the empty rows below
# the cursor.
screen() {
  local rows
  rows=$(tm capture-pane -p -S - -t "$pane" | sed -e 's/[[:space:]]*$//' -e 's/\^C$//' \
    | grep -v '^Pane is dead')
  printf '%s\n' "$rows"
}
# The rows in view only, as screen() gives them but with every "^C" removed
# (Ctrl-C while output is written leaves it anywhere in a row).
visible() {
  local rows
  rows=$(tm capture-pane -p -t "$pane" | sed -e 's/\^C//g' -e 's/[[:space:]]*$//' \
    | grep -v '^Pane is dead')
  printf '%s\n' "$rows"
}
last_line() { visible | tail -n 1; }
# shows_row TEXT: the rows in view hold TEXT as a whole row.
shows_row() { visible | grep -q -x -F -- "$1"; }
# ends_with TEXT: the rows in view end with the lines of TEXT.
ends_with() {
  local lines
  lines=$(printf '%s\n' "$1" | wc -l)
  [ "$(visible | tail -n "$lines")" = "$1" ]
}
# shows_line TEXT: the last rows in view show TEXT as typed after the prompt:
# readline shows a control byte in caret notation (as cat -v does) and starts
# a new row at a line feed. Trailing blanks are dropped.
shows_line() { ends_with "$(printf '%s' "$prompt$1" | cat -v | sed 's/[[:space:]]*$//')"; }
at_prompt() { [ "$(last_line)" = "$bare_prompt" ]; }

fail() {
  echo "FAILED: $1"
  echo "--- screen ---"
  visible
  exit 1
}

# has_ended: true once the file "$tmp/status" holds the status of the
# command that ran the shell; exit_status gives it.
has_ended() { [ -s "$tmp/status" ]; }
exit_status() { cat "$tmp/status" 2> /dev/null; }

# wait_until WHAT CHECK...: polls until CHECK holds, giving up at once when
# the shell has ended. The limit (WAIT_LIMIT tenths of a second, 1200 by
# default) only ends a run that has already gone wrong.
wait_until() {
  local what=$1
  shift
  for _ in $(seq "${WAIT_LIMIT:-1200}"); do
    "$@" && return 0
    if has_ended; then
      "$@" && return 0
      fail "$what (the shell ended with status $(exit_status))"
    fi
    sleep 0.1
  done
  fail "$what"
}

# Sends text as its bytes in hexadecimal, so that tmux gives no character of
# it (such as a trailing ";") a meaning of its own. Each control byte (a line
# feed, ESC, ...) follows a Ctrl-V, so that readline takes it as text.
type_text() {
  local bytes=() byte
  for byte in $(printf '%s' "$1" | od -An -v -tx1); do
    case $byte in
      [01]? | 7f) bytes+=(16) ;;
    esac
    bytes+=("$byte")
  done
  [ "${#bytes[@]}" = 0 ] || tm send-keys -t "$pane" -H "${bytes[@]}"
}
keys() { tm send-keys -t "$pane" "$@"; }
