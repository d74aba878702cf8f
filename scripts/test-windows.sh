#!/usr/bin/env bash
# The Windows stage of the test run: builds the Windows bundle and the Windows test host with
# mingw-w64 (scripts/build-windows.sh --tests), then runs the host tests under Wine against the
# bundle, on a virtual X display, in a Wine prefix made for this run only. Also checks the module's
# imports, exports and version resource, compares the bundle's output with the Linux build of the
# in-process engine, and checks where the settings file went. Prints ctest's summary; the exit
# status is the stage's.
set -uo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

# The part that runs on the virtual display (the script calls itself through
# scripts/with-virtual-display.sh): a fresh Wine prefix, the X reader, then ctest.
run_under_display()
{
    # One Wine server (with its desktop and services) for the whole run, started apart from
    # ctest's output pipes: otherwise each test would start its own and wait for it to linger out.
    mkdir -p "$WINEPREFIX"
    wineserver -p >/dev/null 2>&1
    wine wineboot --init >/dev/null 2>&1
    # Without a window manager Wine would wait for one on every window it maps or unmaps.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

    "$scratch/tessaline-x-reader" "$scratch/x-reader" &
    local reader=$!

    # One test at a time: the tests of a run share the prefix's user settings. The count is kept
    # for the stage's last line. A test whose Wine process died before the test began (seen once:
    # no output, 0.01 s) is started once more; one that began counts as it ended
    # (scripts/ctest-wine.sh).
    "$root/scripts/ctest-wine.sh" '^host\.' "$build" --no-tests=error --output-on-failure -j 1 --timeout 300 \
        >"$scratch/ctest.log" 2>&1
    local rc=$?
    grep -v -E 'tests passed, [0-9]+ tests? failed out of' "$scratch/ctest.log"

    touch "$scratch/x-reader/stop"
    wait "$reader"
    wineserver -k 2>/dev/null
    return "$rc"
}

if [ "${1:-}" = "--under-display" ]; then
    run_under_display
    exit $?
fi

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-/work}"
started=$(date +%s)

# Everything this stage runs, from the Linux renderer to Xvfb and Wine, gets a home, a cache folder
# and a temporary folder of this run's own, removed at its end: the user's home, ~/.wine and /tmp
# are never written to (Wine puts its server's socket folder, wine-XXXXXX, into $TMPDIR; Mesa and
# fontconfig put their caches into $XDG_CACHE_HOME). The build itself runs before, as the user.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tessaline-windows-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

build="${TESSALINE_WINDOWS_BUILD:-build-windows}"
scripts/build-windows.sh --tests || exit 1
build="$(cd "$build" && pwd)"

# The Linux engine's renders of one input, for the comparison across platforms; the Linux build of
# the in-process renderer comes from the sanitizer build when it is there.
linux_build="$root/build-asan"
if [ ! -f "$linux_build/CMakeCache.txt" ]; then
    cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=Debug -DTESSALINE_SANITIZE=address -DTESSALINE_WERROR=ON -DTESSALINE_BUILD_BENCH=OFF >/dev/null || exit 1
fi
cmake --build "$linux_build" --target tessaline_inprocess_render -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}" >/dev/null || exit 1
renderer="$linux_build/tests/host/tessaline_inprocess_render"

# A Wine prefix and a home of this run's own: the user's ~/.wine and home are never touched.
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
export TMPDIR="$scratch/tmp"
mkdir -p "$HOME" "$TMPDIR"

reference="$scratch/linux-reference"
mkdir -p "$reference"

# 1.2 s of two tones a channel at 48 kHz with a little seeded noise, channels out of phase.
perl -e '
    my ($n, $rate, $seed) = (57600, 48000, 1234);
    my $pi = 4 * atan2 (1, 1);
    print pack ("l<l<d<", 2, $n, $rate);
    for my $ch (0, 1) {
        for my $i (0 .. $n - 1) {
            $seed = ($seed * 1103515245 + 12345) % 2147483648;
            my $t = $i / $rate;
            my $v = $ch == 0 ? 0.35 * sin (2 * $pi * 70 * $t) + 0.2 * sin (2 * $pi * 880 * $t)
                             : 0.3 * sin (2 * $pi * 70 * $t + 1.1) - 0.25 * sin (2 * $pi * 3000 * $t + 2.4);
            print pack ("f<", $v + 0.02 * ($seed / 1073741824 - 1));
        }
    }' >"$reference/input.sig"

cat >"$reference/cases.txt" <<'CASES'
defaults
fix monoBass=120 width=150 output=-3.5
monitoring listen=Side swap=on flip=on width=60 highSplit=4k
CASES

while read -r name parameters; do
    [ -n "$name" ] || continue
    # shellcheck disable=SC2086
    ASAN_OPTIONS=detect_leaks=0 "$renderer" "$reference/input.sig" "$reference/$name.sig" 512 $parameters || exit 1
done <"$reference/cases.txt"

# The X reader serves the Windows tests the pixels of their windows.
g++ -std=c++17 -O2 -o "$scratch/tessaline-x-reader" tests/host/wine/XReaderServer.cpp -lX11 || exit 1

export WINEPREFIX="$scratch/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe,mscoree,mshtml=d"
export LARKHOLLOW_NO_UPDATE_CHECK=1
export TESSALINE_LINUX_REFERENCE="Z:$reference"
export TESSALINE_X_READER="Z:$scratch/x-reader"
mkdir -p "$scratch/x-reader"

export scratch build

wine_started=$(date +%s)
"$root/scripts/with-virtual-display.sh" 1920x1200 "$root/scripts/test-windows.sh" --under-display
rc=$?
wine_seconds=$(( $(date +%s) - wine_started ))

# The settings file went to the user's application-data folder inside the Wine prefix, and
# nothing reached the Linux home.
settings=$(find "$WINEPREFIX/drive_c/users" -path "*/AppData/Roaming/Larkhollow/Tessaline.settings" 2>/dev/null | head -n 1)
if [ -z "$settings" ]; then
    echo "FAILED: no Larkhollow\\Tessaline.settings in the Wine user's application-data folder"
    rc=1
fi
if [ -n "$(find "$HOME" -iname '*larkhollow*' -o -iname '*.settings' 2>/dev/null)" ]; then
    echo "FAILED: settings written into the Linux home:"
    find "$HOME" -iname '*larkhollow*' -o -iname '*.settings'
    rc=1
fi

restarted=$(sed -n 's/^Started once more after its Wine process died: //p' "$scratch/ctest.log")
restarts=$(grep -c . <<<"$restarted")
echo "Wine stage: ${wine_seconds} s under Wine, $(( $(date +%s) - started )) s in all; ${restarts} test(s) needed a second start${restarted:+: $(echo $restarted)}"
grep -E 'tests passed, [0-9]+ tests? failed out of' "$scratch/ctest.log" || echo "0 passed, 1 failed"
exit "$rc"
