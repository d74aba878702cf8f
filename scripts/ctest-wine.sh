#!/usr/bin/env bash
# Runs ctest in a build whose GoogleTest programs run under Wine, and starts a test once more only
# when its Wine process died before the test began:
#
#   scripts/ctest-wine.sh WINE-TESTS-REGEX BUILD-FOLDER [CTEST-OPTIONS...]
#
# WINE-TESTS-REGEX selects the tests that are GoogleTest tests under Wine (one test a process, as
# gtest_discover_tests makes them); every other test counts as ctest says. What a Wine test's
# process printed decides, not its exit status, which Wine does not keep apart from the program's
# own (an unhandled exception ends with the low byte of its code, a killed Wine server makes its
# processes end with 0):
#
#   - no "[ RUN      ]" line: the program never began the test (Wine, or the program before any
#     test, died): the test is started once more, and only that second start counts;
#   - "[ RUN      ]" but not GoogleTest's closing "[==========] ... ran." line: the process died
#     during the test: it fails, whatever ctest made of its exit status;
#   - both: ctest's verdict.
#
# A test that began is never started again, so a failed assertion, a crash or a hang in a test
# fails at once; a time-out is not a death and is not retried either. Prints ctest's output
# without its count line, a "Started once more after its Wine process died: NAME" line for each
# restart, then one count of all tests in ctest's form ("N% tests passed, M tests failed out of
# T"). The exit status is non-zero when a test failed or ctest reported another error.
set -uo pipefail
export LC_ALL=C   # one collation for sort, join and comm

if [ "$#" -lt 2 ]; then
    echo "usage: $0 WINE-TESTS-REGEX BUILD-FOLDER [CTEST-OPTIONS...]" >&2
    exit 2
fi

wine_tests="$1"
build="$2"
shift 2

work=$(mktemp -d "${TMPDIR:-/tmp}/tessaline-ctest-wine.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

count_line='tests passed, [0-9]+ tests? failed out of [0-9]+'

# One ctest run ($1 names it; the rest are extra options): its output without the count line, and
# per test "NAME VERDICT BEGAN ENDED" in $work/$1.results (verdict: Passed, Skipped, Timeout,
# NotRun, Disabled or Failed; began, ended: 1 or 0). Returns ctest's exit status.
run_ctest()
{
    local name="$1"
    shift
    # The output of passing tests is kept whole: their closing line comes last.
    (cd "$build" && ctest "$@" --output-junit "$work/$name.xml" \
        --test-output-size-passed 10000000 --test-output-size-failed 10000000) >"$work/$name.log" 2>&1
    local rc=$?
    grep -v -E "$count_line" "$work/$name.log"

    # Without the report nothing tells a death from a pass: the run counts one failure.
    if [ ! -s "$work/$name.xml" ] && grep -qE '^ *[0-9]+/[0-9]+ +Test +#' "$work/$name.log"; then
        echo "FAILED: ctest wrote no report of the $name run"
        echo "(ctest's report of the $name run)" >>"$work/failed"
    fi

    # What each test printed, from ctest's JUnit report: whether it began and whether it ended.
    perl -0777 -ne '
        sub text { my $t = shift; $t =~ s/&lt;/</g; $t =~ s/&gt;/>/g; $t =~ s/&quot;/"/g; $t =~ s/&apos;/\x27/g;
                   $t =~ s/&#(\d+);/chr ($1)/ge; $t =~ s/&amp;/&/g; return $t; }
        while (/<testcase name="([^"]*)"[^>]*>(.*?)<\/testcase>/sg) {
            my ($test, $body) = (text ($1), $2);
            my $out = $body =~ /<system-out>(.*?)<\/system-out>/s ? text ($1) : "";
            my $began = $out =~ /^\[ RUN      \] /m ? 1 : 0;
            my $ended = $out =~ /^\[==========\] .* ran\./m ? 1 : 0;
            print "$test $began $ended\n";
        }' "$work/$name.xml" 2>/dev/null | sort >"$work/$name.printed"

    # The verdict of each test, from ctest's result lines ("3/9 Test #3: name ....***Failed  0.01 sec").
    sed -nE 's/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: ([^ ]+) [ .]*(.*[^ ]) +[0-9.]+ sec.?$/\1 \2/p' "$work/$name.log" |
        while read -r test result; do
            case "$result" in
                Passed) echo "$test Passed" ;;
                *Skipped*) echo "$test Skipped" ;;
                *Timeout*) echo "$test Timeout" ;;
                *Disabled*) echo "$test Disabled" ;;
                *"Not Run"*) echo "$test NotRun" ;;
                *) echo "$test Failed" ;;
            esac
        done | sort >"$work/$name.verdicts"

    join "$work/$name.verdicts" "$work/$name.printed" >"$work/$name.results"
    # A test with a verdict but no report counts as one that printed nothing.
    join -v 1 "$work/$name.verdicts" "$work/$name.printed" | sed 's/$/ 0 0/' >>"$work/$name.results"
    return "$rc"
}

# Sorts one run's results into: passed, failed (with the reason printed) and, when restarts are
# allowed ($2 = 1), to-restart. Appends names to $work/passed, $work/failed, $work/restart.
judge()
{
    local name="$1" may_restart="$2" test verdict began ended
    while read -r test verdict began ended; do
        if [[ ! "$test" =~ $wine_tests ]]; then
            case "$verdict" in
                Passed|Skipped|Disabled) echo "$test" >>"$work/passed" ;;
                *) echo "$test" >>"$work/failed" ;;
            esac
            continue
        fi

        case "$verdict" in
            Timeout|NotRun)
                echo "$test" >>"$work/failed" ;;
            Disabled)
                echo "$test" >>"$work/passed" ;;
            *)
                if [ "$began" -eq 0 ]; then
                    if [ "$may_restart" -eq 1 ]; then
                        echo "$test" >>"$work/restart"
                    else
                        echo "FAILED: $test: its Wine process died before the test began, at both starts"
                        echo "$test" >>"$work/failed"
                    fi
                elif [ "$ended" -eq 0 ]; then
                    echo "FAILED: $test: its process ended during the test (ctest: $verdict)"
                    echo "$test" >>"$work/failed"
                elif [ "$verdict" = Failed ]; then
                    echo "$test" >>"$work/failed"
                else
                    echo "$test" >>"$work/passed"
                fi
                ;;
        esac
    done <"$work/$name.results"
}

: >"$work/passed"
: >"$work/failed"
: >"$work/restart"

run_ctest first "$@"
first_rc=$?
judge first 1
first_failures=$(cat "$work/failed" "$work/restart" | wc -l)

second_rc=0
if [ -s "$work/restart" ]; then
    pattern=""
    while read -r test; do
        echo "Started once more after its Wine process died: $test"
        # Every character but letters, digits and "_" escaped: ctest reads -R as a regular expression.
        pattern="$pattern${pattern:+|}$(sed -E 's/([^A-Za-z0-9_])/\\\1/g' <<<"$test")"
    done <"$work/restart"
    run_ctest second "$@" -R "^($pattern)\$"
    second_rc=$?
    judge second 0
    # A restarted test that the second run did not report failed.
    unreported=$(sort -u "$work/passed" "$work/failed" | comm -23 <(sort -u "$work/restart") -)
    if [ -n "$unreported" ]; then
        sed 's/^/FAILED: /; s/$/: started once more, the second run reported nothing of it/' <<<"$unreported"
        echo "$unreported" >>"$work/failed"
    fi
fi

passed=$(sort -u "$work/passed" | wc -l)
failed=$(sort -u "$work/failed" | wc -l)
total=$((passed + failed))
percent=100
if [ "$total" -gt 0 ]; then
    percent=$((100 * passed / total))
fi
echo "$percent% tests passed, $failed tests failed out of $total"

# ctest's own errors (no tests found, a test list that could not be read) fail the run even when
# no test failed.
if [ "$failed" -gt 0 ] || [ "$total" -eq 0 ] || [ "$second_rc" -ne 0 ]; then
    exit 1
fi
if [ "$first_rc" -ne 0 ] && [ "$first_failures" -eq 0 ]; then
    exit 1
fi
exit 0
