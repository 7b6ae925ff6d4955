#!/usr/bin/env bash
# Load benchmark of the earnings server on 127.0.0.1: sign-in ("display/<id>") and upload
# ("update?") under wrk, beside nginx serving a small static file in the same run, on SQLite and
# on PostgreSQL, at 32 and at 1,000 connections; then one account guessed at from 10,000 client
# addresses for an hour of stepped time (bench/account_guessing.cpp). Prints a table and writes it
# to bench/results/server.md; reported, never asserted.
#   bench/server_bench.sh
# BENCH_SECONDS (10), BENCH_WARMUP_SECONDS (2), BENCH_SERVER_THREADS (16), BENCH_ACCOUNTS (8) and
# BENCH_CONNECTIONS ("32 1000") change the run; BENCH_RESULTS names another file for the table.
set -euo pipefail
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
cd "$(dirname "$0")/.."
root="$PWD"

seconds="${BENCH_SECONDS:-10}"
warmup="${BENCH_WARMUP_SECONDS:-2}"
server_threads="${BENCH_SERVER_THREADS:-16}"
account_count="${BENCH_ACCOUNTS:-8}"
wrk_threads=2
connection_counts="${BENCH_CONNECTIONS:-32 1000}"
server_exe="$root/build/release/server/velmora-earnings-server"
guessing_exe="$root/build/release/bench/account_guessing"
results="${BENCH_RESULTS:-$root/bench/results/server.md}"

# The first pass builds and checks the tools, then runs the measurements again inside a throwaway
# PostgreSQL cluster, which scripts/with-postgres removes afterwards whatever happens.
if [ "${1:-}" != "--measure" ]; then
  for tool in nginx wrk curl; do
    if ! command -v "$tool" >/dev/null; then
      echo "server_bench: $tool is not installed (scripts/setup)" >&2
      exit 1
    fi
  done
  timeout 1200 ./scripts/build release velmora-earnings-server account_guessing
  exec ./scripts/with-postgres "$self" --measure
fi

if [ -z "${VELMORA_TEST_PG_URL:-}" ]; then
  echo "server_bench: --measure runs under scripts/with-postgres" >&2
  exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-bench-XXXXXX")"
# As root, nginx's workers run as nobody, which cannot enter a mktemp folder (mode 0700): the
# static file gets a folder of its own that anyone may read; the rest stays private.
www="$(mktemp -d "${TMPDIR:-/tmp}/velmora-bench-www-XXXXXX")"
chmod 755 "$www"
nginx_pid=""
server_pid=""

source "$root/bench/stop_process.sh"

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  stop "$server_pid"
  stop "$nginx_pid"
  rm -rf "$work" "$www"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# The static file is about the size of a sign-in reply, so both sides move the same bytes.
printf '[1843097321,"bench1@example.com",86400,1.440000,0]' >"$www/display.json"
chmod 644 "$www/display.json"
static_bytes="$(wc -c <"$www/display.json")"

start_nginx() {
  mkdir -p "$work/nginx/temp"
  local port
  for _ in 1 2 3 4 5 6 7 8; do
    port=$(( 20000 + RANDOM % 40000 ))
    port_in_use "$port" && continue
    # One access-log line per request, as the earnings server logs every request.
    cat >"$work/nginx/nginx.conf" <<EOF
daemon off;
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 4096; }
http {
  access_log $work/nginx/access.log;
  client_body_temp_path $work/nginx/temp/body;
  proxy_temp_path $work/nginx/temp/proxy;
  fastcgi_temp_path $work/nginx/temp/fastcgi;
  uwsgi_temp_path $work/nginx/temp/uwsgi;
  scgi_temp_path $work/nginx/temp/scgi;
  default_type application/json;
  server {
    listen 127.0.0.1:$port;
    root $www;
  }
}
EOF
    nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" &
    nginx_pid=$!
    for _ in $(seq 50); do
      if [ "$(curl -s --max-time 2 -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/display.json" || true)" = 200 ]; then
        nginx_base="http://127.0.0.1:$port"
        return 0
      fi
      kill -0 "$nginx_pid" 2>/dev/null || break
      sleep 0.1
    done
    stop "$nginx_pid"
    nginx_pid=""
  done
  echo "server_bench: nginx did not start:" >&2
  cat "$work/nginx/error.log" >&2 || true
  return 1
}

# Starts the server on a port the system chooses and waits for its start-up line.
start_server() {
  local db="$1"
  : >"$work/server.out"
  # wrk's connections all come from 127.0.0.1, and its uploads from a few accounts: the limits per
  # address and per account are lifted, the speed of the work behind them is measured.
  "$server_exe" --listen 127.0.0.1:0 --db "$db" --threads "$server_threads" --mail-dir "$work/mail" \
    --max-connections-per-address 4000 --uploads-per-minute 1000000 \
    >"$work/server.out" 2>"$work/server.log" &
  server_pid=$!
  local line=""
  for _ in $(seq 100); do
    line="$(head -n 1 "$work/server.out")"
    [ -n "$line" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ ! "$line" =~ listening\ on\ 127\.0\.0\.1:([0-9]+) ]]; then
    echo "server_bench: the earnings server did not start:" >&2
    tail -n 20 "$work/server.log" >&2 || true
    return 1
  fi
  server_base="http://127.0.0.1:${BASH_REMATCH[1]}"
  api="$server_base/public/api/"
}

# Registers the accounts the load is spread over; their ids are random, so they come from the
# replies.
register_accounts() {
  local engine="$1" i reply
  ids=()
  for i in $(seq "$account_count"); do
    reply="$(curl -sS --max-time 5 -D "$work/headers" -X POST -H 'Content-Type: application/json' -H 'Accept: application/json' \
      --data "{\"game_id\":2,\"email\":\"bench$i.$engine@example.com\",\"time_played\":10,\"total_cash\":0.001,\"cash_out\":0}" \
      "${api}store?")"
    if [[ ! "$reply" =~ ^\[\"Successfully\",([0-9]+)\]$ ]]; then
      echo "server_bench: registration answered $reply" >&2
      return 1
    fi
    # Each account with the token of its device: every request of the load carries it.
    ids+=("${BASH_REMATCH[1]}:$(sed -n 's/^[Xx]-[Dd]evice-[Tt]oken: *\([0-9a-f]*\).*/\1/p' "$work/headers")")
  done
}

# One request of each kind by hand, so that a run of refusals is not measured as throughput.
check_replies() {
  local id="${ids[0]%%:*}" auth="Authorization: Bearer ${ids[0]#*:}" reply
  reply="$(curl -sS --max-time 5 -H "$auth" "${api}display/$id")"
  if [[ ! "$reply" == "[$id,\""* ]]; then
    echo "server_bench: display/$id answered $reply" >&2
    return 1
  fi
  reply="$(curl -sS --max-time 5 -X POST -H 'Content-Type: application/json' -H "$auth" \
    --data "{\"id\":$id,\"time_played\":1000000,\"total_cash\":0.001}" "${api}update?")"
  if [[ ! "$reply" == '["Successfully",'* ]]; then
    echo "server_bench: update? answered $reply" >&2
    return 1
  fi
}

# Every request of a run comes from this script, the static file's too, so that the load
# generator does the same work per request on both sides.
lua="$root/bench/wrk_requests.lua"

rows="$work/rows"
: >"$rows"

# measure ENGINE CONNECTIONS LABEL KIND BASE PATH: a warm-up, then the measured run; appends one row.
measure() {
  local engine="$1" connections="$2" label="$3" kind="$4" base="$5" path="$6"
  export BENCH_KIND="$kind" BENCH_PATH="$path" BENCH_IDS="${ids[*]:-}"
  timeout $(( warmup + 30 )) wrk -t"$wrk_threads" -c"$connections" -d"${warmup}s" -s "$lua" "$base/" >/dev/null
  timeout $(( seconds + 30 )) wrk -t"$wrk_threads" -c"$connections" -d"${seconds}s" -s "$lua" "$base/" \
    >"$work/wrk.out"
  local summary
  summary="$(grep '^BENCH ' "$work/wrk.out")" || {
    echo "server_bench: wrk gave no summary:" >&2
    cat "$work/wrk.out" >&2
    return 1
  }
  echo "$engine|$connections|$label|${summary#BENCH }" >>"$rows"
  echo "  $engine $connections $label: ${summary#BENCH }" >&2
}

run_engine() {
  local engine="$1" db="$2"
  echo "server_bench: $engine" >&2
  start_server "$db"
  register_accounts "$engine"
  check_replies
  # nginx first, so that each ratio is against a figure taken a minute before at most.
  local connections
  for connections in $connection_counts; do
    measure "$engine" "$connections" "nginx static file ($static_bytes B)" static "$nginx_base" /display.json
    measure "$engine" "$connections" 'GET display/<id>' display "$server_base" /public/api/
    measure "$engine" "$connections" 'POST update?' update "$server_base" /public/api/
  done
  stop "$server_pid"
  server_pid=""
}

started_at="$(date -u '+%Y-%m-%d %H:%M UTC')"
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
start_nginx
run_engine sqlite "sqlite:$work/earnings.sqlite"
run_engine postgresql "$VELMORA_TEST_PG_URL"
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

# rows: engine|connections|label|requests duration_us p50_us p99_us status_errors socket_errors
table="$(awk -F'|' '
  function ms(us) { return sprintf("%.2f", us / 1000) }
  {
    split($4, f, " ")
    rps = f[1] / (f[2] / 1e6)
    key = $1 "/" $2
    if ($3 ~ /^nginx/) nginx[key] = rps
    ratio = nginx[key] > 0 ? sprintf("%.3f", rps / nginx[key]) : "-"
    errors = f[5] + f[6]
    note = errors > 0 ? sprintf(" (%d failed: %d status, %d socket)", errors, f[5], f[6]) : ""
    printf "| %s | %s | %s | %.0f | %s | %s | %s%s |\n", $1, $2, $3, rps, ms(f[3]), ms(f[4]), ratio, note
  }' "$rows")"
guessing="$("$guessing_exe" 10000 60)"

mkdir -p "$(dirname "$results")"
{
  echo "# Earnings server beside nginx on 127.0.0.1"
  echo
  echo "\`bench/server_bench.sh\`, $started_at: wrk -t$wrk_threads -d${seconds}s after a ${warmup}s warm-up, at each connection count;"
  echo "$(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')), load average $load_before before and $load_after after."
  echo
  echo "The machine is shared with seven other sessions' builds and tests and its speed drifts 2x within"
  echo "minutes: compare each row with the nginx row measured just before it, not across runs."
  echo
  echo "| storage | connections | target | req/s | p50 (ms) | p99 (ms) | ratio to nginx |"
  echo "|---|---|---|---|---|---|---|"
  echo "$table"
  echo
  echo "- Server: release build, \`--threads $server_threads\`, one log line per request to a file; nginx"
  echo "  $(nginx -v 2>&1 | sed 's/.*nginx\///'), \`worker_processes auto\`, access log to a file."
  echo "- Load: $account_count accounts, requests rotated over them; \`update?\` sends a total far ahead"
  echo "  of the server's, so after the first each upload credits what real time allows (mostly 0) but"
  echo "  still runs its write transaction."
  echo "- The connections are held by the server's I/O threads; its $server_threads workers do the database work."
  echo "- SQLite: a file on $(df -T "$work" | awk 'NR == 2 { print $2 }'), WAL, \`synchronous=FULL\`; PostgreSQL 15: the throwaway cluster"
  echo "  of \`scripts/with-postgres\`, which runs with \`fsync=off\` and \`synchronous_commit=off\`, so its"
  echo "  writes are not durable and its \`update?\` figure is above what a production cluster gives."
  echo
  echo "## One account guessed at from 10,000 addresses"
  echo
  echo "\`bench/account_guessing.cpp\`: the protocol's own handlers on SQLite in memory, the clock stepped by"
  echo "hand through one hour; each of 10,000 client addresses, within its own limit, looks the owner's"
  echo "address up and guesses a code once a minute:"
  echo
  echo "    $guessing"
  echo
  echo "A code is mailed only after the account's back-off (1, 2, 4 minutes, at most 4 an hour) and each"
  echo "takes five tries, so the account sees at most 20 guesses and 4 mails an hour, however many"
  echo "addresses ask; before, every look-up mailed a fresh code with five new tries (the attack the"
  echo "issue measured: 737,677 guesses weighed in 300 s, a code found, 247,986 mails)."
} >"$results"

echo
cat "$results"
