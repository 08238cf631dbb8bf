#!/bin/bash
# Builds box-pause.c and runs it under Wine on a virtual X display without a
# window manager, as the smoke run does, in a Wine prefix of its own: once as
# Wine leaves windows by default, once with Managed=N. Each time it answers
# the box with Enter and prints how long after the key the worker's message
# was sent, from Wine's own time stamps.
set -eu
wine_dir=/usr/lib/wine
work=$(mktemp -d)
trap 'WINEPREFIX=$work/prefix "$wine_dir/wineserver" -k 2>/dev/null || true; kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
x86_64-w64-mingw32-gcc -O2 -mwindows "$(dirname "$0")/box-pause.c" -o "$work/box-pause.exe"
export WINEPREFIX=$work/prefix WINEDLLOVERRIDES="mscoree,mshtml="
WINEDEBUG=-all "$wine_dir/wine64" wineboot -i >/dev/null 2>&1
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.2; done
export DISPLAY=":$(cat "$work/display")"
for managed in Y N; do
    "$wine_dir/wineserver" -w
    WINEDEBUG=-all "$wine_dir/wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d $managed /f >/dev/null
    WINEDEBUG=+timestamp,+msg timeout 60 "$wine_dir/wine64" "$work/box-pause.exe" 2>"$work/trace" &
    program=$!
    timeout 30 xdotool search --sync --onlyvisible --name '^Prompt$' >/dev/null
    sleep 1
    xdotool key Return
    timeout 10 xdotool search --sync --onlyvisible --name '^Back$' >/dev/null 2>&1
    "$wine_dir/wineserver" -k
    wait $program || true
    # The key's arrival, then the worker's send, in seconds since Wine started.
    pressed=$(grep -m1 'WM_KEYDOWN' "$work/trace" | cut -d: -f1)
    sent=$(grep -m1 'send_inter_thread_message.*WM_USER+1)' "$work/trace" | cut -d: -f1)
    echo "Managed=$managed: the worker sends $(awk "BEGIN { printf \"%d\", ($sent - $pressed) * 1000 }") ms after Enter"
done
