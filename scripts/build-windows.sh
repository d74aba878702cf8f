#!/usr/bin/env bash
# Builds the Windows x64 bundle on this Debian machine with mingw-w64, in Release:
#
#   scripts/build-windows.sh [--tests]
#
# --tests also builds the Windows test host and its tests (scripts/test-windows.sh runs them under
# Wine). Installs what it needs from Debian's packages (as root or through sudo). Debian has no
# mingw build of libpng or libjpeg, so both are built as static libraries from Debian's own source
# packages inside the build folder. The build folder is build-windows, or $TESSALINE_WINDOWS_BUILD.
set -euo pipefail
cd "$(dirname "$0")/.."

with_tests=OFF
if [ "${1:-}" = "--tests" ]; then
    with_tests=ON
fi

build="${TESSALINE_WINDOWS_BUILD:-build-windows}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
deps="$build/deps"
prefix="$deps/prefix"
triple=x86_64-w64-mingw32
jobs=4

if [ "$with_tests" = ON ]; then
    scripts/install-deps.sh build windows windows-tests
else
    scripts/install-deps.sh build windows
fi

# Debian's source packages, through a private list made from this machine's own archive entries,
# so the system's apt configuration is left as it is.
fetch_source()
{
    local package="$1"
    local apt_options=(-o Dir::Etc::SourceList="$deps/sources/deb-src.sources"
                       -o Dir::Etc::SourceParts=/nonexistent
                       -o Dir::State::Lists="$deps/sources/lists"
                       -o Dir::Cache="$deps/sources/cache")
    if [ ! -f "$deps/sources/deb-src.sources" ]; then
        mkdir -p "$deps/sources/lists/partial" "$deps/sources/cache/archives/partial"
        local listed=0
        for list in /etc/apt/sources.list.d/*.sources; do
            [ -f "$list" ] || continue
            sed -E 's/^Types:.*/Types: deb-src/' "$list" >>"$deps/sources/deb-src.sources"
            echo >>"$deps/sources/deb-src.sources"
            listed=1
        done
        if [ "$listed" -eq 0 ] && [ -f /etc/apt/sources.list ]; then
            grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$deps/sources/deb-src.list"
            apt_options[0]=-o
            apt_options[1]=Dir::Etc::SourceList="$deps/sources/deb-src.list"
        fi
        apt-get -qq "${apt_options[@]}" update
    fi
    # The newest version first; if a mirror lacks it (security updates are not on every mirror),
    # the version of the release itself.
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    (cd "$deps/sources" && { apt-get -qq "${apt_options[@]}" source --download-only "$package" \
        || apt-get -qq "${apt_options[@]}" source --download-only "$package/$codename"; })
}

unpack_source()
{
    local package="$1" folder="$2"
    if [ ! -d "$folder" ]; then
        fetch_source "$package"
        local dsc
        dsc=$(ls -t "$deps/sources/${package}"_*.dsc | head -n 1)
        dpkg-source --no-check -x "$dsc" "$folder" >/dev/null
    fi
}

cross_cmake=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release
             -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF)

if [ ! -f "$prefix/lib/libjpeg.a" ]; then
    unpack_source libjpeg-turbo "$deps/libjpeg-turbo"
    cmake -S "$deps/libjpeg-turbo" -B "$deps/libjpeg-turbo-build" "${cross_cmake[@]}" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF >/dev/null
    cmake --build "$deps/libjpeg-turbo-build" --target install -j "$jobs" >/dev/null
    # JUCE reads the library's internal declarations too, which Debian's -dev package also ships.
    cp "$deps/libjpeg-turbo/jpegint.h" "$prefix/include/"
    # JUCE includes the library inside a namespace of its own after windows.h, and needs its
    # "boolean" there; the header would leave it out once windows.h had declared the same type.
    sed -i 's|^#ifndef __RPCNDR_H__ .*|#if 1|' "$prefix/include/jconfig.h"
fi

if [ ! -f "$prefix/lib/libpng.a" ] && [ ! -f "$prefix/lib/libpng16.a" ]; then
    unpack_source libpng1.6 "$deps/libpng"
    cmake -S "$deps/libpng" -B "$deps/libpng-build" "${cross_cmake[@]}" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF >/dev/null
    cmake --build "$deps/libpng-build" --target install -j "$jobs" >/dev/null
fi

cmake -S . -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
    -DTESSALINE_BUILD_TESTS="$with_tests" \
    -DTESSALINE_BUILD_BENCH=OFF >/dev/null

targets=(--target Tessaline_VST3)
if [ "$with_tests" = ON ]; then
    targets+=(--target tessaline_host_tests)
fi
cmake --build "$build" "${targets[@]}" -j "$jobs"

echo "Windows bundle: $build/Tessaline_artefacts/Release/VST3/Tessaline.vst3 (module: Contents/x86_64-win/Tessaline.vst3)"
