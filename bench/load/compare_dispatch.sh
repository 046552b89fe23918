#!/usr/bin/env bash
# Runs tc506m-load against the real servidor-tc506m on a database, once with the console
# dispatching on arrival (the link library's wake-up descriptor) and once on its 10 ms timer
# alone (SC504_WAKEUP=0), and prints each run's report line beside its mode.
#   bench/load/compare_dispatch.sh BUILD_DIR DATABASE [CODE...]
# DATABASE: a TALIV.MDB file, or "demo" for a fresh demo database. Codes default to the demo's
# 1001, 3001 (two-line description) and 0000000000000 (not found).
set -euo pipefail
build=$(realpath "$1")
database=$2
shift 2
codes=("$@")
((${#codes[@]})) || codes=(1001 3001 0000000000000)

data=$(mktemp -d /tmp/compare-dispatch.XXXXXX)
console_pid=
cleanup() {
  [[ -n $console_pid ]] && kill "$console_pid" 2>/dev/null && wait "$console_pid" 2>/dev/null
  rm -rf "$data"
}
trap cleanup EXIT
mkdir -p "$data/Dlls"
ln -s "$build/bin/Dlls/SC504.DLL" "$data/Dlls/SC504.DLL"
if [[ $database == demo ]]; then
  (cd "$data" && "$build/bin/taliv-db" demo >/dev/null)
else
  ln -s "$(realpath "$database")" "$data/TALIV.MDB"
fi

code_args=()
for code in "${codes[@]}"; do code_args+=(--code "$code"); done

start_console() {
  rm -f "$data/sc504.port"
  (cd "$data" && SC504_WAKEUP=$1 SC504_PORT=0 SC504_WS_PORT=0 SC504_PORT_FILE="$data/sc504.port" \
     QT_QPA_PLATFORM=offscreen exec "$build/bin/servidor-tc506m" >/dev/null 2>"$data/console.err") &
  console_pid=$!
  for _ in $(seq 100); do [[ -s $data/sc504.port ]] && break; sleep 0.1; done
  port=$(cat "$data/sc504.port")
}

stop_console() {
  kill "$console_pid"
  wait "$console_pid" || true
  console_pid=
}

runs=(
  "--terminals 1 --rate 10 --scans-per-terminal 100"
  "--terminals 100 --rate max --window 4 --scans-per-terminal 40"
  "--terminals 1000 --rate 50 --duration 20"
)
for wakeup in 1 0; do
  start_console "$wakeup"
  mode=$([[ $wakeup == 1 ]] && echo "on arrival" || echo "10 ms timer")
  for run in "${runs[@]}"; do
    # shellcheck disable=SC2086
    line=$("$build/bin/tc506m-load" --server "127.0.0.1:$port" $run "${code_args[@]}" || true)
    printf '%-12s | %-58s | %s\n' "$mode" "$run" "$line"
  done
  stop_console
done
