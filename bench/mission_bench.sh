#!/usr/bin/env bash
# Mission 20 played headless by the bot, one try per run (--retries 0) on a fresh store each time:
# simulated seconds per wall-clock second (over the mission, from the briefing's OK to its end, by
# the bot's wall_ms, and over the whole process), the engine's frame alone (the bot's screen and
# sight rays, which are test equipment, measured beside it), and peak memory. Every try is a row,
# won or not. A benchmark: it reports, it asserts nothing. Writes bench/results/mission.md.
#   MISSION_BENCH_RUNS     runs, with seeds 1, 2, ... (default 3)
#   MISSION_BENCH_HUNTERS  the fight's hunters instead of the mission's own (a bench option of the
#                          game, --hunters; default: the mission's)
#   MISSION_BENCH_CPU      a core to pin every run to (taskset), so that runs compare
#   VELMORA_GAME           the executable (default: the release build's, built first)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${VELMORA_GAME:-}" ]; then
  ./scripts/build release velmora >/dev/null
fi
game="${VELMORA_GAME:-build/release/src/app/velmora}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pin=()
[ -n "${MISSION_BENCH_CPU:-}" ] && pin=(taskset -c "$MISSION_BENCH_CPU")
hunters=()
[ -n "${MISSION_BENCH_HUNTERS:-}" ] && hunters=(--hunters "$MISSION_BENCH_HUNTERS")

runs="${MISSION_BENCH_RUNS:-3}"
load="$(cut -d ' ' -f 1-3 /proc/loadavg)"
{
  echo "# Mission 20, headless, bot player, one try a run"
  echo
  echo "\`bench/mission_bench.sh\`, $(date -u '+%Y-%m-%d %H:%M') UTC, $(nproc) cores (load average $load when it"
  echo "started), ${VELMORA_GAME:+the executable in VELMORA_GAME (}release build${VELMORA_GAME:+)}${pin:+, pinned to core $MISSION_BENCH_CPU}${hunters:+, ${MISSION_BENCH_HUNTERS} hunters}."
  echo "Each run: a fresh store with missions 1 to 19 won and the rifle bought, \`--retries 0\`, seed = run."
  echo "Engine frame: the mean and worst of the fight's frames, the engine alone (\`--frame-stats\`)."
  echo
  echo "| run | result | game seconds | mission wall ms | game s per wall s (mission) | engine frame mean / worst (ms) | bot beside it (ms a frame) | process wall seconds | game s per wall s (process) | peak RSS (MiB) |"
  echo "|---|---|---|---|---|---|---|---|---|---|"
} > bench/results/mission.md
for run in $(seq "$runs"); do
  data="$work/run$run"
  mkdir -p "$data"
  # A store in which missions 1 to 19 are won, so that mission 20 is open, and the rifle bought on
  # the way, as a player who got there has it (kind 0 is an integer).
  sqlite3 "$data/settings.db" "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;
    INSERT INTO settings VALUES ('Unlock', 0, 19), ('UnlockStatus', 0, 19), ('Gun0', 0, 1), ('Gun3', 0, 1);"
  start=$(date +%s.%N)
  "${pin[@]}" /usr/bin/time -f '%M' -o "$data/rss" "$game" --headless --bot --mission 20 --retries 0 --seed "$run" \
    "${hunters[@]}" --offline --data-dir "$data" --config "$data/none.conf" --frame-stats >"$data/out.txt" 2>/dev/null || true
  end=$(date +%s.%N)
  wall=$(echo "$end - $start" | bc -l)
  line=$(grep -E '^\{"mission":20' "$data/out.txt" | tail -n 1 || true)
  fight=$(grep -E '^velmora: fight: ' "$data/out.txt" | tail -n 1 || true)
  seconds=$(echo "$line" | sed -n 's/.*"seconds":\([0-9]*\).*/\1/p')
  wall_ms=$(echo "$line" | sed -n 's/.*"wall_ms":\([0-9]*\).*/\1/p')
  result=$(echo "$line" | sed -n 's/.*"result":"\([a-z]*\)".*/\1/p')
  reason=$(echo "$line" | sed -n 's/.*"reason":"\([a-z]*\)".*/\1/p')
  mean=$(echo "$fight" | sed -n 's/.*; mean \([0-9.]*\) ms.*/\1/p')
  worst=$(echo "$fight" | sed -n 's/.*worst \([0-9.]*\) ms.*/\1/p')
  bot=$(echo "$fight" | sed -n 's/.*the bot beside it \([0-9.]*\) ms.*/\1/p')
  rss=$(( $(cat "$data/rss" 2>/dev/null || echo 0) / 1024 ))
  if [ -n "$seconds" ] && [ -n "$wall_ms" ] && [ "$wall_ms" -gt 0 ]; then
    mission_ratio=$(printf '%.0f' "$(echo "$seconds * 1000 / $wall_ms" | bc -l)")
    ratio=$(printf '%.0f' "$(echo "$seconds / $wall" | bc -l)")
  else
    mission_ratio="-"
    ratio="-"
  fi
  printf '| %s | %s | %s | %s | %s | %s / %s | %s | %.2f | %s | %s |\n' "$run" "${result:-none}${reason:+ ($reason)}" \
    "${seconds:--}" "${wall_ms:--}" "$mission_ratio" "${mean:--}" "${worst:--}" "${bot:--}" "$wall" "$ratio" "$rss" \
    >> bench/results/mission.md
done
cat bench/results/mission.md
