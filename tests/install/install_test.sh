#!/usr/bin/env bash
# Installs the build (stripped) into a temporary prefix, validates the menu entry, the
# software centres' metadata and the icons, and starts the installed couchwave with -startup
# and Qt's -platform option: it must come up from the prefix alone and register launch at
# login with the installed executable. Then, on a desktop with a tray host, the installed
# program's window and tray item must carry the application's icon. Runs in the test namespace.
#   install_test.sh BUILD_DIR PYTHON
set -euo pipefail
build=$1
python=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
app_pid=
cleanup() {
  if [ -n "$app_pid" ]; then
    kill -- "-$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/app.log" ] && tail -n 40 "$work/app.log" >&2; exit 1; }

app_id=com.velkor.couchwave
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" --strip >/dev/null

entry=$prefix/share/applications/$app_id.desktop
[ -f "$entry" ] || fail "no menu entry"
# Valid, and without a hint either (such as a category that shows it in two menus).
validation=$(desktop-file-validate "$entry" 2>&1) || fail "the menu entry is not valid: $validation"
[ -z "$validation" ] || fail "the menu entry draws remarks: $validation"
grep -qxF "StartupNotify=true" "$entry" || fail "the menu entry does not ask for start-up feedback"
grep -qxF "Exec=\"$prefix/bin/couchwave\"" "$entry" || fail "the menu entry does not start the installed executable"
grep -qxF "TryExec=$prefix/bin/couchwave" "$entry" || fail "the menu entry's TryExec is not the installed executable"
grep -qxF "Icon=$app_id" "$entry" || fail "the menu entry does not name the icon by the id"

metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
[ -f "$metainfo" ] || fail "no metainfo"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "the metainfo is not valid"
grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" \
  || fail "the metainfo does not launch the menu entry"

sizes=()
for size in 16 24 32 48 64 128 256 512; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  [ -f "$icon" ] || fail "no ${size} icon"
  file "$icon" | grep -q "PNG image data, $size x $size" || fail "the ${size} icon is not a ${size}x${size} PNG"
  sizes+=("$size")
done
svg=$prefix/share/icons/hicolor/scalable/apps/$app_id.svg
file "$svg" | grep -q "SVG Scalable Vector Graphics" || fail "the scalable icon is not an SVG"
grep -q "<path" "$svg" || fail "the scalable icon draws no paths"
! grep -q "<image" "$svg" || fail "the scalable icon embeds a picture"
[ -z "$(find "$prefix/share/icons" -name 'couchwave.*')" ] || fail "an icon under the executable's name"
echo "icons: ${sizes[*]} and scalable"
file -L "$prefix/bin/couchwave" | grep -q ", stripped" || fail "the installed executable is not stripped"
[ -x "$prefix/bin/couchwave-nowplaying" ] || fail "no now-playing helper"
[ -f "$prefix/share/couchwave/i18n/de.rcc" ] || fail "no translation parts"

# The installed program must not reach back into the build folder.
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run HOME=$work/home
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY
export QT_QUICK_BACKEND=software
setsid dbus-run-session -- "$prefix/bin/couchwave" -platform offscreen -startup >"$work/app.log" 2>&1 &
app_pid=$!

# Launch at login is on by default: the entry appears once the start-up checks have run.
autostart=$XDG_CONFIG_HOME/autostart/$app_id.desktop
for _ in $(seq 1 300); do
  [ -f "$autostart" ] && break
  kill -0 "$app_pid" 2>/dev/null || fail "the installed couchwave ended"
  sleep 0.2
done
[ -f "$autostart" ] || fail "the installed couchwave wrote no autostart entry"
grep -qxF "Exec=\"$prefix/bin/couchwave\" -startup" "$autostart" \
  || fail "the autostart entry does not start the installed executable: $(grep '^Exec=' "$autostart")"
grep -qxF "TryExec=$prefix/bin/couchwave" "$autostart" || fail "the autostart entry's TryExec is not the installed executable"
desktop-file-validate "$autostart" || fail "the autostart entry is not valid"
echo "installed to $prefix, started, autostart entry: $(grep '^Exec=' "$autostart")"
kill -- "-$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=

"$python" -B "$here/installed_desktop_test.py" --prefix "$prefix" || fail "the installed program's icons"
