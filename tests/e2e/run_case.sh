#!/usr/bin/env bash
# Runs the shell on one transcript case and compares what it did with what the
# case expects.
#
# Usage:
#   run_case.sh [--side-by-side] SHELL CASE_DIR          run a case
#   run_case.sh [--side-by-side] SHELL CASE_DIR ROW      run one row of a table
#   run_case.sh --update SHELL CASE_DIR                  record a case from SHELL
#   run_case.sh --list-rows CASE_DIR                     print a table's row labels
#   run_case.sh --help
#
# A case folder holds only what it needs:
#   input      required: the lines fed to standard input
#   stdout     required: the expected standard output after the start-up
#              display, i.e. starting with the first "Enter DBMS Commands: "
#   status     optional: the expected exit status (0 when absent)
#   before/    optional: files put into the working directory before the run
#   after/     optional: the exact files the working directory must hold
#              afterwards; when absent it must hold what before/ held, and
#              nothing else (no files at all when before/ is absent too)
# Anything else in the folder is an error, so that a misspelt name cannot
# quietly drop a check.
#
# The start-up display the shell prints before its first prompt is kept once,
# in tests/e2e/startup_display. The harness puts it in front of the case's
# stdout and compares the whole standard output byte for byte with cmp.
#
# Table cases: a folder that also holds a file named `table` is run once per
# row of that table. Its input, stdout and status are templates in which
# {{name}} is replaced by the row's value for column `name`; before/ and after/
# are shared by every row as they are. In `table`, lines that are blank or
# start with # are ignored; the first other line names the columns and the
# rest are rows, cells separated by |:
#     label | status | then
#     exit  | 0      | EXIT ;\n
# The first column is always `label`: letters, digits, _ and -, unique in the
# table; the row runs as the CTest test e2e.FOLDER.LABEL. Blanks around a cell
# are dropped; then the cell is decoded like printf %b: \n is a line end, \\ a
# backslash, \x20 a space that must stay at the edge of a cell, \x7c a |. A
# value goes in exactly where its placeholder stands and carries its own line
# ends. A placeholder with no column of that name is an error.
#
# Record mode: --update runs SHELL on the case's input (with its before/, as a
# check does) and writes what the shell did as the case's expectation: stdout
# (the output after the start-up display), status (an existing status file
# gets the new status; one is added only for a status other than 0) and
# after/ (replaced by the files the run left when the case has one, added
# when the run left other files than before/ held). A case may be new: input
# alone is enough. The start-up display is not recorded: an output that does
# not begin with tests/e2e/startup_display is refused, since that file is
# shared by every case. Table cases are refused too, since their stdout and
# status are templates that one row's output cannot give back; edit those by
# hand. Use it only for a deliberate change of output, then review the
# change (git diff) as closely as code before committing it.
#
# Failures print a unified diff of the standard output (expected vs actual).
# With --side-by-side, or E2E_SIDE_BY_SIDE=1 in the environment (which also
# works through ctest: E2E_SIDE_BY_SIDE=1 ctest -R e2e --output-on-failure),
# they also print expected and actual side by side (diff -y -W 160) from a few
# lines before the first difference, each line shown as cat -A shows it ($ at
# every line end) so that trailing blanks and a missing last newline show.
#
# Exit status: 0 when the case passes, 1 when it fails, 2 for a bad command
# line or a malformed case folder.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
startup_display=$here/startup_display

usage() {
  sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "${BASH_SOURCE[0]}"
}

malformed() {
  echo "$*" >&2
  exit 2
}

trim() {
  local s=$1
  s=${s#"${s%%[![:space:]]*}"}
  s=${s%"${s##*[![:space:]]}"}
  printf '%s' "$s"
}

# Splits a table line on | into the array `cells`, each cell trimmed.
split_cells() {
  local rest=$1
  cells=()
  while [[ $rest == *"|"* ]]; do
    cells+=("$(trim "${rest%%|*}")")
    rest=${rest#*|}
  done
  cells+=("$(trim "$rest")")
}

# Reads CASE_DIR/table into `columns` (the header) and `rows` (one raw line
# per row), checking its shape.
read_table() {
  local table=$1/table line label seen=" "
  columns=()
  rows=()
  while IFS= read -r line || [ -n "$line" ]; do
    [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
    split_cells "$line"
    if [ ${#columns[@]} -eq 0 ]; then
      columns=("${cells[@]}")
      [ "${columns[0]}" = label ] || malformed "$table: the first column must be 'label'"
      for label in "${columns[@]}"; do
        [[ $label =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]] || malformed "$table: bad column name '$label'"
      done
      continue
    fi
    [ ${#cells[@]} -eq ${#columns[@]} ] ||
      malformed "$table: row '$line' has ${#cells[@]} cells, the header ${#columns[@]}"
    label=${cells[0]}
    [[ $label =~ ^[A-Za-z0-9_-]+$ ]] || malformed "$table: bad row label '$label'"
    [[ $seen == *" $label "* ]] && malformed "$table: row label '$label' used twice"
    seen+="$label "
    rows+=("$line")
  done < "$table"
  [ ${#rows[@]} -gt 0 ] || malformed "$table: no rows"
}

# Writes the templates of CASE_DIR with the values of row LABEL into DEST.
expand_row() {
  local case_dir=$1 label=$2 dest=$3 line file text value i
  read_table "$case_dir"
  for line in "${rows[@]}"; do
    split_cells "$line"
    [ "${cells[0]}" = "$label" ] && break
    cells=()
  done
  [ ${#cells[@]} -gt 0 ] || malformed "$case_dir/table: no row labelled '$label'"
  for file in input stdout status; do
    [ -f "$case_dir/$file" ] || continue
    # read -d '' keeps trailing newlines, which $(...) would strip.
    IFS= read -r -d '' text < "$case_dir/$file"
    for ((i = 1; i < ${#columns[@]}; i++)); do
      printf -v value '%b' "${cells[i]}"
      text=${text//"{{${columns[i]}}}"/"$value"}
    done
    if [[ $text =~ \{\{[A-Za-z_][A-Za-z0-9_]*\}\} ]]; then
      malformed "$case_dir/$file: ${BASH_REMATCH[0]} is not a column of the table"
    fi
    printf '%s' "$text" > "$dest/$file"
  done
}

check_folder() {
  local case_dir=$1 recording=${2:-0} entry
  for entry in "$case_dir"/* "$case_dir"/.[!.]*; do
    [ -e "$entry" ] || continue
    case ${entry##*/} in
      input | stdout | status | table) [ -f "$entry" ] || malformed "$entry: expected a file" ;;
      before | after) [ -d "$entry" ] || malformed "$entry: expected a directory" ;;
      *) malformed "$entry: not part of a case (see run_case.sh --help)" ;;
    esac
  done
  [ -f "$case_dir/input" ] || malformed "$case_dir: no input file"
  [ "$recording" = 1 ] || [ -f "$case_dir/stdout" ] || malformed "$case_dir: no stdout file"
}

# True when directory $1 holds exactly what $2 holds; a missing $2 counts as
# empty.
same_files() {
  if [ -d "$2" ]; then
    diff -r -a -q "$2" "$1" > /dev/null
  else
    [ -z "$(ls -A "$1")" ]
  fi
}

# Writes what the run gave (in $scratch/actual, $status and $work) into the
# case folder $case_dir as its expectation, and says what changed.
record_case() {
  local startup_size changed=""
  startup_size=$(wc -c < "$startup_display")
  if ! cmp -s -n "$startup_size" "$startup_display" "$scratch/actual" ||
     [ "$(wc -c < "$scratch/actual")" -lt "$startup_size" ]; then
    echo "the output does not begin with the start-up display of $startup_display;" >&2
    echo "that file is shared by every case: change it by hand, then record again" >&2
    exit 1
  fi
  tail -c "+$((startup_size + 1))" "$scratch/actual" > "$scratch/recorded"
  if ! cmp -s "$scratch/recorded" "$case_dir/stdout"; then
    cp "$scratch/recorded" "$case_dir/stdout"
    changed+=" stdout"
  fi
  if [ -f "$case_dir/status" ] || [ "$status" != 0 ]; then
    if [ "$(tr -d '[:space:]' < "$case_dir/status" 2>/dev/null)" != "$status" ]; then
      echo "$status" > "$case_dir/status"
      changed+=" status"
    fi
  fi
  if [ -d "$case_dir/after" ] || ! same_files "$work" "$case_dir/before"; then
    if ! same_files "$work" "$case_dir/after"; then
      rm -rf "$case_dir/after"
      mkdir "$case_dir/after"
      cp -a "$work/." "$case_dir/after/"
      changed+=" after/"
    fi
  fi
  if [ -n "$changed" ]; then
    echo "recorded ${case_dir##*/}:$changed (review the change with git diff)"
  else
    echo "recorded ${case_dir##*/}: unchanged"
  fi
}

side_by_side=0
[ "${E2E_SIDE_BY_SIDE:-0}" != 0 ] && side_by_side=1
recording=0
while [ $# -gt 0 ]; do
  case $1 in
    -h | --help) usage; exit 0 ;;
    --side-by-side) side_by_side=1; shift ;;
    --update) recording=1; shift ;;
    --list-rows)
      [ $# -eq 2 ] || { usage >&2; exit 2; }
      check_folder "$2"
      [ -f "$2/table" ] || malformed "$2: not a table case"
      read_table "$2"
      for line in "${rows[@]}"; do
        split_cells "$line"
        echo "${cells[0]}"
      done
      exit 0
      ;;
    --) shift; break ;;
    -*) echo "unknown option $1" >&2; usage >&2; exit 2 ;;
    *) break ;;
  esac
done
if [ $# -lt 2 ] || [ $# -gt 3 ] || { [ "$recording" = 1 ] && [ $# -ne 2 ]; }; then
  usage >&2
  exit 2
fi

shell=$1
[ -x "$shell" ] || malformed "$shell: not an executable"
shell=$(cd "$(dirname "$shell")" && pwd)/$(basename "$shell")
[ -d "$2" ] || malformed "$2: not a case folder"
case_dir=$(cd "$2" && pwd)
check_folder "$case_dir" "$recording"
if [ "$recording" = 1 ] && [ -f "$case_dir/table" ]; then
  malformed "$case_dir holds a table: --update cannot write its templates; edit them by hand"
fi

scratch=$(mktemp -d)
work=$scratch/work
texts=$scratch/case
mkdir "$work" "$texts"
trap 'rm -rf "$scratch"' EXIT

if [ -f "$case_dir/table" ]; then
  [ $# -eq 3 ] || malformed "$case_dir holds a table: name one of its rows"
  expand_row "$case_dir" "$3" "$texts"
else
  [ $# -eq 2 ] || malformed "$case_dir holds no table, so it has no row '$3'"
  cp "$case_dir/input" "$texts/"
  [ -f "$case_dir/stdout" ] && cp "$case_dir/stdout" "$texts/"
  [ -f "$case_dir/status" ] && cp "$case_dir/status" "$texts/"
fi

if [ -d "$case_dir/before" ]; then
  cp -a "$case_dir/before/." "$work/"
fi

(cd "$work" && "$shell" < "$texts/input" > "$scratch/actual")
status=$?

if [ "$recording" = 1 ]; then
  record_case
  exit 0
fi

failed=0
expected_status=0
[ -f "$texts/status" ] && expected_status=$(tr -d '[:space:]' < "$texts/status")
if [ "$status" != "$expected_status" ]; then
  echo "exit status: expected $expected_status, got $status"
  failed=1
fi

cat "$startup_display" "$texts/stdout" > "$scratch/expected"
if ! where=$(cd "$scratch" && cmp expected actual 2>&1); then
  echo "standard output differs: $where"
  diff -a -u --label expected --label actual "$scratch/expected" "$scratch/actual" | head -n 80
  if [ "$side_by_side" = 1 ]; then
    line=$(sed -n 's/.*line \([0-9][0-9]*\).*/\1/p' <<< "$where")
    from=$((${line:-1} > 5 ? ${line:-1} - 5 : 1))
    echo "side by side from line $from (expected left, actual right, \$ ends each line):"
    # awk 1 ends the last line even when the outputs do not.
    diff -a -y -t -W 160 <(tail -n "+$from" "$scratch/expected" | cat -A) \
                         <(tail -n "+$from" "$scratch/actual" | cat -A) | head -n 80 | awk 1
  fi
  failed=1
fi

expected_files="$case_dir/after"
[ -d "$expected_files" ] || expected_files="$case_dir/before"
if [ -d "$expected_files" ]; then
  if ! diff -r -a "$expected_files" "$work" > "$scratch/files.diff"; then
    echo "files in the working directory differ (expected vs actual):"
    head -n 60 "$scratch/files.diff"
    failed=1
  fi
elif [ -n "$(ls -A "$work")" ]; then
  echo "the run wrote files where none were expected:"
  ls -A "$work"
  failed=1
fi

exit $failed
