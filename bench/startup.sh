#!/usr/bin/env bash
# How long the client takes from its start to the login screen (budget: under 120 ms headless): starts the
# stand-in servers, runs the client RUNS times with --trace-startup up to the login screen, prints the first run's
# trace (each step with its time since the loop was made) and the median time to the login screen.
#
#   bench/startup.sh [--runs N] [--window] [--budget MS]
#
# --window runs the client in a window on a virtual X display (xvfb-run), headless otherwise. With --budget the
# script ends with status 1 when the median is above it. CLIENT_BUILD_DIR names the build (default build).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
mode=headless
budget=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift ;;
    --window) mode=window ;;
    --budget) budget="$2"; shift ;;
    *) echo "usage: $0 [--runs N] [--window] [--budget MS]" >&2; exit 2 ;;
  esac
  shift
done

. bench/client_run.sh

client_run_in_window STARTUP_INNER --window --runs "$runs" ${budget:+--budget "$budget"}

trap client_run_stop EXIT
client_run_start
printf '%s\n' 'wait screen login' >"$work/login.play"
client_args+=(--play "$work/login.play" --play-then-quit --trace-startup)
if [ "$mode" = headless ]; then
  client_args+=(--headless)
  export SDL_VIDEODRIVER=dummy
fi

times=()
for run in $(seq 1 "$runs"); do
  "$build_dir/app/client" "${client_args[@]}" >"$work/client.log" 2>&1 || true
  [ "$run" = 1 ] && grep '^start-up:' "$work/client.log"
  t="$(awk '/^start-up:/ && /screen login$/ { print $2 }' "$work/client.log")"
  [ -n "$t" ] || { echo "$0: the client did not reach the login screen" >&2; tail -20 "$work/client.log" >&2; exit 1; }
  times+=("$t")
done
med="$(printf '%s\n' "${times[@]}" | median)"
echo "start-up to the login screen, $mode: median ${med} ms over ${runs} runs (${times[*]})"
if [ -n "$budget" ] && awk -v m="$med" -v b="$budget" 'BEGIN { exit !(m > b) }'; then
  echo "$0: above the budget of $budget ms" >&2
  exit 1
fi
