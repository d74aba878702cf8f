#!/usr/bin/env bash
# Installs the dependencies, builds the plug-in in Release and installs Tessaline.vst3 into
# ~/.vst3 of the user who runs it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
cmake --build build-release --target Tessaline_VST3 -j "$(nproc)"

bundle="build-release/Tessaline_artefacts/Release/VST3/Tessaline.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Tessaline.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Tessaline.vst3"
