#!/usr/bin/env bash
# Load test of the earnings server on 127.0.0.1: many simulated players registering, uploading and
# signing in at once for a bounded time (bench/server_load.cpp), against one server process on
# SQLite and against two processes sharing one PostgreSQL database with the players spread over
# both. Writes requests/s, p50/p99 latency, failures and the credit check to
# bench/results/server_load.md; reported, never asserted.
#   bench/server_load.sh
# LOAD_PLAYERS (64), LOAD_SECONDS (20), LOAD_SERVER_THREADS (players + 4) and LOAD_RESULTS (another
# file for the table) change the run.
set -euo pipefail
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
cd "$(dirname "$0")/.."
root="$PWD"

players="${LOAD_PLAYERS:-64}"
seconds="${LOAD_SECONDS:-20}"
# A kept-alive connection holds a worker for as long as it stays open, so every player gets one.
server_threads="${LOAD_SERVER_THREADS:-$(( players + 4 ))}"
server_exe="$root/build/release/server/velmora-earnings-server"
driver="$root/build/release/bench/server_load"
results="${LOAD_RESULTS:-$root/bench/results/server_load.md}"

# The first pass builds, then runs the measurements again inside a throwaway PostgreSQL cluster,
# which scripts/with-postgres removes afterwards whatever happens.
if [ "${1:-}" != "--measure" ]; then
  timeout 1200 ./scripts/build release velmora-earnings-server server_load
  exec ./scripts/with-postgres "$self" --measure
fi

if [ -z "${VELMORA_TEST_PG_URL:-}" ]; then
  echo "server_load: --measure runs under scripts/with-postgres" >&2
  exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-load-XXXXXX")"
server_pids=()

source "$root/bench/stop_process.sh"

stop_servers() {
  local pid
  for pid in "${server_pids[@]}"; do stop "$pid"; done
  server_pids=()
}

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  stop_servers
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# start_server DB NAME: a server on a port the system chooses; appends its address to `servers`.
start_server() {
  local db="$1" name="$2" line=""
  # Every simulated player comes from 127.0.0.1: the per-address limits are lifted.
  "$server_exe" --listen 127.0.0.1:0 --db "$db" --threads "$server_threads" --mail-dir "$work/mail" \
    --registrations-per-minute 1000000 --lookups-per-minute 1000000 \
    >"$work/$name.out" 2>"$work/$name.log" &
  server_pids+=("$!")
  for _ in $(seq 100); do
    line="$(head -n 1 "$work/$name.out")"
    [ -n "$line" ] && break
    kill -0 "${server_pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  if [[ ! "$line" =~ listening\ on\ 127\.0\.0\.1:([0-9]+) ]]; then
    echo "server_load: the earnings server did not start:" >&2
    tail -n 20 "$work/$name.log" >&2 || true
    return 1
  fi
  servers+=("http://127.0.0.1:${BASH_REMATCH[1]}")
}

rows="$work/rows"
: >"$rows"

# run ENGINE PROCESSES DB: starts the processes, runs the players over all of them, stops them.
run() {
  local engine="$1" processes="$2" db="$3" i
  servers=()
  echo "server_load: $engine, $processes process(es), $players players for ${seconds}s" >&2
  for i in $(seq "$processes"); do start_server "$db" "$engine$i"; done
  local args=()
  for i in "${servers[@]}"; do args+=(--server "$i"); done
  timeout $(( seconds * 3 + 120 )) "$driver" "${args[@]}" --players "$players" --seconds "$seconds" \
    --tag "$engine-$$" >"$work/driver.out" 2>"$work/driver.err" || {
    echo "server_load: the driver failed:" >&2
    cat "$work/driver.err" >&2
    return 1
  }
  stop_servers
  local summary
  summary="$(grep '^LOAD ' "$work/driver.out")" || {
    echo "server_load: the driver gave no summary" >&2
    return 1
  }
  echo "$engine|$processes|${summary#LOAD }" >>"$rows"
  echo "  ${summary#LOAD }" >&2
  head -n 5 "$work/driver.err" | sed 's/^/  /' >&2
}

started_at="$(date -u '+%Y-%m-%d %H:%M UTC')"
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
run sqlite 1 "sqlite:$work/earnings.sqlite"
run postgresql 2 "$VELMORA_TEST_PG_URL"
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

# rows: engine|processes|key=value ...
table="$(awk -F'|' '
  {
    delete v
    n = split($3, pairs, " ")
    for (i = 1; i <= n; i++) { split(pairs[i], kv, "="); v[kv[1]] = kv[2] }
    honest = v["honest_held"] == v["honest_claimed"] ? "equal" : "DIFFERENT"
    fast = v["fast_held"] + 0 <= v["fast_allowed"] + 0 ? "within" : "OVER"
    reported = v["reported"] == v["held"] ? "equal" : "DIFFERENT"
    printf "| %s | %s | %s | %s | %.0f | %.2f | %.2f | %s | %s |", $1, $2, v["players"], v["window_requests"],
      v["rps"], v["p50_ms"], v["p99_ms"], v["failures"], v["violations"]
    printf " %s s held of %s s sent (%s) | %s s held, %s s allowed (%s) | %s |\n", v["honest_held"],
      v["honest_claimed"], honest, v["fast_held"], v["fast_allowed"], fast, reported
  }' "$rows")"

mkdir -p "$(dirname "$results")"
{
  echo "# Earnings server under many players at once, on 127.0.0.1"
  echo
  echo "\`bench/server_load.sh\`, $started_at: $players players for ${seconds}s per storage;"
  echo "$(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')), load average $load_before before and $load_after after."
  echo
  echo "| storage | processes | players | requests | req/s | p50 (ms) | p99 (ms) | failed | credit-rule breaches | players within real time | players ahead of real time | reported credits = held |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
  echo "$table"
  echo
  echo "- Players (\`bench/server_load.cpp\`, the driver of \`ServerLoad\` in \`tests/server/\`): one thread and one"
  echo "  kept-alive connection per server each; all register at once, then upload their running total every"
  echo "  1 to 1.6 s (sometimes again at once, as a retried save, or an old smaller total), and in between sign"
  echo "  in, verify their address, ask for notices and try to register again, back to back. With two processes"
  echo "  each player's requests alternate between them. A failure is no reply, a status other than 2xx or a"
  echo "  reply the game cannot read; latency counts every request of the window."
  echo "- Credit check: three players in four claim no more than the real time since they registered, and"
  echo "  must end with exactly the highest total they sent; every fourth claims three times real time and"
  echo "  must end within real time since registering. Every upload reply is also checked against the rule."
  echo "- Server: release build, \`--threads $server_threads\` per process, one log line per request to a file."
  echo "- SQLite: a file on $(df -T "$work" | awk 'NR == 2 { print $2 }'), WAL, \`synchronous=FULL\`; PostgreSQL 15: the throwaway cluster"
  echo "  of \`scripts/with-postgres\` (\`fsync=off\`, \`synchronous_commit=off\`), so its writes are not durable."
} >"$results"

echo
cat "$results"
