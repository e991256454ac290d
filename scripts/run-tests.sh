#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test against a throwaway PostgreSQL cluster.
# Extra arguments go to ctest (for example -R data).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" test
"$root/scripts/build.sh"

export QT_QPA_PLATFORM=offscreen
# Secrets of the throwaway plant: made up per run, never stored.
KOLMA_ROLE_PASSWORD="$("$root/scripts/random-secret.sh" 29 'A-Z0-9')"
KOLMA_DEMO_PASSWORD="$("$root/scripts/random-secret.sh" 16 'a-z0-9')"
export KOLMA_ROLE_PASSWORD KOLMA_DEMO_PASSWORD
export KOLMA_SOURCE_DIR="$root"

cd "${KOLMA_BUILD_DIR:-$root/build}"
# -t: a private cluster folder even as root, so that runs side by side never meet.
exec pg_virtualenv -t -v 15 -- ctest --output-on-failure --timeout 900 -j "$(nproc)" "$@" </dev/null
