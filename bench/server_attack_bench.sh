#!/usr/bin/env bash
# The earnings server attacked from one machine, release build on SQLite: 10,000 idle keep-alive
# connections, 300 connections that drip their bytes, a 1 GiB request line and header; each
# beside honest sign-ins on fresh connections, whose latency is the figure, and the server's
# memory read from /proc. Prints a table and writes it to bench/results/server_attack.md;
# reported, never asserted.
#   bench/server_attack_bench.sh
# BENCH_SECONDS (10), BENCH_IDLE (10000) and BENCH_SLOW (300) change the run.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

seconds="${BENCH_SECONDS:-10}"
idle="${BENCH_IDLE:-10000}"
slow="${BENCH_SLOW:-300}"
results="${BENCH_RESULTS:-$root/bench/results/server_attack.md}"
server_exe="$root/build/release/server/velmora-earnings-server"
attack="$root/build/release/bench/server_attack"

timeout 1200 ./scripts/build release velmora-earnings-server server_attack
# Every idle connection is a descriptor on both sides.
ulimit -n "$(ulimit -Hn)"
if [ "$(ulimit -n)" -lt $(( idle + 1000 )) ]; then
  echo "server_attack_bench: ulimit -n is $(ulimit -n); $idle idle connections need more" >&2
  exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-attack-XXXXXX")"
server_pid=""
source "$root/bench/stop_process.sh"
cleanup() {
  local status=$?
  trap - EXIT INT TERM
  stop "$server_pid"
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$server_exe" --listen 127.0.0.1:0 --db "sqlite:$work/earnings.sqlite" --mail-dir "$work/mail" \
  >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do
  [[ "$(head -n 1 "$work/server.out")" =~ listening\ on\ 127\.0\.0\.1:([0-9]+) ]] && break
  sleep 0.1
done
port="${BASH_REMATCH[1]:?the server did not start}"
reply="$(curl -sS -D "$work/headers" -X POST \
  --data '{"game_id":2,"email":"bench@example.com","time_played":10,"total_cash":0.001,"cash_out":0}' \
  "http://127.0.0.1:$port/public/api/store?")"
[[ "$reply" =~ ^\[\"Successfully\",([0-9]+)\]$ ]] || { echo "registration answered $reply" >&2; exit 1; }
id="${BASH_REMATCH[1]}"
# The sign-ins carry the device token registration handed out.
BENCH_TOKEN="$(sed -n 's/^[Xx]-[Dd]evice-[Tt]oken: *\([0-9a-f]*\).*/\1/p' "$work/headers")"
export BENCH_TOKEN

# VmRSS and VmHWM of the server in KiB.
memory() { printf ' '; awk '/^VmRSS|^VmHWM/ { printf "%s=%s ", $1, $2 }' "/proc/$server_pid/status"; }
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$2"; }

rows=()
run_crowd() {
  local mode="$1" count="$2" before after line
  before="$(memory)"
  line="$("$attack" "$mode" "$port" "$count" "$seconds" "$id" | grep '^ATTACK')"
  after="$(memory)"
  echo "$line $after"
  rows+=("| $mode | $count | $(field held "$line") | $(field signins "$line") | $(field failed "$line") | $(field p50_ms "$line") | $(field p99_ms "$line") | $(field max_ms "$line") | $(( $(field VmRSS: "$after") / 1024 )) |")
}

run_crowd idle 0
run_crowd idle "$idle"
run_crowd slow "$slow"

line_rows=()
for kind in line header; do
  before="$(memory)"
  line="$("$attack" line "$port" $(( 1 << 30 )) "$kind" | grep '^ATTACK')"
  after="$(memory)"
  echo "$line before: $before after: $after"
  line_rows+=("| 1 GiB $kind | $(field accepted_before_refusal "$line") | $(field status "$line") | $(( $(field VmHWM: "$before") / 1024 )) | $(( $(field VmHWM: "$after") / 1024 )) |")
done

{
  echo "# Earnings server under attack"
  echo
  echo "\`bench/server_attack_bench.sh\` on $(date -u +%Y-%m-%d), $(nproc) cores, release build, SQLite, \`--threads 16\`."
  echo "Honest sign-ins: \`GET display/<id>\` on a fresh connection each, one after the other for ${seconds} s,"
  echo "while the crowd holds; latency from connect to the whole reply."
  echo
  echo "| crowd | connections | held / cut and back | sign-ins | failed | p50 ms | p99 ms | max ms | server RSS MiB |"
  echo "|---|---|---|---|---|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
  echo
  echo "- idle: keep-alive connections that send nothing (spread over 127.0.x.y, 200 per address,"
  echo "  under the cap of 256 per address); held = still connected and answered at the end."
  echo "- slow: connections that drip one header byte every 100 ms; the header time-out cuts each"
  echo "  after 5 s and it reconnects at once (the count of cuts)."
  echo
  echo "| attack | bytes the attacker got sent before the server closed | status | server peak RSS before (MiB) | after (MiB) |"
  echo "|---|---|---|---|---|"
  printf '%s\n' "${line_rows[@]}"
  echo
  echo "- The attacker tries to send 1 GiB; the server reads 8 KiB of header, answers, drops what"
  echo "  follows for at most 256 KiB and closes, so the attacker's sends fail. The bytes counted are"
  echo "  the ones the attacker's socket took (kernel buffers included)."
} >"$results"
cat "$results"
