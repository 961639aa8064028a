#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the whole project with the GUI, all tests under a virtual display;
#   2. the plain-C++ half again under AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the fuzzers (clang), each for a few seconds on a copy of its seed corpus.
# Exits non-zero on the first failure.
set -euo pipefail
VRE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$VRE_ROOT/scripts/deps.sh"
JOBS="${VRE_JOBS:-2}"

vre_install_packages

echo "== Full build (GUI on) and all tests"
vre_configure_main_build
cmake --build "$VRE_ROOT/build" -j "$JOBS"
xvfb-run -a -s '-screen 0 1920x1080x24' \
  ctest --test-dir "$VRE_ROOT/build" --output-on-failure --no-tests=error -j "$JOBS"

echo "== Plain C++ under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$VRE_ROOT" -B "$VRE_ROOT/build-sanitize" -G Ninja \
  -DVRE_BUILD_GUI=OFF -DVRE_SANITIZE=ON -DVRE_BUILD_BENCH=OFF
cmake --build "$VRE_ROOT/build-sanitize" -j "$JOBS"
ctest --test-dir "$VRE_ROOT/build-sanitize" --output-on-failure --no-tests=error -j "$JOBS"

shopt -s nullglob
fuzz_lists=("$VRE_ROOT"/fuzz/*.cmake)
if [ "${#fuzz_lists[@]}" -gt 0 ]; then
  echo "== Fuzzers (clang, 5 s each)"
  cmake -S "$VRE_ROOT" -B "$VRE_ROOT/build-fuzz" -G Ninja \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DVRE_BUILD_FUZZ=ON -DVRE_BUILD_GUI=OFF -DVRE_BUILD_TESTS=OFF -DVRE_BUILD_BENCH=OFF
  cmake --build "$VRE_ROOT/build-fuzz" -j "$JOBS"
  fuzzers=("$VRE_ROOT"/build-fuzz/fuzz/fuzz_*)
  for bin in "${fuzzers[@]}"; do
    [ -x "$bin" ] && [ -f "$bin" ] || continue
    name="${bin##*/fuzz_}"
    corpus="$(mktemp -d)"
    if [ -d "$VRE_ROOT/fuzz/corpus/$name" ]; then
      cp -R "$VRE_ROOT/fuzz/corpus/$name/." "$corpus/"
    fi
    echo "-- fuzz_$name"
    status=0
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "$bin" -max_total_time=5 "$corpus" || status=$?
    rm -rf "$corpus"
    if [ "$status" -ne 0 ]; then
      echo "fuzz_$name failed (exit $status)" >&2
      exit "$status"
    fi
  done
fi
echo "== All tests passed"
