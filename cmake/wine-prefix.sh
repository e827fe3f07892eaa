#!/bin/sh
# Sets up or ends a Wine prefix of the build tree for the tests.
#   wine-prefix.sh setup|cleanup PREFIX null|x11
# The wineserver is started persistent and with its output sent away, so it never holds
# CTest's pipes open; cleanup ends every process of the prefix.
set -u
action=$1 prefix=$2 kind=$3
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

case "$action" in
setup)
  if [ "$kind" = x11 ] && [ -z "${DISPLAY:-}" ]; then
    echo "tests of the screen need DISPLAY (scripts/test.sh starts Xvfb)" >&2
    exit 1
  fi
  if [ ! -f "$prefix/.velmora-ready" ]; then
    mkdir -p "$prefix"
    if [ "$kind" = null ]; then
      # Without a display the X11 driver cannot start: ask for the null driver first.
      env -u DISPLAY wineboot -i >/dev/null 2>&1 </dev/null
      wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null
    else
      wineboot -i >/dev/null 2>&1 </dev/null
      # No window manager under Xvfb: unmanaged windows hide and close without a wait.
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null
    fi
    # Tahoma and Marlett as the programs expect them, not Wine's substitutes.
    if [ -d /usr/share/wine/fonts ]; then
      cp -f /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
    fi
    wineserver -k >/dev/null 2>&1 </dev/null
    wineserver -w >/dev/null 2>&1 </dev/null
    touch "$prefix/.velmora-ready"
  fi
  wineserver -p >/dev/null 2>&1 </dev/null
  wine wineboot >/dev/null 2>&1 </dev/null
  exit 0
  ;;
cleanup)
  wineserver -k >/dev/null 2>&1 </dev/null
  wineserver -w >/dev/null 2>&1 </dev/null
  exit 0
  ;;
esac
echo "usage: wine-prefix.sh setup|cleanup PREFIX null|x11" >&2
exit 2
