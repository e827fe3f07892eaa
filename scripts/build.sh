#!/usr/bin/env bash
# Configures and builds everything into BUILD_DIR (default: build/ beside this folder).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw64.cmake" >/dev/null
fi
cmake --build "$build" -j"${JOBS:-$(nproc)}"
