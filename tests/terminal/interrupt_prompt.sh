#!/usr/bin/env bash
# Ctrl-C at the prompt, as the screen shows it: at an empty prompt, after a
# half-typed line, and with the cursor at the start of a line that wraps,
# "^C" follows the whole line and one fresh prompt follows on the row below
# it, with nothing of the discarded line over it or after it.
# Usage: interrupt_prompt.sh SHELL READLINE (see tmux_helpers.sh)
. "$(dirname "$0")/tmux_helpers.sh"

# The rows in view as they are, "^C" kept.
rows() { tm capture-pane -p -t "$pane" | sed -e 's/[[:space:]]*$//' | grep -v '^$'; }
ctrl_c() {
  keys C-c
  wait_until "a fresh prompt after Ctrl-C" at_prompt
}

printf -v command '%q; echo $? > %q' "$shell" "$tmp/status"
tm kill-session -t "$pane" 2> /dev/null
tm new-session -d -s "$pane" -x 60 -y 40 -c "$tmp" "$command"
wait_until "first prompt" at_prompt

ctrl_c
type_text 'SHOW Fo'
wait_until "the half-typed line" shows_line 'SHOW Fo'
ctrl_c
# 21 columns of prompt and 62 of line: the line wraps onto a second row.
long='SHOW Food and a good many more words than one row of sixty holds'
type_text "$long"
wait_until "the long line" eval 'rows | tail -n 1 | grep -q "holds$"'
keys C-a
ctrl_c
expected="$prompt^C
$prompt""SHOW Fo^C
$prompt${long:0:39}
${long:39}^C
$bare_prompt"
[ "$(rows | tail -n 5)" = "$expected" ] || {
  echo "--- expected ---"
  printf '%s\n' "$expected"
  fail "Ctrl-C at the prompt is not ^C after the line and one fresh prompt"
}
[ "$(rows | grep -c -x -F "$bare_prompt")" = 1 ] || fail "more than one empty prompt"
echo "Ctrl-C at the prompt as expected"
