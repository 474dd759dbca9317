#!/usr/bin/env bash
# How much of one core an idle client takes, screen by screen: for each case the script starts the stand-in
# servers and the client on a free loopback port, drives a new guest account to the case's screen with a play,
# waits a moment, then reads the client's CPU time (user + system, /proc/PID/stat) over N seconds and prints the
# share. The cases, each with its budget:
#
#   login   the login screen with the news over it (5 %)
#   home    the home tab of a new hero, the guide's board over it (scripts/plays/guest_new_account.play; 5 %)
#   hand    the guide's hand on the wear picker's wear button, the first step a new hero is led through
#           (the first steps of scripts/plays/battle_hour.play; 10 %)
#   battle  the battle tab with its idle fights running, the guide done with it (the steps of battle_hour.play
#           up to the boss button's press; 5 %)
#
#   bench/idle_cpu.sh [--window | --headless] [--screen CASE | --login] [--seconds N] [--budget PERCENT]
#                     [--settle S] [-- client arguments]
#
# Without --screen every case runs in turn. --window runs the client in a window on a virtual X display
# (xvfb-run, from scripts/setup), --headless without one (the default; headless frames are not drawn, so only
# the window shows what painting costs). The script ends with status 1 when a case's share is above its budget
# (--budget sets one for every case). Environment: CLIENT_BUILD_DIR (default build), IDLE_CPU_LOG (a file that
# gets the last client's output), IDLE_CPU_SHOT (a PNG of the virtual display at the end of each case, the
# case's name put before its extension, read with xwd), XVFB_SCREEN (default 1280x1024x24), SDL_RENDER_DRIVER
# to force one of SDL's renderers in the window.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=headless
seconds=10
budget=""
settle=2
screens=(login home hand battle)
extra=()
usage="usage: $0 [--window|--headless] [--screen login|home|hand|battle] [--login] [--seconds N] [--budget PERCENT] [--settle S] [-- client args]"
while [ $# -gt 0 ]; do
  case "$1" in
    --window) mode=window ;;
    --headless) mode=headless ;;
    --login) screens=(login) ;;
    --screen)
      case "${2:-}" in
        login | home | hand | battle) screens=("$2") ;;
        *) echo "$usage" >&2; exit 2 ;;
      esac
      shift ;;
    --seconds) seconds="$2"; shift ;;
    --budget) budget="$2"; shift ;;
    --settle) settle="$2"; shift ;;
    --) shift; extra=("$@"); break ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift
done

. bench/client_run.sh

# The inner part runs on the display xvfb-run gives it.
args=(--window --seconds "$seconds" --settle "$settle")
[ "${#screens[@]}" = 1 ] && args+=(--screen "${screens[0]}")
[ -n "$budget" ] && args+=(--budget "$budget")
client_run_in_window IDLE_CPU_INNER "${args[@]}" -- "${extra[@]}"

# A case's budget, in per cent of one core: the guide's hand, which moves all the time, may take twice the rest.
budget_of() {
  if [ -n "$budget" ]; then echo "$budget"; elif [ "$1" = hand ]; then echo 10; else echo 5; fi
}

# The play that leads a new guest account to a case's screen, written to standard output. The hand and the
# battle tab are reached as the battle hour's play reaches them (its header lines are for the play runner and
# the client passes over them): the guide's board, the equipment tab, its first slot and the wear picker, whose
# wear button the hand points at; then the wear, the map tab and the boss button's press, which ends the guide's
# map-and-boss chain and leaves the idle fights running.
play_of() {
  case "$1" in
    login) printf '%s\n' 'wait screen update' 'wait screen loading' 'wait screen login' 'wait popup news' ;;
    home) cat scripts/plays/guest_new_account.play ;;
    hand) sed '/^wait node btEquipWear1 /q' scripts/plays/battle_hour.play ;;
    battle) sed '/^tap mFightBossButton$/q' scripts/plays/battle_hour.play ;;
  esac
}

client_pid=""
cleanup() {
  [ -z "${IDLE_CPU_LOG:-}" ] || [ -z "$work" ] || [ ! -f "$work/client.log" ] || cp "$work/client.log" "$IDLE_CPU_LOG"
  [ -z "$client_pid" ] || { kill -TERM "$client_pid" 2>/dev/null || true; wait "$client_pid" 2>/dev/null || true; }
  client_pid=""
  client_run_stop
}
trap cleanup EXIT

ticks() { awk '{print $14 + $15}' "/proc/$client_pid/stat"; }
hz="$(getconf CLK_TCK)"
over=0
for screen in "${screens[@]}"; do
  client_run_start
  play_of "$screen" >"$work/$screen.play"
  run_args=("${client_args[@]}" --play "$work/$screen.play")
  if [ "$mode" = headless ]; then
    run_args+=(--headless)
    export SDL_VIDEODRIVER=dummy
  fi
  : >"$work/client.log"
  "$build_dir/app/client" "${run_args[@]}" "${extra[@]}" >"$work/client.log" 2>&1 &
  client_pid=$!
  for _ in $(seq 1 1200); do
    grep -q '^play: done' "$work/client.log" && break
    kill -0 "$client_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q '^play: done' "$work/client.log"; then
    echo "$0: the client did not reach the $screen screen" >&2
    tail -20 "$work/client.log" >&2
    exit 1
  fi
  # What a screen starts with (its first requests, the pictures it loads) is not idle.
  sleep "$settle"

  t0="$(date +%s.%N)"
  c0="$(ticks)"
  sleep "$seconds"
  c1="$(ticks)"
  t1="$(date +%s.%N)"
  share="$(awk -v c="$((c1 - c0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.1f", 100 * c / hz / (t1 - t0) }')"
  shot="${IDLE_CPU_SHOT:+${IDLE_CPU_SHOT%.*}_$screen.${IDLE_CPU_SHOT##*.}}"
  # What the window shows after the idle time (presented rectangle by rectangle), for a look: IDLE_CPU_SHOT=FILE.
  if [ "$mode" = window ] && [ -n "${shot:-}" ] && command -v xwd >/dev/null; then
    xwd -root -silent >"$work/screen.xwd"
    python3 - "$work/screen.xwd" "$shot" <<'PY'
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
  limit="$(budget_of "$screen")"
  echo "idle $screen screen, $mode${renderer:+ ($renderer)}: ${share} % of one core over ${seconds} s (budget $limit %)"
  grep -o 'repaint: .*' "$work/client.log" || true
  if awk -v s="$share" -v b="$limit" 'BEGIN { exit !(s > b) }'; then
    echo "$0: the $screen screen is above its budget of $limit %" >&2
    over=1
  fi
  [ -z "${IDLE_CPU_LOG:-}" ] || cp "$work/client.log" "$IDLE_CPU_LOG"
  client_run_stop
done
exit "$over"
