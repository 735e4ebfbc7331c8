#!/bin/sh
# wine-run.sh PREFIX PROGRAM [ARGS...]: runs one Windows program under wine in the wine
# prefix PREFIX (inside the build tree). The wine server is started first and the prefix's
# services after it, with their standard streams on /dev/null: started the other way round
# they inherit the caller's pipes (ctest's, test discovery's) and the caller never sees the
# end of its output. The server stays for five minutes after the last program ends;
# `WINEPREFIX=PREFIX wineserver -k` stops it at once.
set -e
WINEPREFIX="$1"
shift
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
mkdir -p "$WINEPREFIX"
if wineserver -p300 </dev/null >/dev/null 2>&1; then
  # A new server: create the prefix on the first run, start its services on every run.
  if [ -f "$WINEPREFIX/system.reg" ]; then
    wineboot </dev/null >/dev/null 2>&1 || true
  else
    wineboot -i </dev/null >/dev/null 2>&1
  fi
fi
exec wine "$@"
