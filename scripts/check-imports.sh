#!/usr/bin/env bash
# Vantrel.exe must need only DLLs that ship with Windows: the C++ runtime is linked in.
set -euo pipefail
exe=$1
allowed=" ADVAPI32.dll COMCTL32.dll CRYPT32.dll GDI32.dll IPHLPAPI.DLL KERNEL32.dll msvcrt.dll SHELL32.dll USER32.dll WINHTTP.dll WS2_32.dll ole32.dll OLEAUT32.dll VERSION.dll "
status=0
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
[ -n "$dlls" ] || { echo "no imports read from $exe"; exit 1; }
for dll in $dlls; do
    case "$allowed" in
        *" $dll "*) echo "ok: $dll" ;;
        *) echo "not a Windows DLL: $dll"; status=1 ;;
    esac
done
x86_64-w64-mingw32-objdump -f "$exe" | grep -q 'file format pei-x86-64' || { echo "not a 64-bit image"; status=1; }
exit $status
