#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's own prefix (never the user's ~/.wine).
# With --prepare it only creates that prefix, once.
set -euo pipefail
build_dir="${VANTREL_BUILD_DIR:-$(pwd)}"
export WINEPREFIX="${VANTREL_WINEPREFIX:-$build_dir/wine/unit-prefix}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
fi
if [ "${1:-}" = "--prepare" ]; then
    exit 0
fi
exec wine "$@"
