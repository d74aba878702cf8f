#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, or the packages named as arguments.
# Works as root or through sudo, and does nothing when everything is already installed.
set -euo pipefail

packages=(
    g++ make cmake pkg-config
    juce-modules-source
    libgtest-dev libbenchmark-dev
    libebur128-dev
    xvfb xauth x11-utils fontconfig-config fonts-dejavu-core
    clang-22 libclang-rt-22-dev llvm-22     # the RealtimeSanitizer stage, its runtime and symbolizer
)

if [ "$#" -gt 0 ]; then
    packages=("$@")
fi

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

"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
