#!/usr/bin/env bash
# The folders of src/ and the folders their #include lines reach, one edge a line ("from to"); exits
# non-zero, naming the folders, when the graph has a circle. A folder may include from folders
# below it in the graph, never from one that includes it back.
set -euo pipefail
src="$(cd "$(dirname "$0")/../src" && pwd)"
cd "$src"
edges="$(
    grep -rHoE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' --include='*.h' --include='*.cpp' . |
        sed -E 's|^\./||; s|:[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)"$| \1|' |
        while read -r file included; do
            [ -f "$included" ] || continue # a file beside it or a generated one
            from="$(dirname "$file")"
            to="$(dirname "$included")"
            [ "$from" = "$to" ] || echo "$from $to"
        done | sort -u
)"
echo "$edges"
# tsort finds a circle in a graph; it names the folders on it.
if ! tsort <<<"$edges" >/dev/null 2>"${TMPDIR:-/tmp}/include-graph.$$"; then
    echo "circle between folders of src/:" >&2
    cat "${TMPDIR:-/tmp}/include-graph.$$" >&2
    rm -f "${TMPDIR:-/tmp}/include-graph.$$"
    exit 1
fi
rm -f "${TMPDIR:-/tmp}/include-graph.$$"
