#!/usr/bin/env bash
# Pictures of printed labels: renders the ZPL in label files (by default what the demo's printers
# received, .work/printers/*.zpl) into PNGs in .work/preview/, one per label, locally with the npm
# package zpl-renderer-js (installed into tools/label-preview/ on the first run).
#   scripts/label-preview.sh [--out DIR] [FILE...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/.work/preview"
files=()
while [ $# -gt 0 ]; do
    case "$1" in
        --out) out="$2"; shift ;;
        *) files+=("$1") ;;
    esac
    shift
done
if [ ${#files[@]} -eq 0 ]; then
    shopt -s nullglob
    files=("$root"/.work/printers/*.zpl)
    [ ${#files[@]} -gt 0 ] || { echo "no label files in .work/printers: print some in the demo first" >&2; exit 1; }
fi
# Node.js from Debian when there is none (an installed node with npm is kept).
command -v npm >/dev/null || "$root/scripts/install-deps.sh" runtime nodejs npm
tool="$root/tools/label-preview"
if [ ! -d "$tool/node_modules/zpl-renderer-js" ]; then
    (cd "$tool" && npm ci --no-audit --no-fund --loglevel=error)
fi
node "$tool/render.js" --out "$out" "${files[@]}"
