#!/usr/bin/env bash
# Installs the build into a temporary prefix, validates the menu entry and the icons, and
# starts the installed couchwave with -startup: it must come up from the prefix alone and
# register launch at login with the installed executable. Runs in the test namespace.
set -euo pipefail
build=$1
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

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

entry=$prefix/share/applications/couchwave.desktop
[ -f "$entry" ] || fail "no menu entry"
desktop-file-validate "$entry" || fail "the menu entry is not valid"
grep -qxF "Exec=\"$prefix/bin/couchwave\"" "$entry" || fail "the menu entry does not start the installed executable"
for size in 256 512 1024; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/couchwave.png
  [ -f "$icon" ] || fail "no ${size} icon"
  file "$icon" | grep -q "PNG image data, $size x $size" || fail "the ${size} icon is not a ${size}x${size} PNG"
done
[ -x "$prefix/bin/couchwave-nowplaying" ] || fail "no now-playing helper"
[ -f "$prefix/share/couchwave/i18n/de.rcc" ] || fail "no translation parts"

# The installed program must not reach back into the build folder.
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run HOME=$work/home
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
setsid dbus-run-session -- "$prefix/bin/couchwave" -startup >"$work/app.log" 2>&1 &
app_pid=$!

# Launch at login is on by default: the entry appears once the start-up checks have run.
autostart=$XDG_CONFIG_HOME/autostart/couchwave.desktop
for _ in $(seq 1 300); do
  [ -f "$autostart" ] && break
  kill -0 "$app_pid" 2>/dev/null || fail "the installed couchwave ended"
  sleep 0.2
done
[ -f "$autostart" ] || fail "the installed couchwave wrote no autostart entry"
grep -qxF "Exec=\"$prefix/bin/couchwave\" -startup" "$autostart" \
  || fail "the autostart entry does not start the installed executable: $(grep '^Exec=' "$autostart")"
echo "installed to $prefix, started, autostart entry: $(grep '^Exec=' "$autostart")"
