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
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-4}"

if [ "$with_tests" = ON ]; then
    scripts/install-deps.sh build windows windows-tests
else
    scripts/install-deps.sh build windows
fi

# Debian's source packages, through a private list made from every archive this machine's apt
# reads (scripts/apt-source-list.sh), so the system's apt configuration is left as it is.
sources="$deps/sources"
apt_options=(-o Dir::Etc::SourceList="$sources/apt/deb-src.list"
             -o Dir::Etc::SourceParts="$sources/apt/parts"
             -o Dir::State::Lists="$sources/lists"
             -o Dir::Cache="$sources/cache")

# An archive that cannot be read (a third-party one without sources, say) does not stop the
# build; apt's report is shown only when the source package is then not found.
update_source_lists()
{
    [ -f "$sources/lists/updated" ] && return 0
    rm -rf "$sources/apt" "$sources/lists" "$sources/cache"
    mkdir -p "$sources/lists/partial" "$sources/cache/archives/partial"
    scripts/apt-source-list.sh /etc/apt "$sources/apt" || return 1
    if apt-get -q "${apt_options[@]}" update >"$sources/update.log" 2>&1; then
        touch "$sources/lists/updated"
    fi
}

# Downloads the newest version of a source package that the archives have. A mirror may list a
# version (a security update, say) whose files it lacks; then the next older one is taken. apt's
# messages are kept apart and shown only when no version could be had.
fetch_source()
{
    local package="$1" log="$sources/$1.log"
    update_source_lists || return 1
    local versions=() v sorted=()
    mapfile -t versions < <(apt-cache "${apt_options[@]}" showsrc --only-source "$package" 2>/dev/null \
                             | sed -n 's/^Version: //p' | sort -u)
    # Newest first, by Debian's ordering of versions.
    for v in "${versions[@]}"; do
        local i=${#sorted[@]}
        sorted+=("$v")
        while [ "$i" -gt 0 ] && dpkg --compare-versions "${sorted[i-1]}" lt "$v"; do
            sorted[i]="${sorted[i-1]}"
            i=$((i - 1))
        done
        sorted[i]="$v"
    done
    : >"$log"
    : >"$sources/$package.skipped"
    for v in "${sorted[@]}"; do
        if (cd "$sources" && apt-get -q "${apt_options[@]}" source --download-only "$package=$v") >>"$log" 2>&1; then
            fetched_dsc="$sources/${package}_${v#*:}.dsc"
            [ -f "$fetched_dsc" ] && return 0
        fi
        echo "(version $v could not be downloaded)" >>"$log"
        echo "$v" >>"$sources/$package.skipped"
    done
    cat "$log"
    if [ "${#sorted[@]}" -eq 0 ]; then
        cat "$sources/update.log"
        echo "no archive of this machine's apt lists the source package $package"
    else
        echo "none of the versions of $package (${sorted[*]}) could be downloaded"
    fi
    return 1
}

unpack_source()
{
    local package="$1" folder="$2"
    if [ ! -d "$folder" ]; then
        fetch_source "$package" || exit 1
        rm -rf "$folder.partial"
        dpkg-source --no-check -x "$fetched_dsc" "$folder.partial" >/dev/null
        mv "$folder.partial" "$folder"
    fi
}

# Which version of a library went into the bundle, and how it stands to the one this machine has
# installed (compared as source versions, so that a binary-only rebuild does not count).
report_library()
{
    local name="$1" package="$2" folder="$3" binary="$4" bundled system skipped=""
    bundled=$(dpkg-parsechangelog -l "$folder/debian/changelog" -S Version)
    system=$(dpkg-query -W -f='${source:Version}' "$binary" 2>/dev/null || true)
    if [ -s "$sources/$package.skipped" ]; then
        skipped=" (listed but not downloadable from the archives: $(tr '\n' ' ' <"$sources/$package.skipped" | sed 's/ $//'))"
    fi
    if [ -z "$system" ]; then
        echo "$name in the bundle: $bundled; $binary is not installed here$skipped"
    elif dpkg --compare-versions "$bundled" lt "$system"; then
        echo "$name in the bundle: $bundled, OLDER than this machine's $binary $system$skipped"
    elif dpkg --compare-versions "$bundled" gt "$system"; then
        echo "$name in the bundle: $bundled, newer than this machine's $binary $system$skipped"
    else
        echo "$name in the bundle: $bundled, the same as this machine's $binary$skipped"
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
    -DTESSALINE_WERROR=ON \
    -DCMAKE_PREFIX_PATH="$prefix" \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
    -DTESSALINE_BUILD_TESTS="$with_tests" \
    -DTESSALINE_BUILD_BENCH=OFF >/dev/null

targets=(--target Tessaline_VST3)
if [ "$with_tests" = ON ]; then
    targets+=(--target tessaline_host_tests)
fi
cmake --build "$build" "${targets[@]}" -j "$jobs"

report_library libjpeg-turbo libjpeg-turbo "$deps/libjpeg-turbo" libjpeg62-turbo
report_library libpng libpng1.6 "$deps/libpng" libpng16-16
echo "Windows bundle: $build/Tessaline_artefacts/Release/VST3/Tessaline.vst3 (module: Contents/x86_64-win/Tessaline.vst3)"
