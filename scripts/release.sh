#!/usr/bin/env bash
# Builds the release of the checked-out commit into dist/: Vantrel-<version>-setup.exe,
# Vantrel-<version>-portable.zip and SHA256SUMS. The version is the project's own
# (CMakeLists.txt, project VERSION); the exe carries the built-in service URL. Two runs on the
# same commit give byte-identical files: the build starts from an empty folder, every time
# stamp is the commit's (SOURCE_DATE_EPOCH) or none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/deps.sh --release
if ! git diff --quiet HEAD -- 2>/dev/null; then
    echo "note: the work tree has changes that are not committed; the release is of them too"
fi
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
build=build/release
rm -rf "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target Vantrel packages
rm -rf dist
mkdir dist
cp "$build"/dist/Vantrel-*-setup.exe "$build"/dist/Vantrel-*-portable.zip dist/
(cd dist && sha256sum Vantrel-*-setup.exe Vantrel-*-portable.zip >SHA256SUMS)
echo "dist/:"
cat dist/SHA256SUMS
