#!/usr/bin/env bash
# The layers of src/, lowest first; the statement layer is the rooms from
# display up to statements. A file may include headers of its own layer and
# of the layers below it, never of one above; storage and the
# engine print nothing, so they name no output stream.
set -euo pipefail
src=${1:?usage: includes_run_downward.sh SRC_DIR}
layers=(memory io storage engine display language queries hints statements shell)
rank() {
    local i
    for i in "${!layers[@]}"; do
        [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
    done
    echo -1
}
bad=0
for dir in "$src"/*/; do
    layer=$(basename "$dir")
    own=$(rank "$layer")
    if [ "$own" -lt 0 ]; then
        echo "src/$layer: a folder that is no layer"
        bad=1
        continue
    fi
    while IFS= read -r hit; do
        file=${hit%%:*}
        included=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$hit")
        if [ "$(rank "$included")" -gt "$own" ] || [ "$(rank "$included")" -lt 0 ]; then
            echo "${file#"$src"/} includes a header of $included, which is not below $layer"
            bad=1
        fi
    done < <(grep -HE '^#include "[^"]+/' "$dir"*.h "$dir"*.cpp 2>/dev/null || true)
done
if printing=$(grep -rlE 'std::ostream|<ostream>|<iostream>' "$src/storage" "$src/engine"); then
    echo "storage and the engine print nothing, yet these name an output stream:"
    echo "$printing"
    bad=1
fi
exit "$bad"
