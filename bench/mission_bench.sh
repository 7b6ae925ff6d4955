#!/usr/bin/env bash
# Mission 20 played headless by the bot: simulated seconds per wall-clock second (over the mission,
# from the briefing's OK to its end, by the bot's wall_ms, and over the whole process) and peak memory.
# A benchmark: it reports, it asserts nothing. Writes bench/results/mission.md.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build release velmora >/dev/null
game=build/release/src/app/velmora
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

# A store in which missions 1 to 19 are won, so that mission 20 is open, and the rifle bought on
# the way, as a player who got there has it (kind 0 is an integer).
sqlite3 "$data/settings.db" "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;
  INSERT INTO settings VALUES ('Unlock', 0, 19), ('UnlockStatus', 0, 19), ('Gun0', 0, 1), ('Gun3', 0, 1);"

runs="${MISSION_BENCH_RUNS:-3}"
{
  echo "# Mission 20, headless, bot player"
  echo
  echo "\`bench/mission_bench.sh\`, $(date -u '+%Y-%m-%d %H:%M') UTC, $(nproc) cores, release build."
  echo
  echo "| run | result | game seconds | mission wall ms | game s per wall s (mission) | process wall seconds | game s per wall s (process) | peak RSS (MiB) |"
  echo "|---|---|---|---|---|---|---|---|"
} > bench/results/mission.md
for run in $(seq "$runs"); do
  start=$(date +%s.%N)
  line=$(/usr/bin/time -f '%M' -o "$data/rss" "$game" --headless --bot --mission 20 --seed "$run" \
           --offline --data-dir "$data" 2>/dev/null | tail -n 1)
  end=$(date +%s.%N)
  wall=$(echo "$end - $start" | bc -l)
  seconds=$(echo "$line" | sed -n 's/.*"seconds":\([0-9]*\).*/\1/p')
  wall_ms=$(echo "$line" | sed -n 's/.*"wall_ms":\([0-9]*\).*/\1/p')
  result=$(echo "$line" | sed -n 's/.*"result":"\([a-z]*\)".*/\1/p')
  rss=$(( $(cat "$data/rss") / 1024 ))
  ratio=$(echo "$seconds / $wall" | bc -l)
  mission_ratio=$(echo "$seconds * 1000 / $wall_ms" | bc -l)
  printf '| %s | %s | %s | %s | %.0f | %.2f | %.0f | %s |\n' "$run" "$result" "$seconds" "$wall_ms" "$mission_ratio" \
    "$wall" "$ratio" "$rss" \
    >> bench/results/mission.md
done
cat bench/results/mission.md
