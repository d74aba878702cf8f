#!/usr/bin/env bash
# The whole test run, one stage after another:
#   sanitizers  everything built with AddressSanitizer and UndefinedBehaviorSanitizer, all tests
#               under a virtual X display;
#   threads     the threaded tests built with ThreadSanitizer;
#   rtsan       the audio path under clang-22's RealtimeSanitizer (scripts/test-rtsan.sh);
#   fuzz        the readers of untrusted bytes under libFuzzer, a minute each (scripts/test-fuzz.sh);
#   windows     the Windows bundle and test host under Wine (scripts/test-windows.sh);
#   bench       every benchmark program once, briefly (scripts/test-bench.sh).
# Every stage prints its own count, repeated at the end with the time the stage took; the last line
# is the count of the whole run, and the exit status is the whole run's. What a failed stage
# printed about its failure is repeated just before the counts.
set -uo pipefail
cd "$(dirname "$0")/.."

# Every stage's packages at once, so that apt's one summary shows all that the test run adds.
scripts/install-deps.sh build tests clang windows windows-tests || exit 1

jobs="$(nproc)"

# The run's own scratch folder, removed at its end: temporary files of every stage ($TMPDIR, the
# test programs' private homes among them) and the caches that Mesa (drawing for Wine),
# fontconfig and other tools would otherwise keep in ~/.cache ($XDG_CACHE_HOME). HOME stays the
# user's, for sudo, apt and the compilers; the test programs give themselves private homes, and
# the build folders are inside the checkout. The folder is searchable by all, as /tmp is, so that a test can still act
# as another user.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tessaline-test-run.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
chmod 0755 "$scratch"
mkdir -m 1777 "$scratch/tmp"
mkdir "$scratch/cache"
export TMPDIR="$scratch/tmp"
export XDG_CACHE_HOME="$scratch/cache"
stage_lines=()
failure_excerpts=()
total_passed=0
total_failed=0

# Counts from a stage's output: ctest's "... tests passed, M tests failed out of N" lines, or a
# stage script's own "N passed, M failed" line. A stage that failed without a count counts one
# failure.
count_stage()
{
    local name="$1" log="$2" rc="$3" took="$4" passed=0 failed=0 line
    while read -r line; do
        local f n
        f=$(sed -E 's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
        n=$(sed -E 's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
        passed=$((passed + n - f))
        failed=$((failed + f))
    done < <(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log")
    while read -r line; do
        passed=$((passed + $(sed -E 's/^([0-9]+) passed, ([0-9]+) failed.*/\1/' <<<"$line")))
        failed=$((failed + $(sed -E 's/^([0-9]+) passed, ([0-9]+) failed.*/\2/' <<<"$line")))
    done < <(grep -E '^[0-9]+ passed, [0-9]+ failed' "$log")
    if [ "$rc" -ne 0 ] && [ "$failed" -eq 0 ]; then
        failed=1
    fi
    stage_lines+=("$name: $passed passed, $failed failed ($took)")
    if [ "$failed" -ne 0 ]; then
        failure_excerpts+=("$(excerpt_failure "$name" "$log")")
    fi
    total_passed=$((total_passed + passed))
    total_failed=$((total_failed + failed))
}

# What a failed stage printed about its failure, repeated at the end of the run, where a reader
# who sees only the run's last lines finds it: from the first line that reports a failure on, at
# most 60 lines, without libFuzzer's progress lines; the stage's last 20 lines when no line does.
excerpt_failure()
{
    local name="$1" log="$2" first
    first=$(grep -nE 'FAILED|\*\*\*(Failed|Exception|Timeout)' "$log" | head -n 1 | cut -d: -f1)
    echo "--- $name"
    if [ -n "$first" ]; then
        tail -n +"$first" "$log" | grep -vE '^#[0-9]+\s' | head -n 60
    else
        tail -n 20 "$log"
    fi
}

run_stage()
{
    local name="$1"
    shift
    local log started=$SECONDS
    log=$(mktemp)
    echo "=== stage: $name"
    "$@" 2>&1 | tee "$log"
    local rc=${PIPESTATUS[0]} took=$((SECONDS - started))
    count_stage "$name" "$log" "$rc" "$((took / 60)) min $((took % 60)) s"
    rm -f "$log"
}

stage_sanitizers()
{
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTESSALINE_SANITIZE=address -DTESSALINE_WERROR=ON -DTESSALINE_BUILD_BENCH=OFF || return 1
    cmake --build build-asan -j "$jobs" || return 1

    # JUCE's leak detector reports leaks in Debug builds; LeakSanitizer would also report the
    # one-off allocations of X11 and fontconfig.
    (cd build-asan && ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        ../scripts/with-virtual-display.sh 1920x1200 \
        ctest --no-tests=error --output-on-failure -j "$jobs" --timeout 600)
}

stage_threads()
{
    cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DTESSALINE_SANITIZE=thread -DTESSALINE_WERROR=ON -DTESSALINE_BUILD_BENCH=OFF || return 1
    cmake --build build-tsan --target tessaline_threaded_tests -j "$jobs" || return 1
    (cd build-tsan && TSAN_OPTIONS="halt_on_error=1" \
        ctest --no-tests=error --output-on-failure -R '^threaded\.' --timeout 600)
}

run_stage sanitizers stage_sanitizers
run_stage threads stage_threads

for script in scripts/test-rtsan.sh scripts/test-fuzz.sh scripts/test-windows.sh scripts/test-bench.sh; do
    if [ -x "$script" ]; then
        run_stage "$(basename "$script" .sh | sed 's/^test-//')" "$script"
    fi
done

if [ "${#failure_excerpts[@]}" -ne 0 ]; then
    echo
    echo "=== what failed"
    for excerpt in "${failure_excerpts[@]}"; do
        echo "$excerpt"
    done
fi

echo
for line in "${stage_lines[@]}"; do
    echo "$line"
done
echo "$total_passed passed, $total_failed failed"
[ "$total_failed" -eq 0 ]
