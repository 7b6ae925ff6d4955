#!/usr/bin/env bash
# Frame time of mission 20 in the window: 1280x720 under Xvfb with Mesa's software renderer
# (llvmpipe), the bot playing. Mean and 95th-percentile frame time of the fight (the game's frame,
# the UI's layout, the drawing of the world and the UI until the pixels are ready, the swap) and the frames a
# second that makes. A benchmark: it reports, it asserts nothing. Writes bench/results/frame.md.
#   FRAME_BENCH_RUNS   runs (default 3)
#   VELMORA_GAME       the executable (default: the release build's, built first)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${VELMORA_GAME:-}" ]; then
  ./scripts/build release velmora >/dev/null
fi
game="${VELMORA_GAME:-build/release/src/app/velmora}"
work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A virtual X server on a display number of its own choosing.
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "frame_bench: Xvfb did not start" >&2; exit 1; }
display=":$(head -n 1 "$work/display")"

runs="${FRAME_BENCH_RUNS:-3}"
load="$(cut -d ' ' -f 1-3 /proc/loadavg)"  # other work on the machine slows the software renderer
out=bench/results/frame.md
renderer=""
rows=()
for run in $(seq "$runs"); do
  data="$work/run$run"
  mkdir -p "$data"
  # A player who has won missions 1 to 19, so that mission 20 is open, with the rifle bought on the
  # way (kind 0 is an integer).
  sqlite3 "$data/settings.db" "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;
    INSERT INTO settings VALUES ('Unlock', 0, 19), ('UnlockStatus', 0, 19), ('Gun0', 0, 1), ('Gun3', 0, 1);"
  DISPLAY="$display" LIBGL_ALWAYS_SOFTWARE=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    "$game" --bot --mission 20 --retries 0 --seed "$run" --offline --data-dir "$data" --config "$data/none.conf" \
    --window 1280x720 --frame-stats --frames 10800 >"$data/out.txt" 2>&1 || true
  stats=$(grep -E '^velmora: fight: ' "$data/out.txt" | tail -n 1 || true)
  if [ -z "$stats" ]; then
    echo "frame_bench: run $run printed no frame statistics for the mission (is the bot played in the window?):" >&2
    tail -n 20 "$data/out.txt" >&2
    exit 1
  fi
  [ -z "$renderer" ] && renderer=$(grep -o 'Front end: .*' "$data/out.txt" | head -n 1 | sed 's/^Front end: //')
  result=$(sed -n 's/.*"result":"\([a-z]*\)".*/\1/p' "$data/out.txt" | tail -n 1)
  frames=$(echo "$stats" | sed -n 's/.*fight: \([0-9]*\) frames.*/\1/p')
  mean=$(echo "$stats" | sed -n 's/.*; mean \([0-9.]*\) ms.*/\1/p')
  parts=$(echo "$stats" | sed -n 's/.* ms (\(game [0-9.]*, layout [0-9.]*, draw [0-9.]*, swap [0-9.]*\)).*/\1/p')
  p95=$(echo "$stats" | sed -n 's/.*p95 \([0-9.]*\) ms.*/\1/p')
  worst=$(echo "$stats" | sed -n 's/.*worst \([0-9.]*\) ms.*/\1/p')
  fps=$(echo "$stats" | sed -n 's/.* \([0-9.]*\) fps uncapped.*/\1/p')
  rows+=("| $run | ${result:-none} | $frames | $mean | $parts | $p95 | $worst | $fps |")
done

{
  echo "# Mission 20 in the window, Mesa's software renderer, 1280x720, bot player"
  echo
  echo "\`bench/frame_bench.sh\`, $(date -u '+%Y-%m-%d %H:%M') UTC, $(nproc) cores (load average $load when it"
  echo "started), ${VELMORA_GAME:+the executable in VELMORA_GAME (}release build${VELMORA_GAME:+)}, Xvfb;"
  echo "renderer: ${renderer:-unknown}."
  echo
  echo "Frame time is the game's frame plus the layout of the UI plus the drawing of the world and"
  echo "the UI until the pixels are ready (glFinish) plus the buffer swap, over the fight's frames"
  echo "(from the briefing's OK to the mission's end); frames a second are 1000 / mean, without the"
  echo "60 fps cap."
  echo
  echo "| run | result | frames | mean (ms) | of which (ms) | p95 (ms) | worst (ms) | fps |"
  echo "|---|---|---|---|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
} >"$out"
cat "$out"
