#!/usr/bin/env bash
# The Windows programs, in the build and in the zip, import nothing but Windows' own DLLs:
# everything else (libstdc++, winpthread, SDL2, libpng, zlib) is linked in, so the zip plays
# on a Windows with nothing installed. Needs KR_WINDOWS_BUILD and KR_WINDOWS_ZIP.
set -euo pipefail
: "${KR_WINDOWS_BUILD:?the Windows build}" "${KR_WINDOWS_ZIP:?the Windows zip}"
objdump=x86_64-w64-mingw32-objdump
# Windows' own: the system's and the C runtime's.
system='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|imm32|version|winmm|setupapi|'
system+='msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+|comctl32|comdlg32|ws2_32|dinput8|xinput1_[0-9]|'
system+='dxgi|d3d9|d3d11|d3d12|hid|cfgmgr32|dwmapi|uxtheme|bcrypt|ntdll|shlwapi|winspool\.drv)'
system+='(\.dll)?$'
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
(cd "$dir" && cmake -E tar xf "$KR_WINDOWS_ZIP")
status=0
programs=("$KR_WINDOWS_BUILD"/kalmaritari*.exe "$dir"/*/kalmaritari*.exe)
[ ${#programs[@]} -ge 2 ] || { echo "no programs in $KR_WINDOWS_BUILD or the zip"; exit 1; }
for exe in "${programs[@]}"; do
    dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
    [ -n "$dlls" ] || { echo "$exe: no imports read"; status=1; }
    while read -r dll; do
        [ -z "$dll" ] && continue
        tr 'A-Z' 'a-z' <<<"$dll" | grep -Eq "$system" || {
            echo "$exe imports $dll, which is not Windows' own"
            status=1
        }
    done <<<"$dlls"
    # A double-click on the window's program opens no console.
    subsystem=$("$objdump" -p "$exe" | awk '/^Subsystem/ {print $2}')
    case $(basename "$exe") in
        kalmaritari.exe) want=00000002 ;;          # the GUI
        kalmaritari-console.exe) want=00000003 ;;  # the console
        *) want=$subsystem ;;
    esac
    [ "$subsystem" = "$want" ] || { echo "$exe: subsystem $subsystem, not $want"; status=1; }
done
exit $status
