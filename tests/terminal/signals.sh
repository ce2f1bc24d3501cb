#!/usr/bin/env bash
# Signals that reach the shell while a line is being edited at a terminal:
#   - Ctrl-Z stops it with the terminal in its normal mode, and after fg the
#     prompt and the line being edited are drawn again, and editing goes on;
#   - every signal that ends a process by default (Ctrl-\ for SIGQUIT,
#     SIGTERM, SIGHUP, SIGPIPE, SIGALRM, SIGUSR1, ..., a fault signal sent
#     from outside, the real-time signals) ends it as that signal does
#     (status 128 + signal number, as sh reports it) with the terminal's
#     settings as they were before the shell started;
#   - Ctrl-\ is ignored when the shell was started with SIGQUIT ignored;
#   - Ctrl-\ while a statement runs ends the shell with the terminal's
#     settings as they were: readline has given the terminal back by then.
# Usage: signals.sh SHELL READLINE (see tmux_helpers.sh)
. "$(dirname "$0")/tmux_helpers.sh"

# --- Ctrl-Z, then fg in a shell with job control ---------------------------------
stopped_shown() {
  visible | grep -q -E '^\[1\]\+ +Stopped' && [ "$(last_line)" = 'job$' ]
}
job_shell=$(command -v bash)
start_pane "$tmp" "env -i HOME=$tmp TERM=screen PS1='job\$ ' $job_shell --norc --noprofile -i"
wait_until "the job-control shell's prompt" ends_with 'job$'
type_text "$(printf '%q' "$shell")"
keys Enter
wait_until "first prompt" at_prompt
type_text 'SHOW Fo'
wait_until "typed line shown" shows_line 'SHOW Fo'
keys C-z
wait_until "the shell stopped by Ctrl-Z" stopped_shown
type_text 'fg'
keys Enter
wait_until "prompt and line drawn again after fg" shows_line 'SHOW Fo'
type_text 'od ;'
wait_until "editing goes on after fg" shows_line 'SHOW Food ;'
keys Enter
wait_until "prompt after SHOW Food" at_prompt
visible | grep -q -x -F 'TokenList: SHOW  Food  ;' || fail "SHOW Food did not run after fg"
keys C-d
wait_until "the shell ends on Ctrl-D after fg" ends_with "$bare_prompt
job\$"

# --- Ending signals at the prompt -------------------------------------------------
# sh keeps the terminal's settings before and after the shell, whose process
# id it writes to a file before becoming it. sh itself outlives Ctrl-\, and
# no core file is written.
# start_watched [BEFORE]: starts the shell so, after the sh command BEFORE.
start_watched() {
  rm -f "$tmp/status" "$tmp/pid" "$tmp/before" "$tmp/after"
  printf -v command 'ulimit -c 0; trap true QUIT; %s stty -g > %q; sh -c %q %q %q; s=$?; stty -g > %q; echo $s > %q' \
    "${1:-}" "$tmp/before" 'echo $$ > "$1"; exec "$0"' "$shell" "$tmp/pid" "$tmp/after" \
    "$tmp/status"
  start_pane "$tmp" "$command"
  wait_until "first prompt" at_prompt
}
# expect_ended_by SIGNAL WHAT: the shell ended by SIGNAL with the terminal's
# settings as before.
expect_ended_by() {
  wait_until "the shell ends on $2" has_ended
  local expected=$((128 + $(kill -l "$1")))
  [ "$(exit_status)" = "$expected" ] \
    || fail "$2 ended the shell with status $(exit_status), expected $expected"
  cmp -s "$tmp/before" "$tmp/after" || fail "$2 left the terminal's settings changed:
before: $(cat "$tmp/before")
after:  $(cat "$tmp/after")"
}

for signal in QUIT TERM HUP PIPE ALRM USR1 USR2 VTALRM PROF XCPU IO PWR STKFLT SYS TRAP \
  SEGV BUS ILL FPE ABRT RTMIN RTMIN+5 RTMAX; do
  start_watched
  type_text 'SHOW Fo'
  wait_until "typed line shown before SIG$signal" shows_line 'SHOW Fo'
  if [ "$signal" = QUIT ]; then
    keys 'C-\'
    expect_ended_by QUIT 'Ctrl-\'
  else
    kill -s "$signal" "$(cat "$tmp/pid")"
    expect_ended_by "$signal" "SIG$signal"
  fi
done

# A shell started with SIGQUIT ignored keeps it ignored.
start_watched "trap '' QUIT;"
type_text 'SHOW Fo'
keys 'C-\'
type_text 'od ;'
wait_until "editing goes on after an ignored Ctrl-\\" shows_line 'SHOW Food ;'
keys Enter
wait_until "prompt after SHOW Food" at_prompt
keys C-d
wait_until "the shell ends on Ctrl-D" has_ended
[ "$(exit_status)" = 0 ] || fail "Ctrl-D after an ignored Ctrl-\\ gave status $(exit_status)"

# --- Ctrl-\ while a statement runs -----------------------------------------------
seq 1000000 | sed 's/.*/INSERT INTO Food VALUES FROM ( "&" , "b" , "c" ) ;/' > "$tmp/big.txt"
start_watched
type_text 'OPEN big ;'
wait_until "typed line shown: OPEN big ;" shows_line 'OPEN big ;'
keys Enter
wait_until "the replay runs" shows_row 'Command: INSERT'
keys 'C-\'
expect_ended_by QUIT 'Ctrl-\ during an OPEN'
echo "Ctrl-Z, fg, Ctrl-\\ and the ending signals at a terminal as expected"
