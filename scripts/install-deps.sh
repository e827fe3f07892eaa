#!/usr/bin/env bash
# Installs what building and testing Velmora needs on Debian, and nothing when all is there.
set -euo pipefail

packages=(
  cmake ninja-build python3 python3-pil        # build, icon drawing, host-side checks
  g++-mingw-w64-x86-64-posix                   # the Windows cross compiler (posix threads)
  libz-mingw-w64                               # zlib1.dll, loaded at run time when present
  googletest                                   # GoogleTest sources, built with the cross compiler
  wine wine64 fonts-wine                       # runs the programs and tests
  xvfb xauth imagemagick                       # a screen for screen tests, screenshots
  pngcheck libjpeg-turbo-progs giflib-tools    # independent checkers of written images
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "Run as root (or install sudo) to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
echo "Installed."
