#!/usr/bin/env bash
# Fails when code under processor/ includes anything from editor/ or update/: the audio side
# must build and run without any user-interface code.
set -eu
root="${1:-$(dirname "$0")/..}"
if grep -rnE '#\s*include\s*[<"](\.\./)*(editor|update)/' "$root/processor"; then
    echo "processor/ includes editor or update code" >&2
    exit 1
fi
if grep -rnE '#\s*include\s*<juce_gui_(basics|extra)' "$root/processor"; then
    echo "processor/ includes a GUI module" >&2
    exit 1
fi
echo "layering ok"
