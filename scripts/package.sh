#!/usr/bin/env bash
# Builds the Debian packages of the station into build/packages (or $KOLMA_BUILD_DIR/packages):
# kolma-station (launcher, library, sounds, settings examples, menu entry) and kolma-plant-db
# (the plant database scripts, for the database host).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KOLMA_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh" build
"$root/scripts/build.sh"
cd "$build"
cpack -G DEB -B "$build/packages"
ls -1 "$build/packages"/*.deb
