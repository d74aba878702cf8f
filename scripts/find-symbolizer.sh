#!/usr/bin/env bash
# Prints the path of LLVM's symbolizer for clang-22's sanitizers, or nothing when there is none.
# The sanitizers name functions and lines in their reports only with it, and do not find it by
# themselves under Debian's versioned name.
for candidate in /usr/lib/llvm-22/bin/llvm-symbolizer "$(command -v llvm-symbolizer || true)"; do
    if [ -x "$candidate" ]; then
        echo "$candidate"
        exit 0
    fi
done
