#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vantrel need; installs
# only what is missing, so a second run is quick.
set -euo pipefail
packages=(cmake ninja-build g++ clang libclang-rt-14-dev googletest libgtest-dev libbenchmark-dev
          mingw-w64 g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth x11-utils imagemagick
          python3 python3-pytest openssl nsis zip iproute2 libhamlib-utils)
if [ "${1:-}" = "--run-only" ]; then
    packages=(cmake ninja-build mingw-w64 g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth)
elif [ "${1:-}" = "--release" ]; then
    packages=(cmake ninja-build googletest mingw-w64 g++-mingw-w64-x86-64-posix nsis zip git)
fi
missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq \
        "${missing[@]}" >/dev/null
fi
