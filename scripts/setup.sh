#!/usr/bin/env bash
# Installs what building the plug-in needs (scripts/install-deps.sh build: the compiler, CMake and
# JUCE's sources with the libraries it builds against; as root or through sudo), builds the plug-in
# in Release without the tests and benchmarks, and installs Tessaline.vst3 into ~/.vst3 of the user
# who runs it (/root/.vst3 when run as root). The test tools come with scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTESSALINE_WERROR=ON -DTESSALINE_BUILD_TESTS=OFF -DTESSALINE_BUILD_BENCH=OFF
cmake --build build-release --target Tessaline_VST3 -j "$(nproc)"

bundle="build-release/Tessaline_artefacts/Release/VST3/Tessaline.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Tessaline.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Tessaline.vst3"
