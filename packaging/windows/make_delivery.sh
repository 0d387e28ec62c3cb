#!/usr/bin/env bash
# The Windows delivery of a cross build: the portable zip and the NSIS installer.
#   make_delivery.sh SOURCE_DIR BINARY_DIR VERSION STRIP OUT_DIR -- EMULATOR...
# BINARY_DIR is a built Windows tree (src/app/kalvex.exe, Kalvex.ini.example); STRIP is
# the cross strip program; EMULATOR runs a Windows program (Wine). Makes in OUT_DIR
#   kalvex-VERSION-win64.zip   Kalvex\ with kalvex.exe, Kalvex.ini.example, README.md
#                              and tasks\kalvex-<portal>.xml
#   kalvex-VERSION-setup.exe   the installer of the same files (packaging/windows/kalvex.nsi)
# and prints their two paths. The program is linked static, ICU's data included, so it
# needs nothing beside it but its settings. Text files get CR LF line ends; the task
# files, one per portal the program lists (--list-portals), are made from
# kalvex-task.xml.in in UTF-16 with its byte-order mark, as schtasks /xml reads them.
# KALVEX_NSIS_COMPRESSOR picks the installer's compression (default solid lzma; the
# delivery test takes zlib, ten times faster).
set -euo pipefail
[ $# -ge 7 ] && [ "$6" = "--" ] || {
  echo "Usage : make_delivery.sh SOURCE_DIR BINARY_DIR VERSION STRIP OUT_DIR -- EMULATOR..." >&2
  exit 2
}
SRC=$1 BIN=$2 VERSION=$3 STRIP=$4 OUT=$5
shift 6
EMULATOR=("$@")

EXE=$BIN/src/app/kalvex.exe
for f in "$EXE" "$BIN/Kalvex.ini.example"; do
  [ -s "$f" ] || { echo "Absent de la construction : $f" >&2; exit 1; }
done

mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
STAGE=$OUT/stage/Kalvex
rm -rf "$OUT/stage"
mkdir -p "$STAGE/tasks"

crlf() { sed 's/\r*$/\r/' "$@"; }

"$STRIP" -o "$STAGE/kalvex.exe" "$EXE"
crlf "$BIN/Kalvex.ini.example" >"$STAGE/Kalvex.ini.example"
crlf "$SRC/README.md" >"$STAGE/README.md"

# The portals as the program names them, lower case as on the systemd timers.
PORTALS=$(WINEDEBUG=-all "${EMULATOR[@]}" "$EXE" --list-portals </dev/null | tr -d '\r' |
  tr '[:upper:]' '[:lower:]')
[ -n "$PORTALS" ] || { echo "kalvex.exe --list-portals n'a listé aucun portail" >&2; exit 1; }
for portal in $PORTALS; do
  {
    printf '\xff\xfe'
    sed "s/@PORTAL@/$portal/g" "$SRC/packaging/windows/kalvex-task.xml.in" | crlf |
      iconv -f UTF-8 -t UTF-16LE
  } >"$STAGE/tasks/kalvex-$portal.xml"
done

ZIP=$OUT/kalvex-$VERSION-win64.zip
SETUP=$OUT/kalvex-$VERSION-setup.exe
rm -f "$OUT"/kalvex-*-win64.zip "$OUT"/kalvex-*-setup.exe  # no older version left beside
(cd "$OUT/stage" && cmake -E tar cf "$ZIP" --format=zip Kalvex)
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$VERSION" -DSTAGE="$STAGE" -DOUTFILE="$SETUP" \
  ${KALVEX_NSIS_COMPRESSOR:+-DCOMPRESSOR="$KALVEX_NSIS_COMPRESSOR"} \
  "$SRC/packaging/windows/kalvex.nsi" >"$OUT/makensis.log" 2>&1 ||
  { cat "$OUT/makensis.log" >&2; exit 1; }
echo "$ZIP"
echo "$SETUP"
