#!/bin/sh
# Runs a test command in a network of its own, where loopback is the only interface: for tests
# whose program would otherwise reach real networks (a multicast group is joined on every
# interface, which announces the membership there), or whose peer listens on every interface.
# Where no namespace can be made (no privilege for one) the command runs as it is, and such a
# test says why it skips; the file then exits 77 (conftest.py), which ctest reports as skipped,
# not passed.
# With --required the network is what keeps the file apart from the others beside it (the build
# found one could be made): where none can be made now, the file fails rather than share ports.
required=
if [ "${1:-}" = "--required" ]; then
    required=1
    shift
fi
if command -v unshare >/dev/null 2>&1 && command -v ip >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ]; then
        own="-n"
    else
        own="-rn"
    fi
    if unshare $own true 2>/dev/null; then
        exec unshare $own sh -c 'ip link set lo up && exec "$@"' sh "$@"
    fi
fi
if [ -n "$required" ]; then
    echo "own_network.sh: no network namespace could be made for: $*" >&2
    exit 1
fi
exec "$@"
