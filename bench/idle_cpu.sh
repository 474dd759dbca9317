#!/usr/bin/env bash
# How much of one core an idle client takes on the home tab: starts the stand-in servers and the client on a free
# loopback port, walks a new guest account to the home tab (scripts/plays/guest_new_account.play), waits a
# moment, then reads the client's CPU time (user + system, /proc/PID/stat) over N seconds and prints the share.
# With --login the client is left on the login screen (the news over it) instead.
#
#   bench/idle_cpu.sh [--window | --headless] [--login] [--seconds N] [--budget PERCENT] [-- client arguments]
#
# --window runs the client in a window on a virtual X display (xvfb-run, from scripts/setup), --headless without
# one (the default). With --budget the script ends with status 1 when the share is above it. Environment:
# CLIENT_BUILD_DIR (default build), IDLE_CPU_LOG (a file that gets the client's output), IDLE_CPU_SHOT (a PNG
# of the virtual display at the end, read with xwd), XVFB_SCREEN (default 1280x1024x24), SDL_RENDER_DRIVER to force one of SDL's
# renderers in the window.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=headless
seconds=10
budget=""
settle=2
screen=home
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --window) mode=window ;;
    --headless) mode=headless ;;
    --login) screen=login ;;
    --seconds) seconds="$2"; shift ;;
    --budget) budget="$2"; shift ;;
    --settle) settle="$2"; shift ;;
    --) shift; extra=("$@"); break ;;
    *) echo "usage: $0 [--window|--headless] [--seconds N] [--budget PERCENT] [--settle S] [-- client args]" >&2
       exit 2 ;;
  esac
  shift
done

. bench/client_run.sh

# The inner part runs on the display xvfb-run gives it.
args=(--window --seconds "$seconds" --settle "$settle")
[ "$screen" = login ] && args+=(--login)
[ -n "$budget" ] && args+=(--budget "$budget")
client_run_in_window IDLE_CPU_INNER "${args[@]}" -- "${extra[@]}"

client_pid=""
cleanup() {
  [ -z "${IDLE_CPU_LOG:-}" ] || [ ! -f "$work/client.log" ] || cp "$work/client.log" "$IDLE_CPU_LOG"
  [ -z "$client_pid" ] || { kill -TERM "$client_pid" 2>/dev/null || true; wait "$client_pid" 2>/dev/null || true; }
  client_run_stop
}
trap cleanup EXIT
client_run_start

if [ "$screen" = home ]; then
  client_args+=(--play scripts/plays/guest_new_account.play)
else
  # The login screen's road up to the news: the same first steps as the new account's play.
  printf '%s\n' 'wait screen update' 'wait screen loading' 'wait screen login' 'wait popup news' >"$work/login.play"
  client_args+=(--play "$work/login.play")
fi
if [ "$mode" = headless ]; then
  client_args+=(--headless)
  export SDL_VIDEODRIVER=dummy
fi
"$build_dir/app/client" "${client_args[@]}" "${extra[@]}" >"$work/client.log" 2>&1 &
client_pid=$!
for _ in $(seq 1 600); do
  grep -q '^play: done' "$work/client.log" && break
  kill -0 "$client_pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q '^play: done' "$work/client.log"; then
  echo "$0: the client did not reach the $screen screen" >&2
  tail -20 "$work/client.log" >&2
  exit 1
fi
# What the home tab starts with (its first requests, the pictures it loads) is not idle.
sleep "$settle"

ticks() { awk '{print $14 + $15}' "/proc/$client_pid/stat"; }
hz="$(getconf CLK_TCK)"
t0="$(date +%s.%N)"
c0="$(ticks)"
sleep "$seconds"
c1="$(ticks)"
t1="$(date +%s.%N)"
share="$(awk -v c="$((c1 - c0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.1f", 100 * c / hz / (t1 - t0) }')"
# What the window shows after the idle time (presented rectangle by rectangle), for a look: IDLE_CPU_SHOT=FILE.
if [ "$mode" = window ] && [ -n "${IDLE_CPU_SHOT:-}" ] && command -v xwd >/dev/null; then
  xwd -root -silent >"$work/screen.xwd"
  python3 - "$work/screen.xwd" "$IDLE_CPU_SHOT" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
f = struct.unpack(">25I", data[:100])
header, width, height, order, bpp, stride, ncolors = f[0], f[4], f[5], f[7], f[11], f[12], f[19]
if bpp not in (24, 32):
    sys.exit("xwd: %d bits a pixel not read" % bpp)
step = bpp // 8
pixels = data[header + 12 * ncolors:]
rows = []
for y in range(height):
    line = pixels[y * stride:y * stride + width * step]
    out = bytearray(b"\0")
    for x in range(width):
        p = line[step * x:step * x + step]
        if order != 0:
            p = p[::-1]
        out += bytes((p[2], p[1], p[0]))
    rows.append(bytes(out))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
PY
fi
# The client says at its end what its window painted over the whole run.
kill -TERM "$client_pid" 2>/dev/null || true
wait "$client_pid" 2>/dev/null || true
client_pid=""
renderer="$(grep -o 'renderer: .*' "$work/client.log" | head -1 || true)"
echo "idle $screen screen, $mode${renderer:+ ($renderer)}: ${share} % of one core over ${seconds} s"
grep -o 'repaint: .*' "$work/client.log" || true
if [ -n "$budget" ] && awk -v s="$share" -v b="$budget" 'BEGIN { exit !(s > b) }'; then
  echo "$0: above the budget of $budget %" >&2
  exit 1
fi
