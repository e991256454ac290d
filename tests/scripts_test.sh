#!/usr/bin/env bash
# The helper scripts: throwaway secrets always have the length asked, from the alphabet asked.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }

for _ in $(seq 200); do
    role="$("$root/scripts/random-secret.sh" 29 'A-Z0-9')"
    [[ "$role" =~ ^[A-Z0-9]{29}$ ]] || fail "role password '$role' (${#role} characters)"
    demo="$("$root/scripts/random-secret.sh" 16 'a-z0-9')"
    [[ "$demo" =~ ^[a-z0-9]{16}$ ]] || fail "demo password '$demo' (${#demo} characters)"
done
# A rare alphabet still gives the full length.
rare="$("$root/scripts/random-secret.sh" 40 'x')"
[ "$rare" = "$(printf 'x%.0s' $(seq 40))" ] || fail "one-letter alphabet gave '$rare'"
if "$root/scripts/random-secret.sh" 0 'a-z' >/dev/null 2>&1; then fail "length 0 accepted"; fi
# The test runner uses the helper, not a fixed number of bytes.
grep -q 'random-secret.sh" 29' "$root/scripts/run-tests.sh" || fail "run-tests.sh does not use random-secret.sh"
echo "scripts: ok"
