#!/usr/bin/env bash
# Checks the Windows module as a host and a Windows user see it, without running it:
#   imports      only DLLs that every Windows has (no C++ runtime, threads or zlib DLL beside it);
#   exports      the three VST3 module entry points;
#   version      the version resource: product, description, company and both versions.
#
#   scripts/check-windows-module.sh MODULE imports|exports|version
set -uo pipefail

module="$1"
check="$2"
objdump=x86_64-w64-mingw32-objdump

# Windows system DLLs (compared in lower case).
system_dlls=(advapi32.dll comctl32.dll comdlg32.dll dwmapi.dll dxgi.dll gdi32.dll imm32.dll kernel32.dll
             msvcrt.dll ole32.dll oleaut32.dll rpcrt4.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll
             version.dll wininet.dll winmm.dll ws2_32.dll wsock32.dll)

case "$check" in
imports)
    dlls=$("$objdump" -p "$module" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
    [ -n "$dlls" ] || { echo "no imports read from $module"; exit 1; }
    bad=0
    for dll in $dlls; do
        if [[ " ${system_dlls[*]} " != *" $dll "* ]]; then
            echo "imports a DLL that is not part of Windows: $dll"
            bad=1
        fi
    done
    echo "imports:" $dlls
    exit "$bad"
    ;;
exports)
    exports=$("$objdump" -p "$module" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort)
    expected=$(printf '%s\n' ExitDll GetPluginFactory InitDll)
    echo "exports:" $exports
    [ "$exports" = "$expected" ] || { echo "expected exactly: " $expected; exit 1; }
    ;;
version)
    # The string table of the version resource is UTF-16: each name is followed by its value.
    strings=$(strings -el "$module")
    bad=0
    for pair in "ProductName=Tessaline" "FileDescription=Tessaline" "CompanyName=Larkhollow" \
                "FileVersion=1.0.1.0" "ProductVersion=1.0.1.0"; do
        name="${pair%%=*}"
        value="${pair#*=}"
        found=$(grep -A1 -x "$name" <<<"$strings" | sed -n 2p)
        if [ "$found" != "$value" ]; then
            echo "$name: \"$found\", expected \"$value\""
            bad=1
        fi
    done
    # The fixed file and product version 1.0.1.0: VS_FIXEDFILEINFO's signature and structure
    # version, then file and product version, each as two little-endian 32-bit words
    # (major << 16 | minor, build << 16 | revision).
    if ! od -An -tx1 -v "$module" | tr -d ' \n' | grep -q "bd04effe0000010000000100000001000000010000000100"; then
        echo "no fixed version 1.0.1.0 for file and product"
        bad=1
    fi
    exit "$bad"
    ;;
*)
    echo "usage: $0 MODULE imports|exports|version"
    exit 2
    ;;
esac
