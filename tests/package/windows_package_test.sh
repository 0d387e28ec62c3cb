#!/usr/bin/env bash
# The Windows delivery of a built cross tree, made into a temporary folder and used as a
# dealer would, under Wine: the portable zip's files and task definitions, then the
# installer run silently, the installed program's version, a reinstall that keeps
# Kalvex.ini, and the silent uninstaller that removes everything else.
#   windows_package_test.sh SOURCE_DIR BINARY_DIR VERSION STRIP -- EMULATOR...
# The installs go to a Wine prefix of their own, made at the first run and reused
# (KALVEX_PACKAGE_WINEPREFIX, default <cache>/kalvex/wine-package), one test at a time.
set -euo pipefail
[ $# -ge 6 ] && [ "$5" = "--" ] || {
  echo "Usage : windows_package_test.sh SOURCE_DIR BINARY_DIR VERSION STRIP -- EMULATOR..." >&2
  exit 2
}
SRC=$1 BIN=$2 VERSION=$3 STRIP=$4
shift 5

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fail() { echo "ÉCHEC : $*" >&2; exit 1; }

# The delivery, with the quick compression: the installer behaves the same.
KALVEX_NSIS_COMPRESSOR=zlib bash "$SRC/packaging/windows/make_delivery.sh" "$SRC" "$BIN" \
  "$VERSION" "$STRIP" "$T/out" -- "$@" >"$T/paths"
ZIP=$T/out/kalvex-$VERSION-win64.zip
SETUP=$T/out/kalvex-$VERSION-setup.exe
[ "$(cat "$T/paths")" = "$ZIP"$'\n'"$SETUP" ] || fail "chemins affichés : $(cat "$T/paths")"

# The Wine prefix of the installs, reset to a machine without Kalvex.
export WINEPREFIX=${KALVEX_PACKAGE_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/kalvex/wine-package}
export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d  # no Linux menu entries
WINE=/usr/lib/wine/wine64
mkdir -p "$WINEPREFIX"
exec 9>"$WINEPREFIX.lock"
flock 9
[ -f "$WINEPREFIX/system.reg" ] || "$WINE" wineboot -i >/dev/null 2>&1
C=$WINEPREFIX/drive_c
DIR=$C/Program\ Files/Kalvex
MENU=$C/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Kalvex
KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kalvex'
rm -rf "$DIR" "$MENU" "$C/windows/system32/tasks/Kalvex "*
"$WINE" reg delete "$KEY" /f >/dev/null 2>&1 || true
wine_run() { "$WINE" "$@" </dev/null | tr -d '\r'; }

# Install, silently.
"$WINE" "$SETUP" /S || fail "installation silencieuse"
for f in kalvex.exe Kalvex.ini.example README.md uninstall.exe; do
  [ -s "$DIR/$f" ] || fail "non installé : Program Files\\Kalvex\\$f"
done
[ ! -e "$DIR/Kalvex.ini" ] || fail "Kalvex.ini installé"
for f in Kalvex.lnk Lisez-moi.lnk "Désinstaller Kalvex.lnk"; do
  [ -s "$MENU/$f" ] || fail "menu Démarrer sans $f"
done
wine_run reg query "$KEY" >"$T/key"
grep -Eq "DisplayVersion +REG_SZ +$VERSION$" "$T/key" || fail "Ajout/Suppression : $(cat "$T/key")"
grep -Fq 'QuietUninstallString    REG_SZ    "C:\Program Files\Kalvex\uninstall.exe" /S' "$T/key" ||
  fail "désinstallation silencieuse non inscrite : $(cat "$T/key")"
[ "$(wine_run "C:\\Program Files\\Kalvex\\kalvex.exe" --version)" = "kalvex $VERSION" ] ||
  fail "kalvex.exe --version"
# The version block (VERSIONINFO) that the window's "Version" lists.
strings -el "$DIR/kalvex.exe" >"$T/strings"
grep -A1 -x FileVersion "$T/strings" | grep -x "$VERSION" >/dev/null ||
  fail "kalvex.exe sans bloc de version $VERSION"
# The task files are named after the portals the installed program lists.
PORTALS=$(wine_run "C:\\Program Files\\Kalvex\\kalvex.exe" --list-portals | tr '[:upper:]' '[:lower:]')
[ "$(wc -w <<<"$PORTALS")" -ge 6 ] || fail "portails listés : $PORTALS"

# The zip: the same files under Kalvex\, text files with CR LF line ends.
EXPECTED=$(for p in $PORTALS; do echo "Kalvex/tasks/kalvex-$p.xml"; done
  printf '%s\n' Kalvex/ Kalvex/Kalvex.ini.example Kalvex/README.md Kalvex/kalvex.exe Kalvex/tasks/)
[ "$(unzip -Z1 "$ZIP" | sort)" = "$(sort <<<"$EXPECTED")" ] ||
  fail "contenu du zip : $(unzip -Z1 "$ZIP")"
unzip -q "$ZIP" -d "$T/zip"
for f in Kalvex.ini.example README.md; do
  ! grep -qv $'\r$' "$T/zip/Kalvex/$f" || fail "$f : lignes sans CR LF"
done
cmp <(tr -d '\r' <"$T/zip/Kalvex/Kalvex.ini.example") "$BIN/Kalvex.ini.example" ||
  fail "Kalvex.ini.example du zip"
cmp "$T/zip/Kalvex/kalvex.exe" "$DIR/kalvex.exe" || fail "kalvex.exe du zip et de l'installation"
cmp "$T/zip/Kalvex/tasks/kalvex-paruvendu.xml" "$DIR/tasks/kalvex-paruvendu.xml" ||
  fail "tâche du zip et de l'installation"

# Each task: UTF-16 with its mark, well-formed, running the program for its portal, and
# taken by the Task Scheduler of Wine (schtasks /create /xml checks the task's schema).
field() { xmllint --xpath "string(//*[local-name()='$2'])" "$1"; }
for p in $PORTALS; do
  xml=$T/zip/Kalvex/tasks/kalvex-$p.xml
  [ "$(head -c 2 "$xml" | od -An -tx1 | tr -d ' ')" = fffe ] || fail "$p : pas d'UTF-16LE"
  xmllint --noout "$xml" || fail "$p : XML mal formé"
  [ "$(field "$xml" Command)" = '"%ProgramFiles%\Kalvex\kalvex.exe"' ] || fail "$p : Command"
  [ "$(field "$xml" Arguments)" = "--console --report \"%WINDIR%\\TEMP\\Kalvex\\rapport-$p.json\" $p" ] ||
    fail "$p : Arguments $(field "$xml" Arguments)"
  wine_run schtasks /create /f /tn "Kalvex $p" /xml "C:\\Program Files\\Kalvex\\tasks\\kalvex-$p.xml" \
    >/dev/null 2>&1 && [ -s "$C/windows/system32/tasks/Kalvex $p" ] ||
    fail "schtasks /create refuse kalvex-$p.xml"
done

# A reinstall keeps the dealer's Kalvex.ini.
printf '[Options]\r\nPathImages=C:\\Photos\r\n' >"$DIR/Kalvex.ini"
cp "$DIR/Kalvex.ini" "$T/Kalvex.ini"
rm "$DIR/README.md"
"$WINE" "$SETUP" /S || fail "réinstallation silencieuse"
[ -s "$DIR/README.md" ] || fail "la réinstallation n'a pas remis README.md"
cmp "$DIR/Kalvex.ini" "$T/Kalvex.ini" || fail "Kalvex.ini changé par la réinstallation"

# The uninstaller runs from a copy of itself and returns at once: wait for Wine to end.
"$WINE" "C:\\Program Files\\Kalvex\\uninstall.exe" /S || fail "désinstallation silencieuse"
"${WINE%/*}/wineserver" -w
[ -f "$DIR/Kalvex.ini" ] || fail "Kalvex.ini supprimé par la désinstallation"
cmp "$DIR/Kalvex.ini" "$T/Kalvex.ini" || fail "Kalvex.ini changé par la désinstallation"
[ "$(ls -A "$DIR")" = Kalvex.ini ] || fail "reste après désinstallation : $(ls -A "$DIR")"
[ ! -e "$MENU" ] || fail "menu Démarrer laissé : $(ls "$MENU")"
! "$WINE" reg query "$KEY" >/dev/null 2>&1 || fail "entrée Ajout/Suppression laissée"
echo "livraison Windows $VERSION : zip, tâches ($(wc -w <<<"$PORTALS")), installation," \
  "réinstallation et désinstallation silencieuses vérifiées"
