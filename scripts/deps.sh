#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vantrel need; installs
# only what is missing, so a second run is quick.
set -euo pipefail
packages=(cmake ninja-build g++ clang libclang-rt-14-dev googletest libgtest-dev libbenchmark-dev
          mingw-w64 g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth x11-utils imagemagick
          python3 python3-pytest openssl nsis zip iproute2 libhamlib-utils flrig)
# The real JS8Call, a peer of the end-to-end tests, and the X test extension that logs a contact
# in its window.
packages+=(js8call libxtst6)
# A fake TCI server for the end-to-end tests, and JTDX, a real TCI client that checks it.
packages+=(python3-websockets jtdx)
# widl and the interface definitions it imports, which compile the type library of the fake OmniRig the end-to-end tests register.
packages+=(mingw-w64-tools libwine-dev)
# WSJT-X's own receivers of its protocol (udp_daemon, message_aggregator), which the end-to-end
# tests forward the WSJT-X listener's datagrams to, and the window dump and text recogniser that
# read what message_aggregator shows only in its window.
packages+=(wsjtx x11-apps tesseract-ocr tesseract-ocr-eng)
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
[ ${#missing[@]} -gt 0 ] || exit 0

# What the user is told when the packages cannot be installed from here: which ones, and the
# one command that installs them.
cannot_install() {
    {
        echo "These Debian packages are needed and not installed: ${missing[*]}"
        echo "$1 Install them as root, then run this again:"
        echo "    apt-get update && apt-get install -y ${missing[*]}"
    } >&2
    exit 1
}

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        cannot_install "This user is not root and there is no sudo."
    fi
    # Without a terminal nobody could type a password for sudo.
    if ! sudo -n true 2>/dev/null && ! [ -t 0 ]; then
        cannot_install "This user is not root and sudo asks for a password that cannot be typed here."
    fi
    sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
if ! "${sudo_cmd[@]}" apt-get update -qq ||
    ! DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq \
        "${missing[@]}" >/dev/null; then
    cannot_install "apt-get could not install them${sudo_cmd:+ through sudo}."
fi
