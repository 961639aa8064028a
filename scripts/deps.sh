# Sourced by run.sh and test.sh: installs the Debian packages the build and the tests need,
# only when one is missing (quick and idempotent when everything is there).

VRE_APT_PACKAGES=(
  # toolchain
  g++ clang libclang-rt-14-dev cmake ninja-build pkg-config ccache libgtest-dev libbenchmark-dev python3
  # the patch library's database, and the tool's option parsing and JSON output
  libsqlite3-dev libcli11-dev nlohmann-json3-dev
  # JUCE 7.0.5 and what its GUI, audio-device and OpenGL modules compile and link against
  juce-modules-source libasound2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxrender-dev libxext-dev
  libgl-dev zlib1g-dev libpng-dev libjpeg-dev
  # a virtual display for the window tests and screenshots
  xvfb xauth libgl1-mesa-dri imagemagick
  # keys typed into the real editor by the end-to-end test
  xdotool
)

vre_missing_packages() {
  # One dpkg-query for the whole list; packages it does not know are simply not listed.
  # Only the installed state counts: a package on hold or marked for removal is still there.
  local installed
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${VRE_APT_PACKAGES[@]}" 2>/dev/null \
                | awk '$4 == "installed" { print $1 }' || true)
  local p
  for p in "${VRE_APT_PACKAGES[@]}"; do
    if ! grep -qxF "$p" <<<"$installed"; then
      printf '%s\n' "$p"
    fi
  done
}

vre_install_packages() {
  local missing
  mapfile -t missing < <(vre_missing_packages)
  if [ "${#missing[@]}" -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  mapfile -t missing < <(vre_missing_packages)
  if [ "${#missing[@]}" -ne 0 ]; then
    echo "Still missing after apt-get install: ${missing[*]}" >&2
    return 1
  fi
}

vre_configure_main_build() {
  export CCACHE_BASEDIR="$VRE_ROOT" CCACHE_SLOPPINESS=time_macros
  cmake -S "$VRE_ROOT" -B "$VRE_ROOT/build" -G Ninja -DVRE_BUILD_GUI=ON
}
