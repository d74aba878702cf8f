#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (Xvfb, started through xvfb-run) and exits
# with the command's status:
#
#   scripts/with-virtual-display.sh WIDTHxHEIGHT COMMAND [ARGUMENTS...]
#
# The display has 24-bit colour. Its server listens only on Linux's abstract socket, which libX11
# tries first, and not in /tmp/.X11-unix: Xvfb would create that folder where the system has none
# and leave it behind. Xvfb's lock file, /tmp/.X<number>-lock, goes with the server; xvfb-run
# stops the server without waiting for it, so this waits until the lock file has gone (a few
# seconds at most). xvfb-run's own folder goes into $TMPDIR.
set -uo pipefail

if [ "$#" -lt 2 ] || [[ ! "$1" =~ ^[0-9]+x[0-9]+$ ]]; then
    echo "usage: $0 WIDTHxHEIGHT COMMAND [ARGUMENTS...]" >&2
    exit 2
fi

size="$1"
shift

# The display's lock file, noted from inside, where $DISPLAY names the display xvfb-run chose.
note=$(mktemp "${TMPDIR:-/tmp}/tessaline-display.XXXXXX") || exit 1
xvfb-run -a -s "-nolisten unix -screen 0 ${size}x24" \
    sh -c 'lock="/tmp/.X${DISPLAY#:}-lock"; echo "$lock $(tr -d " " <"$lock")" >"$0"; exec "$@"' "$note" "$@"
status=$?

read -r lock server <"$note"
rm -f "$note"

# Until the server that wrote the lock file has removed it (a later server of the same number
# writes its own process id).
if [ -n "${server:-}" ]; then
    for _ in $(seq 100); do
        if [ ! -e "$lock" ] || [ "$(tr -d ' ' <"$lock" 2>/dev/null)" != "$server" ]; then
            break
        fi
        sleep 0.05
    done
fi

exit "$status"
