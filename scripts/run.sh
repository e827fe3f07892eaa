#!/usr/bin/env bash
# Installs what is missing, builds Velmora and runs it under Wine until Ctrl+C.
# With no DISPLAY it runs on its own Xvfb and saves a screenshot every few seconds.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/fixed-layout.sh"
build=${BUILD_DIR:-$root/build}
export BUILD_DIR=$build

bash "$root/scripts/install-deps.sh"
# Only what runs: the programs with their files, and the helper that stops them.
bash "$root/scripts/build.sh" velmora_system velmora_setevents

source "$root/scripts/xvfb.sh"
export WINEPREFIX="$build/wine/run" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
shot=""
if [[ -z "${DISPLAY:-}" ]]; then
  xvfb_start 1280x800x24
  shot="$build/screenshot.png"
fi

if [[ ! -f "$WINEPREFIX/.velmora-ready" ]]; then
  echo "Preparing a Wine prefix in $WINEPREFIX ..."
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 </dev/null
  # Wine's own desktop window draws frames, a taskbar and the tray icons.
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 </dev/null
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x800 /f >/dev/null 2>&1 </dev/null
  # Only "Default" is a virtual desktop: the shells of desktops 2 to 4 would otherwise lay their
  # stand-alone tray windows over it.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v ShowSystray /d n /f >/dev/null 2>&1 </dev/null
  cp -f /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 </dev/null || true
  touch "$WINEPREFIX/.velmora-ready"
fi
wineserver -p >/dev/null 2>&1 </dev/null
wine wineboot >/dev/null 2>&1 </dev/null

stop() {
  trap - INT TERM EXIT
  echo
  echo "Stopping Velmora ..."
  # The system's own stop: the events the settings program sets.
  wine "$build/bin/velmora_setevents.exe" Shutdown ShutdownSwitcher1 ShutdownSwitcher2 \
       ShutdownSwitcher3 ShutdownSwitcher4 >/dev/null 2>&1 </dev/null || true
  sleep 2
  wineserver -k >/dev/null 2>&1 </dev/null || true
  xvfb_stop
  exit 0
}
trap stop INT TERM EXIT

wine "$build/bin/Velmora2.exe" >/dev/null 2>&1 </dev/null &
echo "Velmora is running (desktop hot keys: Ctrl+Alt+Num 1 to Num 4). Press Ctrl+C to stop it."
[[ -n "$shot" ]] && echo "No DISPLAY: running on Xvfb $DISPLAY; a screenshot is saved to $shot every 5 s."
while true; do
  if [[ -n "$shot" ]]; then
    import -display "$DISPLAY" -window root "$shot.tmp.png" >/dev/null 2>&1 && mv -f "$shot.tmp.png" "$shot" || true
  fi
  sleep 5
done
