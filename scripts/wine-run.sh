#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's own prefix (never the user's ~/.wine).
# With --prepare it only creates that prefix, once, and beside it a frozen copy that the
# end-to-end tests start from.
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
    # The copy is taken once the prefix's server has ended, and no program ever runs in it:
    # copying the live prefix could meet the server rewriting its registry files, and would
    # hand the end-to-end tests whatever the unit tests left there.
    template="$(dirname "$WINEPREFIX")/template-prefix"
    if [ ! -f "$template/system.reg" ]; then
        wineserver -w || true
        rm -rf "$template.partial"
        cp -a "$WINEPREFIX" "$template.partial"
        mv "$template.partial" "$template"
    fi
    exit 0
fi
exec wine "$@"
