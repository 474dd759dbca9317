#!/usr/bin/env bash
# The client's resident size on the home tab of a new player (budget: under 80 MB, headless and in a window):
# starts the stand-in servers, walks a new guest account to the home tab (scripts/plays/guest_new_account.play),
# lets the tab settle, then prints the resident size and what holds it (sheets by name, the renderer's copies,
# text images, game data, the heap), RUNS times, and the median.
#
#   bench/resident_size.sh [--runs N] [--window] [--settle SECONDS] [--budget MB]
#
# --window runs the client in a window on a virtual X display (xvfb-run), headless otherwise. With --budget the
# script ends with status 1 when the median is above it. CLIENT_BUILD_DIR names the build (default build).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=3
mode=headless
settle=3
budget=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift ;;
    --window) mode=window ;;
    --settle) settle="$2"; shift ;;
    --budget) budget="$2"; shift ;;
    *) echo "usage: $0 [--runs N] [--window] [--settle SECONDS] [--budget MB]" >&2; exit 2 ;;
  esac
  shift
done

. bench/client_run.sh

client_run_in_window RESIDENT_INNER --window --runs "$runs" --settle "$settle" ${budget:+--budget "$budget"}

sizes=()
for run in $(seq 1 "$runs"); do
  # A new account each time: a fresh state for the servers and the device.
  client_run_start
  { cat scripts/plays/guest_new_account.play; printf 'sleep %s\nmemory home\n' "$settle"; } >"$work/home.play"
  args=("${client_args[@]}" --play "$work/home.play" --play-then-quit)
  if [ "$mode" = headless ]; then
    args+=(--headless)
    export SDL_VIDEODRIVER=dummy
  fi
  "$build_dir/app/client" "${args[@]}" >"$work/client.log" 2>&1 || true
  kb="$(awk '$1 == "memory:" && $2 == "home" { print $3 }' "$work/client.log")"
  if [ -z "$kb" ]; then
    echo "$0: the client did not reach the home tab" >&2
    tail -20 "$work/client.log" >&2
    client_run_stop
    exit 1
  fi
  [ "$run" = 1 ] && grep '^memory held at home:' "$work/client.log" || true
  sizes+=("$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')")
  client_run_stop
done
med="$(printf '%s\n' "${sizes[@]}" | median)"
echo "resident size on the home tab, $mode: median ${med} MB over ${runs} runs (${sizes[*]})"
if [ -n "$budget" ] && awk -v m="$med" -v b="$budget" 'BEGIN { exit !(m > b) }'; then
  echo "$0: above the budget of $budget MB" >&2
  exit 1
fi
