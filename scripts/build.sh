#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info, warnings as errors).
# KOLMA_BUILD_DIR names another build folder (configured already or configured here as build/ is);
# KOLMA_BUILD_JOBS caps the parallel jobs; KOLMA_BUILD_TARGETS names the targets to build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KOLMA_BUILD_DIR:-$root/build}"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# KOLMA_BUILD_TARGETS: only these targets (space-separated), default all.
targets=()
for target in ${KOLMA_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build" --parallel "${KOLMA_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
