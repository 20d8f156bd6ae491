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
logs="$root/build/test-logs"
mkdir -p "$logs"
passed=0
failed=0
skipped=0
status=0

run_suite() {
    local name=$1 dir=$2
    shift 2
    echo "== $name"
    if ! cmake -S . -B "$dir" -G Ninja "$@" >"$logs/$name-configure.log" 2>&1; then
        cat "$logs/$name-configure.log"
        echo "$name: configure failed"
        failed=$((failed + 1)); status=1; return
    fi
    if ! cmake --build "$dir" -j "$jobs" >"$logs/$name-build.log" 2>&1; then
        tail -n 60 "$logs/$name-build.log"
        echo "$name: build failed"
        failed=$((failed + 1)); status=1; return
    fi
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure 2>&1 | tee "$logs/$name-ctest.log"
    [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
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

run_suite native build/test-native -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_BENCH=ON
run_suite sanitize build/test-sanitize -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug \
    -DVANTREL_SANITIZE=ON -DVANTREL_FUZZ=ON
run_suite tsan build/test-tsan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TSAN=ON
run_suite windows build/test-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DVANTREL_SERVICE_URL=http://127.0.0.1:18080

echo "$passed passed, $failed failed, $skipped skipped"
exit $status
