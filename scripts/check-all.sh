#!/usr/bin/env bash
# The checks that tests alone miss, locally and in CI:
#   format     clang-format --dry-run --Werror over src, host, tools, tests and bench
#   sanitize   the whole test suite on a build with AddressSanitizer, UndefinedBehaviorSanitizer and
#              LeakSanitizer (build-asan/); any finding fails its test
#   tidy       clang-tidy with the checks of .clang-tidy over every source file of build/
# With no argument all three run, cheapest first; with names only those. Extra ctest arguments for
# the sanitizer suite follow "--" (for example: check-all.sh sanitize -- -R labels).
# KOLMA_CHECK_JOBS caps the parallel jobs (default: the number of cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${KOLMA_CHECK_JOBS:-$(nproc)}"

parts=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    case "$1" in
    format | sanitize | tidy) parts+=("$1") ;;
    *) echo "usage: $0 [format] [sanitize] [tidy] [-- ctest arguments]" >&2; exit 2 ;;
    esac
    shift
done
[ "${1:-}" = "--" ] && shift
[ ${#parts[@]} -gt 0 ] || parts=(format sanitize tidy)

sources() {
    (cd "$root" && git ls-files -- 'src/*' 'host/*' 'tools/*' 'tests/*' 'bench/*' |
        grep -E '\.(cpp|h)$' | grep -v '/node_modules/')
}

check_format() {
    echo "== clang-format"
    (cd "$root" && sources | xargs -r clang-format --dry-run --Werror)
}

check_sanitize() {
    echo "== AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer suite"
    local build="$root/build-asan"
    local flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
    "$root/scripts/install-deps.sh" test
    if [ ! -f "$build/build.ninja" ]; then
        # The fuzzers already run under ASan and UBSan (clang) in the ordinary suite.
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLMA_WERROR=ON \
            "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=$flags" \
            "-DCMAKE_SHARED_LINKER_FLAGS=$flags" -DKOLMA_FUZZ_WORKS=OFF >/dev/null
    fi
    local supp="$root/tests/sanitizers/lsan.supp"
    export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"
    KOLMA_BUILD_DIR="$build" KOLMA_BUILD_JOBS="$jobs" "$root/scripts/run-tests.sh" -j "$jobs" "$@"
}

check_tidy() {
    echo "== clang-tidy"
    "$root/scripts/install-deps.sh" test
    KOLMA_BUILD_JOBS="$jobs" "$root/scripts/build.sh"
    # Only the project's own files; the generated moc/uic files are Qt's.
    local files
    files="$(cd "$root" && sources | grep -E '\.cpp$' | sed "s|^|$root/|")"
    # shellcheck disable=SC2086  # one argument per file
    run-clang-tidy -quiet -j "$jobs" -p "$root/build" $files
}

for part in "${parts[@]}"; do
    start=$SECONDS
    "check_$part" "$@"
    echo "== $part passed in $((SECONDS - start)) s"
done
