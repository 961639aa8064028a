#!/usr/bin/env bash
# Takes docs/screenshots/explore.png: the editor on the simulated device with the Explore
# window beside it, after one mutation, on a virtual display of its own. Needs a built
# editor (./run.sh builds one; VRE_BUILD names another build folder, VRE_EDITOR another editor),
# Xvfb, xdotool and ImageMagick (scripts/deps.sh installs them).
# usage: scripts/screenshot_explore.sh [OUTPUT.png]
set -euo pipefail
VRE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$(realpath -m "${1:-$VRE_ROOT/docs/screenshots/explore.png}")"
EDITOR="${VRE_EDITOR:-${VRE_BUILD:-$VRE_ROOT/build}/app/velorin-editor}"
WIDTH=1790 HEIGHT=700 EDITOR_WIDTH=1250 EXPLORE_WIDTH=520

# Settings and the simulator's bank in a home of their own, so the picture starts fresh.
HOME_DIR="$(mktemp -d)"
DISPLAY_NUMBER=$((90 + RANDOM % 100))
cleanup() {
  [ -n "${EDITOR_PID:-}" ] && kill "$EDITOR_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$HOME_DIR"
}
trap cleanup EXIT

Xvfb ":$DISPLAY_NUMBER" -screen 0 "${WIDTH}x${HEIGHT}x24" -nolisten tcp &
XVFB_PID=$!
export DISPLAY=":$DISPLAY_NUMBER"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

HOME="$HOME_DIR" "$EDITOR" --simulator --window-size "${EDITOR_WIDTH}x${HEIGHT}" &
EDITOR_PID=$!

# The first window until its title names the loaded patch ("001 ... - Velorin Editor").
wait_window() {
  for _ in $(seq 150); do
    if id=$(xdotool search --name "$1" 2>/dev/null | head -1) && [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  echo "no window named $1" >&2
  return 1
}
main=$(wait_window '^[0-9]{3} .* - Velorin Editor$')
xdotool windowmove "$main" 0 0
sleep 1

xdotool windowfocus --sync "$main" key --clearmodifiers ctrl+e
explore=$(wait_window '^Explore$')
xdotool windowmove "$explore" "$EDITOR_WIDTH" 0 windowsize "$explore" "$EXPLORE_WIDTH" "$HEIGHT"
sleep 0.5
# The Mutate button: under the title, the amount, the note on module types and the keep options.
xdotool mousemove --window "$explore" 70 122 click 1
sleep 1
import -window root "$OUT"
echo "wrote $OUT"
