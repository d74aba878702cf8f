#!/usr/bin/env bash
# Writes a private list of Debian source-package archives (deb-src) made from every archive that
# apt reads binary packages from, so that `apt-get source` can be used without touching the
# system's apt configuration:
#
#   scripts/apt-source-list.sh APT-ETC-FOLDER OUT-FOLDER
#
# APT-ETC-FOLDER is apt's configuration folder (/etc/apt). Read are sources.list and
# sources.list.d/*.list (one-line entries) and sources.list.d/*.sources (deb822 stanzas), as apt
# reads them. Written are OUT-FOLDER/deb-src.list, the one-line entries, and
# OUT-FOLDER/parts/deb-src.sources, the deb822 stanzas, each in its own form, so that options
# (signed-by, architectures, keys written into the stanza) and components stay as they were. Only
# entries that serve binary packages ("deb") are taken, as deb-src; commented lines, deb-src-only
# entries and stanzas with "Enabled: no" are left out. Give apt the result as
#
#   -o Dir::Etc::SourceList=OUT-FOLDER/deb-src.list -o Dir::Etc::SourceParts=OUT-FOLDER/parts
#
# Exits with 1 when no archive was found.
set -euo pipefail

if [ "$#" -ne 2 ]; then
    echo "usage: $0 APT-ETC-FOLDER OUT-FOLDER" >&2
    exit 2
fi
etc="$1"
out="$2"
mkdir -p "$out/parts"
: >"$out/deb-src.list"
: >"$out/parts/deb-src.sources"

shopt -s nullglob

# One-line entries: "deb [options] URI SUITE [COMPONENT...]" becomes "deb-src [options] URI ...".
for list in "$etc/sources.list" "$etc"/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    sed -nE 's/^[[:space:]]*deb([[:space:]]+)/deb-src\1/p' "$list" >>"$out/deb-src.list"
done

# deb822 stanzas, separated by blank lines; "#" lines are comments, lines that begin with a space
# or tab continue the field before them (as an armoured key in Signed-By does).
for sources in "$etc"/sources.list.d/*.sources; do
    [ -f "$sources" ] || continue
    awk '
        function flush()
        {
            if (n > 0 && hasDeb && enabled)
            {
                for (i = 1; i <= n; ++i)
                    print lines[i] >> out
                print "" >> out
            }
            n = 0; hasDeb = 0; enabled = 1
        }
        BEGIN { n = 0; hasDeb = 0; enabled = 1 }
        /^[[:space:]]*$/ { flush(); next }
        /^#/ { next }
        {
            line = $0
            if (match (line, /^[Tt][Yy][Pp][Ee][Ss][[:space:]]*:/))
            {
                split (substr (line, RLENGTH + 1), types, /[[:space:]]+/)
                for (t in types)
                    if (types[t] == "deb")
                        hasDeb = 1
                line = "Types: deb-src"
            }
            else if (match (line, /^[Ee][Nn][Aa][Bb][Ll][Ee][Dd][[:space:]]*:/))
            {
                value = tolower (substr (line, RLENGTH + 1))
                gsub (/[[:space:]]/, "", value)
                if (value == "no" || value == "false" || value == "without" || value == "off")
                    enabled = 0
            }
            lines[++n] = line
        }
        END { flush() }
    ' out="$out/parts/deb-src.sources" "$sources"
done

if [ ! -s "$out/deb-src.list" ] && [ ! -s "$out/parts/deb-src.sources" ]; then
    echo "apt reads no archive of binary packages in $etc" >&2
    exit 1
fi
