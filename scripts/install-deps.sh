#!/usr/bin/env bash
# Installs the Debian packages of one or more purposes:
#
#   scripts/install-deps.sh build|tests|clang|windows|windows-tests ...
#
#   build          the compiler, CMake and JUCE's sources with the libraries it builds against:
#                  everything the Release build of the Linux bundle needs (scripts/setup.sh);
#   tests          the test and benchmark libraries, the virtual X display and the fonts that the
#                  tests' snapshots draw with;
#   clang          clang-22 with its sanitizer runtimes (RealtimeSanitizer, libFuzzer) and LLVM's
#                  symbolizer, for the RealtimeSanitizer and fuzzing stages (Debian 12
#                  has them in its security suite only);
#   windows        the mingw-w64 cross-compilers and what unpacking Debian's source packages needs
#                  (scripts/build-windows.sh);
#   windows-tests  Wine and the virtual X display for the Windows tests.
#
# Works as root or through sudo, and does nothing when everything is already installed. apt's own
# summary (how many packages, how much to download and to install) is shown.
set -euo pipefail

packages_of()
{
    case "$1" in
        build)
            echo g++ make cmake pkg-config juce-modules-source ;;
        tests)
            echo libgtest-dev libbenchmark-dev libebur128-dev \
                 xvfb xauth x11-utils fontconfig-config fonts-dejavu-core ;;
        clang)
            echo clang-22 libclang-rt-22-dev llvm-22 ;;
        windows)
            echo g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev ;;
        windows-tests)
            echo wine wine64 xvfb xauth libx11-dev libgtest-dev ;;
        *)
            echo "unknown purpose: $1 (build, tests, clang, windows or windows-tests)" >&2
            return 1 ;;
    esac
}

if [ "$#" -eq 0 ]; then
    echo "usage: $0 build|tests|clang|windows|windows-tests ..." >&2
    exit 2
fi

# Each package once, however many of the purposes name it.
packages=()
for purpose in "$@"; do
    list=$(packages_of "$purpose")
    for p in $list; do
        [[ " ${packages[*]} " == *" $p "* ]] || packages+=("$p")
    done
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -eq 0 ]; then
    exit 0
fi

# sudo resets the environment, so the non-interactive front end is passed on the command line.
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo DEBIAN_FRONTEND=noninteractive)
fi

echo "Installing from Debian's packages ($*): ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
