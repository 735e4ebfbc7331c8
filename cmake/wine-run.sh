#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM [ARGS...]: runs one Windows program under wine in the wine
# prefix PREFIX (inside the build tree). The wine server is started first and the prefix's
# services after it, with their standard streams on /dev/null and every other descriptor
# closed: otherwise they keep the caller's pipes (ctest's, test discovery's) open, and the
# caller waits for the end of its output until the server goes. The server stays for five
# minutes after the last program ends; `WINEPREFIX=PREFIX wineserver -k` stops it at once.
set -e
WINEPREFIX="$1"
shift
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
# No desktop menus, .NET or HTML engine in a prefix that only runs console programs: they
# would keep the first runs busy (or ask to download) for nothing.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mscoree=;mshtml=}"
mkdir -p "$WINEPREFIX"

# Runs a command that outlives this script with nothing of the caller's open.
detached() {
  (
    for fd in $(ls /proc/self/fd 2>/dev/null); do
      [ "$fd" -gt 2 ] 2>/dev/null && eval "exec $fd>&-"
    done
    exec "$@"
  ) </dev/null >/dev/null 2>&1
}

# One program at a time makes sure that the server runs and the prefix is ready (ctest
# starts several at once): a program that found a server but no prefix yet would have wine
# create it as its own child, holding the program's pipes.
exec {lock}>"$WINEPREFIX/.wine-run.lock"
flock "$lock"
if detached wineserver -p300; then
  # A new server: start the prefix's services (or create the prefix) before any program.
  if [ -f "$WINEPREFIX/system.reg" ]; then
    detached wineboot || true
  else
    detached wineboot -i
  fi
elif [ ! -f "$WINEPREFIX/system.reg" ]; then
  detached wineboot -i
fi
flock -u "$lock"
exec {lock}>&-
exec wine "$@"
