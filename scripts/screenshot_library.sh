#!/usr/bin/env bash
# Retakes docs/screenshots/library-panel.png: the Library panel in the bank list's place, with a
# filled library and a favourite rated four stars selected, its note in the strip at the foot.
# The library is filled the way a user would: velorin-tool exports the bank of a simulated
# device and imports it, tags a few patches; the editor, started with the panel shown, gets the
# favourite, the stars and the note by clicks and keys. Needs a build with the editor, the device
# simulator and velorin-tool (./run.sh; VRE_BUILD names another build folder), Xvfb, xdotool and
# ImageMagick (scripts/deps.sh installs them).
# usage: scripts/screenshot_library.sh [OUTPUT.png]
set -euo pipefail
VRE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$(realpath -m "${1:-$VRE_ROOT/docs/screenshots/library-panel.png}")"
BUILD="${VRE_BUILD:-$VRE_ROOT/build}"
EDITOR="$BUILD/app/velorin-editor" DEVICESIM="$BUILD/sim/velorin-devicesim" TOOL="$BUILD/tools/velorin-tool"
WIDTH=1250 HEIGHT=714 ROW=8 # Echo Bell: the bank's patches and the one the editor met (Dust Sweep) by name

HOME_DIR="$(mktemp -d)"
export XDG_DATA_HOME="$HOME_DIR/.local/share"
DISPLAY_NUMBER=$((90 + RANDOM % 100))
cleanup() {
  [ -n "${EDITOR_PID:-}" ] && kill "$EDITOR_PID" 2>/dev/null || true
  [ -n "${DEVICE_PID:-}" ] && kill "$DEVICE_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$HOME_DIR"
}
trap cleanup EXIT

# A bank of named patches from a simulated device, into the library.
mkfifo "$HOME_DIR/device-in" "$HOME_DIR/device-out"
"$DEVICESIM" --in "$HOME_DIR/device-in" --out "$HOME_DIR/device-out" --random-patches 24 --seed 5 >/dev/null &
DEVICE_PID=$!
"$TOOL" device bank-export "$HOME_DIR/named.velorin-bank" --in "$HOME_DIR/device-out" --out "$HOME_DIR/device-in" --quiet
kill "$DEVICE_PID" 2>/dev/null || true
DEVICE_PID=""
"$TOOL" library import "$HOME_DIR/named.velorin-bank" >/dev/null
id_of() {
  "$TOOL" library search "$1" --json |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["patches"][0]["id"])'
}
while IFS='|' read -r name tags; do
  # shellcheck disable=SC2086 # the tags are words
  "$TOOL" library tag "$(id_of "$name")" $tags >/dev/null
done <<LIST
Amber Drone|pad warm
Echo Bell|bell bright
Glass Pulse|bright
Rust Drone|pad dark
Silk Wash|pad warm
Neon Reed|lead
Storm Brass|brass
LIST

# The editor with the panel shown, its window filling a screen of its size.
mkdir -p "$HOME_DIR/.Velorin Editor"
cat >"$HOME_DIR/.Velorin Editor/Velorin Editor.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="Appearance" val="1"/>
  <VALUE name="ShowLibrary" val="1"/>
</PROPERTIES>
XML
Xvfb ":$DISPLAY_NUMBER" -screen 0 "${WIDTH}x${HEIGHT}x24" -nolisten tcp &
XVFB_PID=$!
export DISPLAY=":$DISPLAY_NUMBER"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
HOME="$HOME_DIR" "$EDITOR" --simulator --window-size "${WIDTH}x${HEIGHT}" &
EDITOR_PID=$!
for _ in $(seq 150); do
  main=$(xdotool search --name '^[0-9]{3} .* - Velorin Editor$' 2>/dev/null | head -1) && [ -n "$main" ] && break
  sleep 0.1
done
[ -n "${main:-}" ] || { echo "no editor window" >&2; exit 1; }
xdotool windowmove "$main" 0 0
sleep 1

# Window coordinates of the panel (views/library/library_panel.cpp's layout at this size):
# the rows under the search field, 34 pixels each, sorted by name; the strip at the foot.
click() { xdotool mousemove --window "$main" "$1" "$2" click 1; sleep 0.4; }
click 60 $((124 + 34 * ROW))
click 15 626        # Favourite
click 168 626       # the fourth star
click 95 674        # the note
xdotool type --delay 20 "Bright, for the intro"
xdotool key Return
sleep 0.3
click 95 $((124 + 34 * ROW))   # the row again, so the pointer rests on the list
sleep 0.5
import -window root "$OUT"
echo "wrote $OUT"
