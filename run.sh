#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it. Arguments go to the editor
# (for example --screenshot FILE).
set -euo pipefail
VRE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$VRE_ROOT/scripts/deps.sh"

vre_install_packages
vre_configure_main_build
cmake --build "$VRE_ROOT/build" --target velorin-editor -j "${VRE_JOBS:-2}"

if [ -z "${DISPLAY:-}" ]; then
  cat >&2 <<MSG
The editor is built, but there is no display to open its window on (DISPLAY is not set).
Run it under a virtual display instead, for example to save a picture of its window:
  xvfb-run -a -s '-screen 0 1920x1080x24' $VRE_ROOT/run.sh --screenshot editor.png
MSG
  exit 2
fi
exec "$VRE_ROOT/build/app/velorin-editor" "$@"
