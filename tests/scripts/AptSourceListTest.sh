#!/usr/bin/env bash
# scripts/apt-source-list.sh on two made-up apt configurations, without network: Debian's archive
# as one-line entries in sources.list beside an unrelated deb822 file, and deb822 files only. The
# written lists must hold exactly the deb-src twins of the enabled binary archives, with their
# options and components, and apt itself must read them as those archives' source indexes.
#
#   tests/scripts/AptSourceListTest.sh SOURCE-FOLDER
set -uo pipefail
source_dir="${1:-$(dirname "$0")/../..}"
tool="$source_dir/scripts/apt-source-list.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/tessaline-apt-list-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

fail()
{
    echo "FAILED ($1): $2"
    failures=$((failures + 1))
}

# The generated lists of one configuration against the expected ones, then apt's reading of them:
# "URI SUITE COMPONENT" of every source index it would fetch.
check()
{
    local name="$1" expected_list="$2" expected_sources="$3" expected_targets="$4"
    local out="$work/$name/out"
    if ! "$tool" "$work/$name/etc" "$out" >"$work/$name/log" 2>&1; then
        fail "$name" "the tool failed: $(cat "$work/$name/log")"
        return
    fi
    [ "$(cat "$out/deb-src.list")" = "$expected_list" ] \
        || fail "$name" "one-line list:"$'\n'"$(cat "$out/deb-src.list")"$'\n'"expected:"$'\n'"$expected_list"
    [ "$(cat "$out/parts/deb-src.sources")" = "$expected_sources" ] \
        || fail "$name" "deb822 list:"$'\n'"$(cat "$out/parts/deb-src.sources")"$'\n'"expected:"$'\n'"$expected_sources"
    if command -v apt-get >/dev/null; then
        mkdir -p "$work/$name/lists"
        local targets
        targets=$(apt-get -o Dir::Etc::SourceList="$out/deb-src.list" -o Dir::Etc::SourceParts="$out/parts" \
                          -o Dir::State::Lists="$work/$name/lists" indextargets --no-release-info \
                          --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)' 2>&1 | sort)
        [ "$targets" = "$(sort <<<"$expected_targets")" ] \
            || fail "$name" "apt reads:"$'\n'"$targets"$'\n'"expected:"$'\n'"$expected_targets"
    fi
}

# Debian's archive in sources.list (one entry disabled, one deb-src only, one indented) and an
# unrelated vendor archive in a deb822 file that also holds a disabled and a deb-src-only stanza.
mkdir -p "$work/mixed/etc/sources.list.d"
cat >"$work/mixed/etc/sources.list" <<'LIST'
# Debian's archive
deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg arch=amd64] http://mirror.example/debian bookworm main contrib
deb-src http://mirror.example/debian bookworm main
#deb http://disabled.example/debian bookworm main
  deb http://security.example/debian-security bookworm-security main
LIST
cat >"$work/mixed/etc/sources.list.d/vendor.sources" <<'SOURCES'
Types: deb
URIs: https://vendor.example/apt
Suites: stable
Components: main
Signed-By: /usr/share/keyrings/vendor.gpg

# switched off
Types: deb
URIs: https://off.example/apt
Suites: stable
Components: main
Enabled: no

Types: deb-src
URIs: https://sources-only.example/apt
Suites: stable
Components: main
SOURCES
# apt reads only *.list and *.sources.
echo "deb http://ignored.example/debian bookworm main" >"$work/mixed/etc/sources.list.d/old.list.disabled"

check mixed \
"deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg arch=amd64] http://mirror.example/debian bookworm main contrib
deb-src http://security.example/debian-security bookworm-security main" \
"Types: deb-src
URIs: https://vendor.example/apt
Suites: stable
Components: main
Signed-By: /usr/share/keyrings/vendor.gpg" \
"deb-src http://mirror.example/debian/ bookworm main
deb-src http://mirror.example/debian/ bookworm contrib
deb-src http://security.example/debian-security/ bookworm-security main
deb-src https://vendor.example/apt/ stable main"

# deb822 only, as Debian 12 installs it: two suites in one stanza, the key written into the stanza
# (continuation lines), a comment inside a stanza, and a stanza of both types.
mkdir -p "$work/deb822/etc/sources.list.d"
cat >"$work/deb822/etc/sources.list.d/debian.sources" <<'SOURCES'
Types: deb
# http://snapshot.example/archive/debian/20250520T000000Z
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main non-free-firmware
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mDMEZ0made0upKEYtextFORtheTEST
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb deb-src
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES

check deb822 "" \
"Types: deb-src
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main non-free-firmware
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mDMEZ0made0upKEYtextFORtheTEST
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb-src
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" \
"deb-src http://mirror.example/debian/ bookworm main
deb-src http://mirror.example/debian/ bookworm non-free-firmware
deb-src http://mirror.example/debian/ bookworm-updates main
deb-src http://mirror.example/debian/ bookworm-updates non-free-firmware
deb-src http://security.example/debian-security/ bookworm-security main"

# Nothing to take: the tool says so and fails.
mkdir -p "$work/empty/etc/sources.list.d"
echo "#deb http://mirror.example/debian bookworm main" >"$work/empty/etc/sources.list"
if "$tool" "$work/empty/etc" "$work/empty/out" >/dev/null 2>&1; then
    fail empty "no archive, yet the tool succeeded"
fi

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "apt source lists ok"
