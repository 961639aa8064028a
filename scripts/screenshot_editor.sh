#!/usr/bin/env bash
# Retakes the README's pictures of the whole editor on the simulated device:
# docs/screenshots/editor-{light,dark}.png at the default 1250 x 714 and
# editor-{light,dark}-minimum.png at the minimum 1175 x 512. Each starts from a home of its own
# whose settings hold only the appearance, so nothing of the developer's own settings shows.
# Needs a built editor (./run.sh builds one; VRE_BUILD names another build folder, VRE_EDITOR
# another editor), xvfb-run and xdotool (scripts/deps.sh installs them).
# usage: scripts/screenshot_editor.sh [OUTPUT_FOLDER]
set -euo pipefail
VRE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT_DIR="$(realpath -m "${1:-$VRE_ROOT/docs/screenshots}")"
EDITOR="${VRE_EDITOR:-${VRE_BUILD:-$VRE_ROOT/build}/app/velorin-editor}"
mkdir -p "$OUT_DIR"

HOME_DIR=""
trap 'if [ -n "$HOME_DIR" ]; then rm -rf "$HOME_DIR"; fi' EXIT

# name, appearance (app/settings.h: 1 light, 2 dark), window size
while read -r name appearance size; do
  [ -n "$HOME_DIR" ] && rm -rf "$HOME_DIR"
  HOME_DIR="$(mktemp -d)"
  mkdir -p "$HOME_DIR/.Velorin Editor"
  cat >"$HOME_DIR/.Velorin Editor/Velorin Editor.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="Appearance" val="$appearance"/>
</PROPERTIES>
XML
  # The pointer goes to the screen's corner first, away from the window, so that the picture
  # shows nothing hovered (the server keeps it there only with -noreset).
  # shellcheck disable=SC2016 # the inner shell expands its own arguments
  HOME="$HOME_DIR" xvfb-run -a -s '-screen 0 1920x1080x24 -noreset' sh -c \
    'xdotool mousemove 1919 1079 && exec "$0" --simulator --window-size "$1" --screenshot "$2"' \
    "$EDITOR" "$size" "$OUT_DIR/$name.png" >/dev/null
  echo "wrote $OUT_DIR/$name.png"
done <<LIST
editor-light 1 1250x714
editor-dark 2 1250x714
editor-light-minimum 1 1175x512
editor-dark-minimum 2 1175x512
LIST
