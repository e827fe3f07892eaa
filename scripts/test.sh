#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; non-zero on any failure.
# Extra arguments go to ctest (e.g. -R common). Tests that need a screen run on an Xvfb that
# this script starts and stops; everything else runs with Wine's null display driver.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/fixed-layout.sh"
build=${BUILD_DIR:-$root/build}
export BUILD_DIR=$build

# The conformance tests read the public test images kept beside the repository.
testdata=$(cd "$root/.." && pwd)/shared/testdata
if [[ ! -d "$testdata" ]]; then
  echo "test.sh: the test images are missing: no folder $testdata (see README.md, Test images)" >&2
  exit 1
fi

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"

source "$root/scripts/xvfb.sh"
cleanup() {
  for prefix in "$build/wine/null" "$build/wine/x11"; do
    [[ -d "$prefix" ]] && WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 </dev/null || true
  done
  xvfb_stop
}
trap cleanup EXIT
xvfb_start 1920x1080x24

ctest --test-dir "$build" -j"${JOBS:-$(nproc)}" --output-on-failure --timeout 900 "$@"
