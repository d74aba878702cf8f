#!/usr/bin/env bash
# Measures what a new user meets on a fresh Debian 12: makes a fresh root with debootstrap from the
# same Debian archives as this machine's apt, adds a user with sudo rights, copies a clean checkout
# of HEAD into that user's home and runs scripts/setup.sh there as that user. Then installs, as
# scripts/test.sh does first, the packages of the test run on top. Prints, from apt's own summaries,
# the number of new and upgraded packages, the download and the installed size of each step, and
# the time set-up took. Not part of the tests: it downloads about 2 GB and takes 10 to 20 minutes.
#
#   sudo scripts/measure-fresh-root.sh [ROOT-FOLDER]
#
# The root is made in ROOT-FOLDER (default /var/tmp/tessaline-fresh-root, which must not exist yet)
# and removed at the end; TESSALINE_KEEP_ROOT=1 keeps it. The logs are kept beside it, in
# ROOT-FOLDER.logs. Runs with the processor cores the caller allows (taskset limits them).
set -euo pipefail
cd "$(dirname "$0")/.."
checkout="$PWD"

root="${1:-/var/tmp/tessaline-fresh-root}"
logs="$root.logs"
user=tessuser

if [ "$(id -u)" -ne 0 ]; then
    echo "debootstrap and chroot need root: run this through sudo" >&2
    exit 2
fi
if [ -e "$root" ]; then
    echo "$root exists already" >&2
    exit 2
fi
case "$(realpath -m "$root")/" in
    "$checkout"/*) echo "the root must not be inside the checkout" >&2; exit 2 ;;
esac

codename=$(. /etc/os-release && echo "$VERSION_CODENAME")

if ! command -v debootstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap
fi

# The archives this machine's apt reads for this release, as apt itself reports them:
# " 500 http://deb.debian.org/debian bookworm/main amd64 Packages".
archives=$(apt-cache policy | sed -nE "s|^ *[0-9]+ (https?://[^ ]+) ($codename[^/ ]*)/([^ ]+) .*Packages$|\1 \2 \3|p" | sort -u)
mirror=$(awk -v s="$codename" '$2 == s { print $1; exit }' <<<"$archives")
if [ -z "$mirror" ]; then
    echo "this machine's apt reads no archive of $codename" >&2
    exit 1
fi

mounted=()
cleanup()
{
    local m
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${mounted[i]}" 2>/dev/null || true
    done
    if [ "${TESSALINE_KEEP_ROOT:-0}" != 1 ] && [ -d "$root" ]; then
        # Nothing may be mounted inside any more when the folder is removed.
        if ! grep -q " $root/" /proc/mounts; then
            rm -rf --one-file-system "$root"
        else
            echo "still mounted inside $root: not removed" >&2
        fi
    fi
}
trap cleanup EXIT

mkdir -p "$logs"
echo "debootstrap $codename from $mirror into $root"
debootstrap "$codename" "$root" "$mirror" >"$logs/debootstrap.log" 2>&1 \
    || { tail -n 20 "$logs/debootstrap.log"; exit 1; }

# The same archives (the security suite included) as this machine.
: >"$root/etc/apt/sources.list"
while read -r uri suite component; do
    echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite $component"
done <<<"$archives" >"$root/etc/apt/sources.list.d/debian.list"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The root shares this machine's host name; sudo looks it up.
echo "127.0.1.1 $(hostname)" >>"$root/etc/hosts"

for m in proc sys dev dev/pts; do
    case "$m" in
        proc) mount -t proc proc "$root/proc" ;;
        sys) mount -t sysfs sys "$root/sys" ;;
        dev) mount --bind /dev "$root/dev" ;;
        dev/pts) mount --bind /dev/pts "$root/dev/pts" ;;
    esac
    mounted+=("$root/$m")
done

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends sudo >/dev/null
in_root useradd --create-home --shell /bin/bash --groups sudo "$user"
# sudo without a password prompt, as nobody types here; the rights are those of the sudo group.
echo "$user ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$user"
chmod 0440 "$root/etc/sudoers.d/$user"

# A clean checkout: the committed files of HEAD only.
mkdir -p "$root/home/$user/tessaline"
git -C "$checkout" archive --format=tar HEAD | tar -x -C "$root/home/$user/tessaline"
in_root chown -R "$user:$user" "/home/$user/tessaline"

as_user() { in_root su - "$user" -c "$1"; }

# apt's summary: "N upgraded, M newly installed, ...", "Need to get X MB of archives.",
# "After this operation, Y MB of additional disk space will be used."
summary()
{
    grep -E '^[0-9]+ upgraded, [0-9]+ newly installed|^Need to get |^After this operation' "$1" || echo "(apt installed nothing)"
}

echo "scripts/setup.sh as $user (nproc in the root: $(in_root nproc))"
started=$(date +%s)
if ! as_user "cd tessaline && scripts/setup.sh" >"$logs/setup.log" 2>&1; then
    tail -n 30 "$logs/setup.log"
    echo "scripts/setup.sh failed"
    exit 1
fi
setup_seconds=$(( $(date +%s) - started ))
compilers=$(in_root dpkg-query -W -f='${Package}\n' | grep -E '^(g\+\+|gcc|clang|llvm|cpp)' | tr '\n' ' ')

echo "scripts/test.sh's packages on top"
as_user "cd tessaline && scripts/install-deps.sh build tests clang windows windows-tests" >"$logs/test-deps.log" 2>&1 \
    || { tail -n 30 "$logs/test-deps.log"; echo "installing the test packages failed"; exit 1; }

echo
echo "== scripts/setup.sh: $((setup_seconds / 60)) min $((setup_seconds % 60)) s"
summary "$logs/setup.log"
tail -n 1 "$logs/setup.log"
echo "compilers and toolchains installed after set-up: $compilers"
echo "== the test run's packages on top (scripts/install-deps.sh build tests clang windows windows-tests)"
summary "$logs/test-deps.log"
echo "(logs: $logs)"
