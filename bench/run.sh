#!/usr/bin/env bash
# Runs one benchmark of the build on a 1920x1080 Xvfb with Wine's X11 driver, in a Wine prefix of
# its own (<build>/wine/bench), and prints what it prints.
#   bench/run.sh <benchmark> [arguments...]     e.g. bench/run.sh switcher_road_bench
# Builds nothing: build first (scripts/build.sh). Prefix it with `taskset -c N` to pin everything
# to one core (right for the resampler alone; the road runs several processes).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
name=${1:?usage: bench/run.sh <benchmark> [arguments...]}
shift
exe="$build/bin/$name.exe"
[[ -f "$exe" ]] || { echo "no $exe: build first" >&2; exit 1; }

source "$root/scripts/xvfb.sh"
prefix="$build/wine/bench"
cleanup() {
  sh "$root/cmake/wine-prefix.sh" cleanup "$prefix" x11 || true
  xvfb_stop
}
trap cleanup EXIT
xvfb_start 1920x1080x24
sh "$root/cmake/wine-prefix.sh" setup "$prefix" x11
WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wine "$exe" "$@" </dev/null
