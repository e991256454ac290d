#!/usr/bin/env bash
# The checks that tests alone miss, locally and in CI:
#   format     clang-format --dry-run --Werror over src, host, tools, tests and bench
#   includes   no circle between the folders of src/ in their #include lines (include-graph.sh)
#   sanitize   the whole test suite on a build with AddressSanitizer, UndefinedBehaviorSanitizer and
#              LeakSanitizer (build-asan/); any finding fails its test
#   tidy       clang-tidy with the checks of .clang-tidy over every source file of build/
#   tsan       the tests of the traceability sender's thread (handoff, trace) on a build with
#              ThreadSanitizer (build-tsan/)
# With no argument all five run, cheapest first; with names only those. Extra ctest arguments for
# the sanitizer suite follow "--" (for example: check-all.sh sanitize -- -R labels).
# The sanitizer builds are optimised less (-O1, line tables only): they build faster, and the
# tests spend their time waiting on the database, not computing.
# KOLMA_CHECK_JOBS caps the parallel jobs (default: the number of cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${KOLMA_CHECK_JOBS:-$(nproc)}"

parts=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    case "$1" in
    format | includes | sanitize | tidy | tsan) parts+=("$1") ;;
    *) echo "usage: $0 [format] [includes] [sanitize] [tidy] [tsan] [-- ctest arguments]" >&2; exit 2 ;;
    esac
    shift
done
[ "${1:-}" = "--" ] && shift
[ ${#parts[@]} -gt 0 ] || parts=(format includes tidy sanitize tsan)

sources() {
    (cd "$root" && git ls-files -- 'src/*' 'host/*' 'tools/*' 'tests/*' 'bench/*' |
        grep -E '\.(cpp|h)$' | grep -v '/node_modules/')
}

check_format() {
    echo "== clang-format"
    (cd "$root" && sources | xargs -r clang-format --dry-run --Werror)
}

check_includes() {
    echo "== include graph between the folders of src/"
    "$root/scripts/include-graph.sh" >/dev/null
}

check_sanitize() {
    echo "== AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer suite"
    local build="$root/build-asan"
    local flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
    "$root/scripts/install-deps.sh" test
    # The fuzzers already run under ASan and UBSan (clang) in the ordinary suite.
    configure_sanitized "$build" "$flags"
    local supp="$root/tests/sanitizers/lsan.supp"
    export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0"
    KOLMA_BUILD_DIR="$build" KOLMA_BUILD_JOBS="$jobs" "$root/scripts/run-tests.sh" -j "$jobs" "$@"
}

configure_sanitized() { # build folder, sanitizer flags
    [ -f "$1/build.ninja" ] && return 0
    cmake -S "$root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DKOLMA_WERROR=ON \
        "-DCMAKE_CXX_FLAGS=$2" "-DCMAKE_EXE_LINKER_FLAGS=$2" \
        "-DCMAKE_SHARED_LINKER_FLAGS=$2" -DKOLMA_FUZZ_WORKS=OFF >/dev/null
}

check_tsan() {
    echo "== ThreadSanitizer: the traceability sender's tests"
    local build="$root/build-tsan"
    "$root/scripts/install-deps.sh" test
    configure_sanitized "$build" "-fsanitize=thread -fno-omit-frame-pointer"
    # die_after_fork=0: the tests start the fake services with QProcess while threads run; the
    # child only execs, which the fork check cannot see.
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$root/tests/sanitizers/tsan.supp"
    KOLMA_BUILD_DIR="$build" KOLMA_BUILD_JOBS="$jobs" \
        KOLMA_BUILD_TARGETS="test_handoff test_trace kolma-service-sim" \
        "$root/scripts/run-tests.sh" -j "$jobs" -R '^(plant_template|handoff|trace)$'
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
