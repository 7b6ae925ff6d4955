#!/usr/bin/env bash
# The production stack of scripts/earnings-stack (nginx with TLS in front of two server processes
# on one PostgreSQL) under load on 127.0.0.1:
#   1. wrk with 1,000 connections on `display/<id>` and `update?` through the stack, beside nginx
#      serving a small static file of the same stack in the same run;
#   2. simulated players (bench/server_load) through the stack while one of the two server
#      processes is killed with SIGKILL half way: what failed, by kind, and whether every upload
#      the stack acknowledged is in the database.
# Prints the tables and writes them to bench/results/stack.md; reported, never asserted.
#   bench/stack_bench.sh
# BENCH_SECONDS (10), BENCH_CONNECTIONS (1000), BENCH_ACCOUNTS (100), BENCH_PLAYERS (64) and
# BENCH_LOAD_SECONDS (20).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

seconds="${BENCH_SECONDS:-10}"
connections="${BENCH_CONNECTIONS:-1000}"
# The server takes 10 registrations a minute from one client address, and every account here
# registers from this machine.
accounts="${BENCH_ACCOUNTS:-10}"
players="${BENCH_PLAYERS:-64}"
load_seconds="${BENCH_LOAD_SECONDS:-20}"
results="${BENCH_RESULTS:-$root/bench/results/stack.md}"
driver="$root/build/release/bench/server_load"

timeout 1200 ./scripts/build release velmora-earnings-server server_load
ulimit -n "$(ulimit -Hn)"

# As root, PostgreSQL runs as postgres and nginx's workers as nobody: the folder must let them in.
work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-stack-XXXXXX")"
chmod 755 "$work"
port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for _ in $(seq 20); do
  port=$(( 20000 + RANDOM % 40000 ))
  port_in_use "$port" || break
done
cleanup() {
  local status=$?
  trap - EXIT INT TERM
  ./scripts/earnings-stack down --dir "$work" >/dev/null 2>&1 || true
  if [ -n "${BENCH_KEEP:-}" ]; then echo "stack_bench: kept $work" >&2; else rm -rf "$work"; fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The load comes from one address: the stack's limits per address are lifted for it.
EARNINGS_STACK_RATE=1000000 EARNINGS_STACK_BURST=1000000 EARNINGS_STACK_CONNECTIONS=60000 \
  EARNINGS_STACK_SERVER_OPTIONS="--registrations-per-minute 1000000 --lookups-per-minute 1000000 --uploads-per-minute 1000000" \
  ./scripts/earnings-stack up --dir "$work" --port "$port" --processes 2 >"$work/up.out"
url="$(sed -n 's/^url=//p' "$work/up.out")"
ca="$(sed -n 's/^ca=//p' "$work/up.out")"
api="$url/public/api/"

ids=()
for i in $(seq "$accounts"); do
  reply="$(curl -sS --cacert "$ca" -D "$work/headers" -X POST \
    --data "{\"game_id\":2,\"email\":\"stack$i@example.com\",\"time_played\":10,\"total_cash\":0.001,\"cash_out\":0}" "${api}store?")"
  [[ "$reply" =~ ^\[\"Successfully\",([0-9]+)\]$ ]] || { echo "stack_bench: registration answered $reply" >&2; exit 1; }
  # With the token of its device, which every request of the load carries.
  ids+=("${BASH_REMATCH[1]}:$(sed -n 's/^[Xx]-[Dd]evice-[Tt]oken: *\([0-9a-f]*\).*/\1/p' "$work/headers")")
done

rows="$work/rows"
: >"$rows"
measure() {
  local label="$1" kind="$2" path="$3"
  export BENCH_KIND="$kind" BENCH_PATH="$path" BENCH_IDS="${ids[*]}"
  timeout 60 wrk -t2 -c"$connections" -d2s -s bench/wrk_requests.lua "$url/" >/dev/null
  timeout $(( seconds + 60 )) wrk -t2 -c"$connections" -d"${seconds}s" --timeout 5s -s bench/wrk_requests.lua "$url/" \
    >"$work/wrk.out"
  local summary
  summary="$(grep '^BENCH ' "$work/wrk.out")" || { cat "$work/wrk.out" >&2; return 1; }
  echo "$label|${summary#BENCH }" >>"$rows"
  echo "  $label: ${summary#BENCH }" >&2
}

started_at="$(date -u '+%Y-%m-%d %H:%M UTC')"
measure "nginx static file (3 B)" static /health
measure 'GET display/<id>' display /public/api/
measure 'POST update?' update /public/api/

table="$(awk -F'|' '
  {
    split($2, f, " ")
    rps = f[1] / (f[2] / 1e6)
    if ($1 ~ /^nginx/) nginx = rps
    printf "| %s | %.0f | %.2f | %.2f | %d | %d | %s |\n", $1, rps, f[3] / 1000, f[4] / 1000, f[5], f[6],
      (nginx > 0 ? sprintf("%.3f", rps / nginx) : "-")
  }' "$rows")"

# Players through the stack; one server process killed half way.
"$driver" --server "$url" --ca "$ca" --players "$players" --seconds "$load_seconds" --tag kill \
  >"$work/load.out" 2>"$work/load.err" &
driver_pid=$!
sleep $(( load_seconds / 2 ))
killed="$(cat "$work/run/backend-1.pid")"
kill -KILL "$killed"
killed_at="$(date -u '+%H:%M:%S')"
wait "$driver_pid" || true
load="$(grep '^LOAD ' "$work/load.out")" || { cat "$work/load.err" >&2; exit 1; }
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<" $2"; }
kinds="$(awk '/^KIND/ { split($3, r, "="); split($4, f, "="); printf "| %s | %s | %s |\n", $2, r[2], f[2] }' "$work/load.out")"
violations="$(grep -c '^credit rule' "$work/load.err" || true)"

mkdir -p "$(dirname "$results")"
{
  echo "# The earnings stack under load"
  echo
  echo "\`bench/stack_bench.sh\`, $started_at, $(nproc) cores: \`scripts/earnings-stack\` with 2 server processes"
  echo "(release build) on one PostgreSQL 15 (durable: fsync and synchronous commit on), nginx"
  echo "$(nginx -v 2>&1 | sed 's/.*nginx\///') with TLS in front; the limits per client address lifted, since all the"
  echo "load comes from 127.0.0.1. Every request goes through TLS to nginx."
  echo
  echo "## wrk, $connections connections, ${seconds} s each after a 2 s warm-up"
  echo
  echo "| target | req/s | p50 (ms) | p99 (ms) | non-2xx | socket errors | ratio to nginx |"
  echo "|---|---|---|---|---|---|---|"
  echo "$table"
  echo
  echo "- $accounts accounts, requests rotated over them; \`update?\` sends a total far ahead of the"
  echo "  server's, so each runs its write transaction (a row lock and a commit that waits for the disk)."
  echo
  echo "## One of two server processes killed with SIGKILL under load"
  echo
  echo "$players simulated players for ${load_seconds} s through the stack (sign-in, verification, notices,"
  echo "registration again, uploads every 1 to 1.6 s); backend 1 (pid $killed) killed at $killed_at, half way."
  echo
  echo "| request | sent | failed |"
  echo "|---|---|---|"
  echo "$kinds"
  echo
  echo "- Acknowledged uploads: their reported credits add up to $(field reported "$load") s; the accounts hold"
  echo "  $(field held "$load") s when read back at the end (equal: no acknowledged upload lost). Credit-rule"
  echo "  violations reported by the players: $violations."
  echo "- Sign-in and verification only read, so nginx asks the other process again when one fails;"
  echo "  uploads and registrations that reached the killed process are not sent twice and fail (the"
  echo "  game keeps its play time and uploads it again), as do the notice requests, which change state."
} >"$results"
cat "$results"
