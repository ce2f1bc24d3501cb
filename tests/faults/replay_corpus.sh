#!/usr/bin/env bash
# Replays every input of a fuzz corpus directory through the fuzz target's
# code (built with a plain main). Fails when the driver does not finish
# cleanly, which a crash, a sanitizer report or a failed check would cause;
# the end of its report then names the input being replayed.
set -u
driver=$1
corpus=$2
mapfile -d '' inputs < <(find "$corpus" -type f ! -name 'README*' -print0 | sort -z)
if [ "${#inputs[@]}" -eq 0 ]; then
  echo "no inputs in $corpus"
  exit 0
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
# Through a pipe, read to its end: the report then holds all the driver wrote,
# its last words after a crash too.
"$driver" "${inputs[@]}" 2>&1 > /dev/null | tail -n 60 > "$report"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  cat "$report"
  echo "replay of $corpus ended with status $status"
  exit 1
fi
tail -n 1 "$report"
