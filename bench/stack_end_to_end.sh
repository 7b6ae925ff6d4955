#!/usr/bin/env bash
# The game's end-to-end tests (the bot playing the velmora executable, and a running game that
# registers through the menu, plays and uploads on exit) against the production stack of
# scripts/earnings-stack over https, instead of a plain local server. Writes what ran to
# bench/results/stack_end_to_end.md.
#   bench/stack_end_to_end.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
results="${BENCH_RESULTS:-$root/bench/results/stack_end_to_end.md}"

./scripts/build debug velmora velmora_tests velmora-earnings-server
# As root, PostgreSQL runs as postgres and nginx's workers as nobody: the folder must let them in.
work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-stack-XXXXXX")"
chmod 755 "$work"
cleanup() {
  local status=$?
  trap - EXIT INT TERM
  ./scripts/earnings-stack down --dir "$work" >/dev/null 2>&1 || true
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for _ in $(seq 20); do
  port=$(( 20000 + RANDOM % 40000 ))
  port_in_use "$port" || break
done
./scripts/earnings-stack up --dir "$work" --port "$port" >"$work/up.out"
export VELMORA_TEST_EARNINGS_URL="$(sed -n 's/^url=//p' "$work/up.out")"
export VELMORA_TEST_EARNINGS_CA="$(sed -n 's/^ca=//p' "$work/up.out")"
export VELMORA_TEST_EARNINGS_DB="postgresql://earnings@127.0.0.1:$(cat "$work/run/postgres.port")/earnings"

status=0
build/debug/tests/velmora_tests --gtest_filter='BotEndToEndTest.*:RunningGameTest.*' >"$work/tests.out" 2>&1 || status=$?
{
  echo "# The game's end-to-end tests against the earnings stack"
  echo
  echo "\`bench/stack_end_to_end.sh\`, $(date -u '+%Y-%m-%d %H:%M UTC'): \`scripts/earnings-stack\` (nginx with TLS, 2 server"
  echo "processes, PostgreSQL); the tests reach it at $VELMORA_TEST_EARNINGS_URL, the game with \`http_ca_file\` set to"
  echo "the stack's certificate authority."
  echo
  echo '```'
  grep -E '^\[ +(OK|FAILED|PASSED) ' "$work/tests.out" || true
  echo '```'
  echo
  echo "Requests nginx served, by status: $(awk '{ print $9 }' "$work/nginx/access.log" | sort | uniq -c | awk '{ printf "%s %s, ", $2, $1 }' | sed 's/, $//')."
} >"$results"
cat "$results"
exit "$status"
