#!/usr/bin/env bash
# scripts/ctest-wine.sh on a made-up ctest project whose "Wine" tests print what GoogleTest prints
# and end the ways a Wine process ends: only a test whose process died before the test began is
# started once more, and no failure can become a pass by it; a process that ends during a test
# fails it, even with exit status 0 (as when the Wine server is killed). A run for which ctest
# wrote no report, or whose restarted test the second run leaves out, fails too (a ctest that
# misbehaves).
#
#   tests/scripts/CtestWineTest.sh SOURCE-FOLDER
set -uo pipefail
source_dir="${1:-$(dirname "$0")/../..}"
tool="$source_dir/scripts/ctest-wine.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/tessaline-ctest-wine-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

fail()
{
    echo "FAILED: $1"
    failures=$((failures + 1))
}

# One fake test program: counts its starts in $work/starts/NAME, then behaves as the case says at
# that start (the cases' list: one behaviour a start, the last one repeating).
mkdir -p "$work/project" "$work/starts"
cat >"$work/fake-test.sh" <<'FAKE'
#!/bin/sh
name="$1"; starts="$2"; shift 2
n=$(( $(cat "$starts/$name" 2>/dev/null || echo 0) + 1 ))
echo "$n" >"$starts/$name"
[ "$n" -le "$#" ] || n=$#
eval "behaviour=\${$n}"
began() { printf 'Note: Google Test filter = %s\r\n[==========] Running 1 test from 1 test suite.\r\n[ RUN      ] %s\r\n' "$name" "$name"; }
ended() { printf '[==========] 1 test from 1 test suite ran. (3 ms total)\r\n'; }
case "$behaviour" in
    pass)            began; printf '[       OK ] %s (3 ms)\r\n' "$name"; ended; printf '[  PASSED  ] 1 test.\r\n' ;;
    fail)            began; printf 'Failure: expected 1, got 2\r\n[  FAILED  ] %s (3 ms)\r\n' "$name"; ended; exit 1 ;;
    skip)            began; printf '[  SKIPPED ] %s (0 ms)\r\n' "$name"; ended; printf '[  SKIPPED ] 1 test, listed below:\r\n' ;;
    silent-death)    exit 5 ;;
    wine-message)    echo 'wine: could not load kernel32.dll, status c0000135'; exit 1 ;;
    killed)          kill -9 $$ ;;
    zero-at-start)   exit 0 ;;
    zero-in-test)    began; exit 0 ;;
    crash-in-test)   began; echo 'wine: Unhandled page fault on read access to 0000000000000000'; exit 5 ;;
    crash-at-exit)   began; printf '[       OK ] %s (3 ms)\r\n' "$name"; ended; exit 5 ;;
    hang)            sleep 30 ;;
esac
FAKE
chmod +x "$work/fake-test.sh"

# name: the behaviours of its starts. "other." tests are no Wine tests.
cases='
host.Passes                        pass
host.FailsAtOnce                   fail
host.FailsThenPasses               fail pass
host.IsSkipped                     skip
host.DiesSilentlyOnce              silent-death pass
host.WineFailsToLoadOnce           wine-message pass
host.IsKilledOnce                  killed pass
host.EndsWithZeroBeforeBeginning   zero-at-start pass
host.DiesBeforeBeginningTwice      silent-death silent-death pass
host.EndsWithZeroDuringTheTest     zero-in-test pass
host.CrashesDuringTheTest          crash-in-test pass
host.CrashesAfterPassing           crash-at-exit pass
host.HangsBeforeBeginning          hang pass
other.FailsSilently                silent-death pass
other.Passes                       zero-at-start
'

{
    echo 'cmake_minimum_required (VERSION 3.22)'
    echo 'project (CtestWineTest NONE)'
    echo 'enable_testing()'
    while read -r name behaviours; do
        [ -n "$name" ] || continue
        echo "add_test (NAME $name COMMAND \"$work/fake-test.sh\" $name \"$work/starts\" $behaviours)"
    done <<<"$cases"
    echo 'set_tests_properties (host.HangsBeforeBeginning PROPERTIES TIMEOUT 2)'
    echo 'set_tests_properties (host.IsSkipped PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")'
} >"$work/project/CMakeLists.txt"

if ! cmake -S "$work/project" -B "$work/build" >"$work/cmake.log" 2>&1; then
    fail "the made-up project did not configure: $(cat "$work/cmake.log")"
    exit 1
fi

"$tool" '^host\.' "$work/build" --output-on-failure -j 1 >"$work/out.log" 2>&1
rc=$?
output=$(cat "$work/out.log")

# name, expected starts, and whether the test counts as passed.
expected='
host.Passes                        1 passed
host.FailsAtOnce                   1 failed
host.FailsThenPasses               1 failed
host.IsSkipped                     1 passed
host.DiesSilentlyOnce              2 passed
host.WineFailsToLoadOnce           2 passed
host.IsKilledOnce                  2 passed
host.EndsWithZeroBeforeBeginning   2 passed
host.DiesBeforeBeginningTwice      2 failed
host.EndsWithZeroDuringTheTest     1 failed
host.CrashesDuringTheTest          1 failed
host.CrashesAfterPassing           1 failed
host.HangsBeforeBeginning          1 failed
other.FailsSilently                1 failed
other.Passes                       1 passed
'

expected_failed=0
expected_total=0
expected_restarts=""
while read -r name starts result; do
    [ -n "$name" ] || continue
    expected_total=$((expected_total + 1))
    [ "$result" = failed ] && expected_failed=$((expected_failed + 1))
    [ "$starts" -eq 2 ] && expected_restarts="$expected_restarts$name"$'\n'

    actual_starts=$(cat "$work/starts/$name" 2>/dev/null || echo 0)
    [ "$actual_starts" -eq "$starts" ] || fail "$name: started $actual_starts time(s), expected $starts"
done <<<"$expected"

restarts=$(sed -n 's/^Started once more after its Wine process died: //p' <<<"$output" | sort)
[ "$restarts" = "$(sort <<<"${expected_restarts%$'\n'}")" ] \
    || fail "restarts reported:"$'\n'"$restarts"$'\n'"expected:"$'\n'"$expected_restarts"

summary="$(( 100 * (expected_total - expected_failed) / expected_total ))% tests passed, $expected_failed tests failed out of $expected_total"
[ "$(grep -cE 'tests passed, [0-9]+ tests? failed out of' <<<"$output")" -eq 1 ] \
    || fail "expected exactly one count line"
grep -qxF "$summary" <<<"$output" || fail "count line: expected \"$summary\""
[ "$rc" -ne 0 ] || fail "exit status 0 with failed tests"

for name in host.DiesBeforeBeginningTwice host.EndsWithZeroDuringTheTest; do
    grep -q "FAILED: $name" <<<"$output" || fail "no reason printed for $name"
done

# A run whose tests all pass, one after a restart, succeeds.
rm -f "$work/starts"/*
"$tool" '^host\.' "$work/build" -R '^(host\.Passes|host\.DiesSilentlyOnce|other\.Passes)$' >"$work/pass.log" 2>&1 \
    || fail "a passing run failed: $(cat "$work/pass.log")"
grep -qxF '100% tests passed, 0 tests failed out of 3' "$work/pass.log" || fail "passing run's count: $(tail -n 1 "$work/pass.log")"

# A ctest earlier on PATH that fails as $FAKE_CTEST_FAULT says: "no-report" writes no JUnit report,
# "second-run-lists-nothing" finds no test from its second call on (as when the listing of a
# program under Wine fails). It counts its calls in $work/ctest-calls.
mkdir -p "$work/faulty-ctest"
{
    echo '#!/usr/bin/env bash'
    printf 'real_ctest=%q calls=%q\n' "$(command -v ctest)" "$work/ctest-calls"
    cat <<'CTEST'
n=$(( $(cat "$calls" 2>/dev/null || echo 0) + 1 ))
echo "$n" >"$calls"
args=()
while [ "$#" -gt 0 ]; do
    if [ "$1" = --output-junit ] && [ "$FAKE_CTEST_FAULT" = no-report ]; then
        shift 2
        continue
    fi
    args+=("$1")
    shift
done
if [ "$FAKE_CTEST_FAULT" = second-run-lists-nothing ] && [ "$n" -ge 2 ]; then
    args+=(-E .)
fi
exec "$real_ctest" "${args[@]}"
CTEST
} >"$work/faulty-ctest/ctest"
chmod +x "$work/faulty-ctest/ctest"

# name, fault, tests run, expected count line, a line the tool must print. The runs fail.
faulty_runs='
no-report       no-report                 other\.Passes                        50% tests passed, 1 tests failed out of 2 | FAILED: ctest wrote no report of the first run
unlisted-retry  second-run-lists-nothing  host\.DiesSilentlyOnce|other\.Passes  50% tests passed, 1 tests failed out of 2 | FAILED: host.DiesSilentlyOnce: started once more, the second run reported nothing of it
'
while read -r name fault tests rest; do
    [ -n "$name" ] || continue
    count="${rest%% | *}"
    line="${rest#* | }"
    rm -f "$work/starts"/* "$work/ctest-calls"
    PATH="$work/faulty-ctest:$PATH" FAKE_CTEST_FAULT="$fault" \
        "$tool" '^host\.' "$work/build" -R "^($tests)\$" >"$work/$name.log" 2>&1 \
        && fail "$name: the run succeeded: $(cat "$work/$name.log")"
    grep -qxF "$count" "$work/$name.log" || fail "$name: count: $(tail -n 1 "$work/$name.log"), expected \"$count\""
    grep -qxF "$line" "$work/$name.log" || fail "$name: no line \"$line\" in: $(cat "$work/$name.log")"
done <<<"$faulty_runs"

if [ "$failures" -ne 0 ]; then
    echo "--- the tool printed:"
    echo "$output"
    exit 1
fi

echo "ctest-wine.sh: $expected_total cases as expected"
