#!/usr/bin/env bash
# Retakes docs/screenshots/bank-export-progress.png: the end-to-end export test drives the
# editor against velorin-devicesim and keeps a picture of the screen while the progress window
# shows. The virtual screen is the editor's default window size, so the window fills it and
# the picture is the window. Needs a build with the editor, the device simulator and
# velorin-tool (./run.sh; VRE_BUILD names another build folder), xvfb-run, xdotool, ImageMagick.
# usage: scripts/screenshot_export.sh [OUTPUT.png]
set -euo pipefail
VRE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$(realpath -m "${1:-$VRE_ROOT/docs/screenshots/bank-export-progress.png}")"
BUILD="${VRE_BUILD:-$VRE_ROOT/build}"
WIDTH=1250 HEIGHT=714

xvfb-run -a -s "-screen 0 ${WIDTH}x${HEIGHT}x24" python3 "$VRE_ROOT/tests/app/end_to_end_export_drag_test.py" \
  "$BUILD/app/velorin-editor" "$BUILD/sim/velorin-devicesim" "$BUILD/tools/velorin-tool" --screenshot "$OUT"
# The window at the screen's origin, should a window manager or a larger screen ever differ.
convert "$OUT" -crop "${WIDTH}x${HEIGHT}+0+0" +repage "$OUT"
echo "wrote $OUT"
