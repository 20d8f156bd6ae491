#!/usr/bin/env bash
# Writes the portable zip: Vantrel.exe, README.txt and the "portable" marker in a folder
# "Vantrel". Byte-identical for the same inputs: every entry has the commit's time in UTC,
# fixed permissions, a fixed order and no extra fields.
# Usage: portable-zip.sh <Vantrel.exe> <readme template> <version> <out.zip>
set -euo pipefail
exe=$1 readme=$2 version=$3 out=$4
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$(dirname "$readme")" log -1 --format=%ct 2>/dev/null || echo 315532800)}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/Vantrel"
cp "$exe" "$stage/Vantrel/Vantrel.exe"
# Notepad on older Windows wants CRLF.
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$readme" >"$stage/Vantrel/README.txt"
printf 'Vantrel keeps its settings in this folder while this file is here.\r\n' >"$stage/Vantrel/portable"
chmod 755 "$stage/Vantrel"
chmod 644 "$stage/Vantrel/"*
TZ=UTC touch -d "@$epoch" "$stage/Vantrel" "$stage/Vantrel/"*
rm -f "$out"
out_abs=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
(cd "$stage" && TZ=UTC zip -q -X -D -9 "$out_abs" Vantrel/Vantrel.exe Vantrel/README.txt Vantrel/portable)
