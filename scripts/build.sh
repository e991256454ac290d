#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info, warnings as errors).
# KOLMA_BUILD_DIR names another build folder (configured already or configured here as build/ is);
# KOLMA_BUILD_JOBS caps the parallel jobs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KOLMA_BUILD_DIR:-$root/build}"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --parallel "${KOLMA_BUILD_JOBS:-$(nproc)}"
