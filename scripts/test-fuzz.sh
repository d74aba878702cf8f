#!/usr/bin/env bash
# The fuzzing stage: builds the libFuzzer targets of tests/fuzz with clang-22 (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer, JUCE's assertions as crashes), then runs them
# side by side, each for a fixed time from its seed inputs in tests/fuzz/seeds/<target>. Before
# fuzzing, each target also reads the large inputs generated below, too large to keep in the
# repository. Everything a run writes (its growing corpus, crash inputs, the private home and
# temporary folder of the target) stays in a scratch folder that is removed at the end. A crash, a
# failed check or an input that takes longer than the time-out fails the target, and its input is
# printed. Prints one line per target with its runs, then "N passed, M failed" counting targets;
# the exit status is non-zero on any failure, the build's included.
#
# TESSALINE_FUZZ_SECONDS sets the fuzzing time of each target (default 60).
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build tests clang || exit 1

build=build-fuzz
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
seconds="${TESSALINE_FUZZ_SECONDS:-60}"
timeout_seconds=10   # for one input, which takes milliseconds: only a hang reaches it
rss_limit_mb=2048
targets=(state settings feed xml_guard module_state)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTESSALINE_WERROR=ON \
    -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22 \
    -DTESSALINE_SANITIZE=fuzzer -DTESSALINE_BUILD_BENCH=OFF || exit 1
cmake --build "$build" --target "${targets[@]/#/tessaline_fuzz_}" -j "$jobs" || exit 1

# A settings save syncs its file to disk; on a memory file system that costs nothing, and the
# settings target tries about fifteen times as many inputs.
scratch=""
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    scratch=$(mktemp -d /dev/shm/tessaline-fuzz.XXXXXX 2>/dev/null || true)
fi
if [ -z "$scratch" ]; then
    scratch="$PWD/$build/fuzz-scratch"
    rm -rf "$scratch"
    mkdir -p "$scratch" || exit 1
fi
# Targets still running when the script ends early are stopped first.
trap 'kill $(jobs -p) 2>/dev/null; wait; rm -rf "$scratch"' EXIT

# Sanitizer reports name functions and lines only with LLVM's symbolizer, which is not found by
# itself under Debian's versioned name. LeakSanitizer checks after every input that leaves memory
# behind (JUCE's own caches stay reachable, so only real leaks count). Stack-use-after-return
# detection is left off: in this unoptimised build it moves every call's frame to the heap, which
# more than halves the runs of the feed target.
symbolizer=$(scripts/find-symbolizer.sh)
if [ -n "$symbolizer" ]; then
    symbolizer=":external_symbolizer_path=$symbolizer"
fi
asan_options="abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=0$symbolizer"
ubsan_options="print_stacktrace=1:halt_on_error=1$symbolizer"

# Writes the little-endian 32-bit number $1 as four bytes.
le32()
{
    printf "\\$(printf '%03o' $(($1 & 255)))\\$(printf '%03o' $((($1 >> 8) & 255)))"
    printf "\\$(printf '%03o' $((($1 >> 16) & 255)))\\$(printf '%03o' $((($1 >> 24) & 255)))"
}

# An element whose text holds 60,000 times "<b>" with its "<" written as the overlong UTF-8
# sequence C0 BC: a reader that decodes overlong forms nests 60,000 deep.
overlong_nesting()
{
    printf '<%s>' "$1"
    yes $'\xc0\xbcb>' | head -n 60000 | tr -d '\n'
    printf '</%s>' "$1"
}

# The large inputs of a target, written into the folder $2.
generate_large_inputs()
{
    local name="$1" folder="$2"
    mkdir -p "$folder"

    case "$name" in
        state)
            overlong_nesting Tessaline >"$folder/text"
            { printf 'VC2!'; le32 "$(stat -c %s "$folder/text")"; cat "$folder/text"; printf '\0'; } \
                >"$folder/overlong-nesting-60000"
            rm -f "$folder/text"
            ;;
        settings)
            overlong_nesting PROPERTIES >"$folder/overlong-nesting-60000"
            ;;
        xml_guard)
            overlong_nesting Tessaline >"$folder/overlong-nesting-60000"
            ;;
    esac
}

# The dictionary of a target's tokens, for libFuzzer's mutations.
dictionary_of()
{
    case "$1" in
        feed) echo tests/fuzz/feed.dict ;;
        *) echo tests/fuzz/xml.dict ;;
    esac
}

# What a failed run printed, without libFuzzer's progress lines: from the first report on, at most
# 60 lines, and the report's summary.
print_report()
{
    local log="$1" first
    grep -vE '^#[0-9]+\s' "$log" >"$log.report"
    first=$(grep -nE '^==[0-9]+==|==== fuzz target|runtime error|JUCE Assertion|ALARM|ERROR: libFuzzer|out-of-memory' \
            "$log.report" | head -n 1 | cut -d: -f1)
    local shown
    shown=$(tail -n +"${first:-1}" "$log.report" | head -n 60)
    sed 's/^/    /' <<<"$shown"
    if ! grep -q '^SUMMARY' <<<"$shown"; then
        grep -E '^SUMMARY' "$log.report" | tail -n 1 | sed 's/^/    /'
    fi
}

print_input()
{
    echo "  input $(basename "$1") ($(stat -c %s "$1") bytes):"
    xxd "$1" | head -n 32 | sed 's/^/    /'
}

# Runs the target once more on a failed input alone, in a fresh process, and says whether it
# fails again: an input that passes alone failed through what ran before it in the same process,
# or through timing. Uses binary, options and environment of run_target.
tell_whether_it_fails_alone()
{
    local input="$1" rerun="$work/rerun"
    mkdir -p "$rerun/artifacts"
    if (cd "$work" && "${environment[@]}" "$binary" -timeout="$timeout_seconds" -rss_limit_mb="$rss_limit_mb" \
            -artifact_prefix="$rerun/artifacts/" "$input") >"$rerun.log" 2>&1; then
        echo "  run alone in a new process, the input passes: the failure came from what ran before it, or from timing"
    else
        echo "  run alone in a new process, the input fails again:"
        print_report "$rerun.log"
    fi
    rm -rf "$rerun" "$rerun.log" "$rerun.log.report"
}

# Runs one target: its large inputs once each, then fuzzing from its seeds. Prints its result
# line and, on a failure, the report and the input.
run_target()
{
    local name="$1"
    local binary="$PWD/$build/tests/fuzz/tessaline_fuzz_$name"
    local work="$scratch/$name"
    local ok=1

    mkdir -p "$work/corpus" "$work/artifacts" "$work/tmp" "$work/home" || return 1
    cp tests/fuzz/seeds/"$name"/* "$work/corpus/" || return 1
    generate_large_inputs "$name" "$work/large"

    local options=(-timeout="$timeout_seconds" -rss_limit_mb="$rss_limit_mb" -artifact_prefix="$work/artifacts/"
                   -dict="$PWD/$(dictionary_of "$name")")
    local environment=(env TMPDIR="$work/tmp" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
                       ASAN_OPTIONS="$asan_options" UBSAN_OPTIONS="$ubsan_options")
    local started=$SECONDS

    local large=("$work"/large/*)
    local large_count=0
    if [ -e "${large[0]}" ]; then
        large_count=${#large[@]}
        if ! (cd "$work" && "${environment[@]}" "$binary" "${options[@]}" "${large[@]}") >"$work/large.log" 2>&1; then
            ok=0
            echo "fuzz $name: FAILED on a large input:"
            print_report "$work/large.log"
            local last
            last=$(grep -oE 'Running: .*' "$work/large.log" | tail -n 1 | sed 's/^Running: //')
            [ -e "$last" ] && print_input "$last"
            rm -f "$work"/artifacts/*
        fi
    fi

    local rc=0
    (cd "$work" && "${environment[@]}" "$binary" "${options[@]}" -max_total_time="$seconds" "$work/corpus") \
        >"$work/fuzz.log" 2>&1 || rc=$?

    local elapsed=$((SECONDS - started))
    local runs coverage
    runs=$(grep -oE 'Done [0-9]+ runs' "$work/fuzz.log" | tail -n 1 | grep -oE '[0-9]+' || true)
    coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' "$work/fuzz.log" | tail -n 1 || true)

    local artifacts=("$work"/artifacts/*)
    if [ "$rc" -ne 0 ] || [ -e "${artifacts[0]}" ]; then
        ok=0
        local executed
        executed=$(grep -oE '^#[0-9]+' "$work/fuzz.log" | tail -n 1 | tr -d '#')
        echo "fuzz $name: FAILED while fuzzing (exit status $rc) after about ${executed:-0} runs:"
        print_report "$work/fuzz.log"
        for artifact in "${artifacts[@]}"; do
            if [ -e "$artifact" ]; then
                print_input "$artifact"
                tell_whether_it_fails_alone "$artifact"
            fi
        done
    fi

    if [ "$ok" -eq 1 ]; then
        echo "fuzz $name: passed, ${runs:-0} runs in $elapsed s, $large_count large input(s) (${coverage:-no coverage reported})"
        return 0
    fi

    return 1
}

# The targets fuzz side by side, each on a core of its own where there are enough; each one's
# lines are printed in the targets' order once all have ended.
passed=0
failed=0
pids=()

for name in "${targets[@]}"; do
    run_target "$name" >"$scratch/$name.result" 2>&1 &
    pids+=($!)
done

for i in "${!targets[@]}"; do
    if wait "${pids[$i]}"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
    cat "$scratch/${targets[$i]}.result"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
