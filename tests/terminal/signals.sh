#!/usr/bin/env bash
# Signals that reach the shell while a line is being edited at a terminal:
#   - Ctrl-Z stops it with the terminal in its normal mode, and after fg the
#     prompt and the line being edited are drawn again, and editing goes on;
#   - SIGTERM and SIGHUP end it as those signals do (status 128 + signal
#     number, as sh reports it) with the terminal's settings as they were
#     before the shell started.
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

# --- SIGTERM and SIGHUP at the prompt ---------------------------------------------
# sh keeps the terminal's settings before and after the shell, whose process
# id it writes to a file before becoming it.
for signal in TERM HUP; do
  rm -f "$tmp/status" "$tmp/pid" "$tmp/before" "$tmp/after"
  printf -v command 'stty -g > %q; sh -c %q %q %q; s=$?; stty -g > %q; echo $s > %q' \
    "$tmp/before" 'echo $$ > "$1"; exec "$0"' "$shell" "$tmp/pid" "$tmp/after" "$tmp/status"
  start_pane "$tmp" "$command"
  wait_until "first prompt before SIG$signal" at_prompt
  type_text 'SHOW Fo'
  wait_until "typed line shown before SIG$signal" shows_line 'SHOW Fo'
  kill -s "$signal" "$(cat "$tmp/pid")"
  wait_until "the shell ends on SIG$signal" has_ended
  expected=$((128 + $(kill -l "$signal")))
  [ "$(exit_status)" = "$expected" ] \
    || fail "SIG$signal ended the shell with status $(exit_status), expected $expected"
  cmp -s "$tmp/before" "$tmp/after" || fail "SIG$signal left the terminal's settings changed:
before: $(cat "$tmp/before")
after:  $(cat "$tmp/after")"
done
echo "Ctrl-Z, fg, SIGTERM and SIGHUP at a terminal as expected"
