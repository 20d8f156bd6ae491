#!/usr/bin/env bash
# Builds Vantrel.exe and runs it: natively on Windows, under Wine elsewhere.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
case "$(uname -s)" in
    MINGW*|MSYS*|CYGWIN*)
        cmake -S . -B build/windows -G Ninja
        cmake --build build/windows --target Vantrel
        exec build/windows/Vantrel.exe
        ;;
esac
scripts/deps.sh --run-only
cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build build/windows --target Vantrel
export WINEPREFIX="${VANTREL_WINEPREFIX:-$root/build/run-prefix}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
if [ -z "${DISPLAY:-}" ]; then
    # No desktop here: give the window a virtual display of its own for as long as it runs.
    Xvfb :97 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null' EXIT
    export DISPLAY=:97
    echo "No DISPLAY: running on the virtual display :97"
fi
echo "Settings: $WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Vantrel/settings.ini"
wine build/windows/Vantrel.exe
