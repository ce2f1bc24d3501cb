#!/usr/bin/env bash
# Line coverage of src/ reached by fuzz inputs.
#   bash fuzz/coverage.sh BUILD_DIR [CORPUS_DIR...]
# Builds the replay driver (the fuzz target with a plain main) with clang's
# source-based coverage in BUILD_DIR, replays every input of the corpus
# directories (fuzz/corpus, fuzz/grown and fuzz/regression when none are
# given), and prints the per-file report and the source lines never executed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
shift
corpora=("$@")
[ "${#corpora[@]}" -gt 0 ] || corpora=(fuzz/corpus fuzz/grown fuzz/regression)
llvm_version=${LLVM_VERSION:-14}

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate > /dev/null
cmake --build "$build" --target fuzz_replay -j > /dev/null
driver=$build/tests/faults/fuzz_replay

profiles=$(mktemp -d)
trap 'rm -rf "$profiles"' EXIT
find "${corpora[@]}" -type f ! -name 'README*' -print0 |
  LLVM_PROFILE_FILE="$profiles/%p.profraw" xargs -0 -n 500 "$driver" 2> /dev/null
"llvm-profdata-$llvm_version" merge -o "$profiles/all.profdata" "$profiles"/*.profraw
"llvm-cov-$llvm_version" report "$driver" -instr-profile="$profiles/all.profdata" "$PWD/src/"
echo
echo "Lines never executed (file:line):"
for source in src/*/*.cpp src/*/*.h; do
  "llvm-cov-$llvm_version" show "$driver" -instr-profile="$profiles/all.profdata" "$PWD/$source" 2> /dev/null |
    awk -F'|' -v f="$source" '$2 ~ /^ *0$/ { gsub(/ /, "", $1); printf "%s:%s:%s\n", f, $1, $3 }'
done
