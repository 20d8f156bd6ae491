#!/usr/bin/env bash
# Builds and runs every test: the platform-free core natively (g++), again under
# AddressSanitizer/UBSan with the fuzz targets (clang), once more under ThreadSanitizer, and the
# Windows program and its end-to-end tests under Wine. Ends with one line:
# "N passed, N failed, N skipped" (a test that could not run here is skipped, never passed).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/deps.sh || exit 1
jobs=$(nproc)
# The end-to-end files spend most of their time waiting on a program under Wine or on a peer, so
# more of them run at once than there are cores; each has its own display, prefix and network.
e2e_jobs=$((jobs * 2))
logs="$root/build/test-logs"
mkdir -p "$logs"
passed=0
failed=0
skipped=0
status=0

# Configures and builds one suite; says why and counts a failure when it cannot.
build_suite() {
    local name=$1 dir=$2
    shift 2
    echo "== $name"
    if ! cmake -S . -B "$dir" -G Ninja "$@" >"$logs/$name-configure.log" 2>&1; then
        cat "$logs/$name-configure.log"
        echo "$name: configure failed"
        failed=$((failed + 1)); status=1; return 1
    fi
    if ! cmake --build "$dir" -j "$jobs" >"$logs/$name-build.log" 2>&1; then
        tail -n 60 "$logs/$name-build.log"
        echo "$name: build failed"
        failed=$((failed + 1)); status=1; return 1
    fi
}

# Adds one suite's ctest summary to the counts.
count_suite() {
    local name=$1 code=$2
    [ "$code" -eq 0 ] || status=1
    local line total bad
    line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$logs/$name-ctest.log" | tail -n 1)
    if [ -z "$line" ]; then
        failed=$((failed + 1)); status=1; return
    fi
    bad=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    # ctest counts a skipped test among those that did not fail, and lists it as "(Skipped)".
    local skip
    skip=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$logs/$name-ctest.log")
    passed=$((passed + total - bad - skip))
    failed=$((failed + bad))
    skipped=$((skipped + skip))
}

run_suite() {
    local name=$1 dir=$2
    shift 2
    build_suite "$name" "$dir" "$@" || return
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure 2>&1 | tee "$logs/$name-ctest.log"
    count_suite "$name" "${PIPESTATUS[0]}"
}

# The Windows suite first, its tests in the background: while they wait on Wine and the peers,
# the core suites build and run beside them. Its output follows theirs, whole. It runs in a
# session of its own, which this script ends with it however it ends: a background job would
# otherwise outlive an interrupt, holding the build's prefixes.
# The flood and the spray measure the receiver keeping up: they run last, alone, once the core
# suites have left the machine.
alone='^e2e_test_udp_(flood|spray)$'
windows_pid=
end_windows() {
    [ -z "$windows_pid" ] || kill -- "-$windows_pid" 2>/dev/null
}
trap end_windows EXIT
trap 'exit 130' INT TERM
if build_suite windows build/test-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DVANTREL_SERVICE_URL=http://127.0.0.1:18080; then
    setsid ctest --test-dir build/test-windows -j "$e2e_jobs" -E "$alone" --output-on-failure \
        >"$logs/windows-ctest.log" 2>&1 &
    windows_pid=$!
fi
run_suite native build/test-native -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_BENCH=ON
run_suite sanitize build/test-sanitize -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug \
    -DVANTREL_SANITIZE=ON -DVANTREL_FUZZ=ON
run_suite tsan build/test-tsan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TSAN=ON
if [ -n "$windows_pid" ]; then
    wait "$windows_pid"
    code=$?
    windows_pid=
    echo "== windows"
    cat "$logs/windows-ctest.log"
    count_suite windows "$code"
    # The prefix they start from was made above: its set-up is not run, nor counted, again.
    ctest --test-dir build/test-windows -R "$alone" -FS wine --output-on-failure 2>&1 |
        tee "$logs/windows-alone-ctest.log"
    count_suite windows-alone "${PIPESTATUS[0]}"
fi

echo "$passed passed, $failed failed, $skipped skipped"
exit $status
