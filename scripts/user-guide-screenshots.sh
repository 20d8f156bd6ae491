#!/usr/bin/env bash
# Makes the screenshots of docs/user-guide.md again: builds Vantrel.exe with its built-in
# service URL, starts it under Wine at 96 dpi in a prefix and network of its own, fills in an
# operator's example data and writes one PNG per page, cropped to the window, to docs/images/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/deps.sh
build=build/guide
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target Vantrel vantrel_probe
VANTREL_BUILD_DIR="$root/$build" scripts/wine-run.sh --prepare
export VANTREL_BUILD_DIR="$root/$build" VANTREL_EXE="$root/$build/Vantrel.exe" \
    VANTREL_PROBE="$root/$build/vantrel_probe.exe"
out="$root/docs/images"
shots=(/usr/bin/python3 tests/e2e/user_guide_shots.py "$out")
if [ "$(id -u)" -eq 0 ] && command -v ip >/dev/null; then
    # A network of its own: nothing outside is reached, and the fixed UDP port is free.
    exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh "${shots[@]}"
fi
exec "${shots[@]}"
