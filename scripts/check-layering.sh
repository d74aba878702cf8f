#!/usr/bin/env bash
# Fails when the layers reach upwards. storage/ (reading and writing untrusted text) depends on
# nothing of ours; processor/ may use storage/ but no editor or update code, and no GUI module:
# the audio side must build and run without any user-interface code.
set -eu
root="${1:-$(dirname "$0")/..}"
if grep -rnE '#\s*include\s*[<"](\.\./)*(processor|editor|update)/' "$root/storage"; then
    echo "storage/ includes processor, editor or update code" >&2
    exit 1
fi
if grep -rnE '#\s*include\s*[<"](\.\./)*(editor|update)/' "$root/processor"; then
    echo "processor/ includes editor or update code" >&2
    exit 1
fi
if grep -rnE '#\s*include\s*<juce_gui_(basics|extra)' "$root/processor" "$root/storage"; then
    echo "processor/ or storage/ includes a GUI module" >&2
    exit 1
fi
echo "layering ok"
