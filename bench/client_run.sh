# Sourced by the client benches (idle_cpu.sh, startup.sh, resident_size.sh): the stand-in servers on a free
# loopback port, the client pointed at them, and a folder of its own that goes at the end.
#
#   client_run_in_window MARK ARGS...  in window mode, runs this script again on a virtual X display with ARGS
#                                      (once: MARK names the variable that says it already runs there)
#   client_run_start          makes $work, starts the servers; sets work, server_pid, client_args (--resources,
#                             --login-address)
#   client_run_stop           stops the servers and removes $work
# CLIENT_BUILD_DIR (default build) names the build.

build_dir="${CLIENT_BUILD_DIR:-build}"
if [ ! -x "$build_dir/app/client" ] || [ ! -x "$build_dir/devserver/devserver" ]; then
  echo "$0: build the client and the stand-in servers first (cmake --build $build_dir)" >&2
  exit 2
fi

work=""
server_pid=""
client_args=()

client_run_in_window() {
  local mark=$1
  shift
  [ "$mode" = window ] && [ -z "${!mark:-}" ] || return 0
  command -v xvfb-run >/dev/null || { echo "$0: xvfb-run is missing (scripts/setup installs it)" >&2; exit 2; }
  export "$mark=1"
  exec xvfb-run -a -s "-screen 0 ${XVFB_SCREEN:-1280x1024x24}" "$0" "$@"
}

client_run_start() {
  work="$(mktemp -d)"
  local port entry
  port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  mkdir -p "$work/device"
  export CLIENT_SIGN_KEY="$(od -An -N32 -tx1 /dev/urandom | tr -d ' \n')"
  export CLIENT_DATA_DIR="$work/device"
  export SDL_AUDIODRIVER=dummy
  : >"$work/devserver.log"  # there before the server writes to it, for the wait below
  "$build_dir/devserver/devserver" --login-port "$port" --state "$work/state.json" >"$work/devserver.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 1 100); do
    grep -q '^devserver: login=' "$work/devserver.log" && break
    sleep 0.1
  done
  grep -q '^devserver: login=' "$work/devserver.log" || { cat "$work/devserver.log" >&2; exit 1; }
  client_args=(--resources "$PWD/resources" --login-address "http://127.0.0.1:$port/")
}

client_run_stop() {
  [ -z "$server_pid" ] || { kill -TERM "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; }
  server_pid=""
  [ -z "$work" ] || rm -rf "$work"
  work=""
}

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
