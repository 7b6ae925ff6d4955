#!/usr/bin/env bash
# The looks' cost: mission 20 in the window under Xvfb with Mesa's software renderer (llvmpipe),
# the bot playing, at 1280x720 and 2340x1080, the game as it was before the looks (LOOKS_BEFORE_GAME,
# an executable built from an earlier commit) and as it is, at each graphics preset; runs
# interleaved, so that the machine's drift falls on both alike. Reports per run the frame time and
# its parts (the engine's frame, the UI's layout, the drawing until the pixels are ready, the swap),
# the CPU time the world view spends making its geometry before any GL call, and the world's draw
# calls, triangles and GPU memory a frame. A benchmark: it reports, it asserts nothing. Writes its
# section of bench/results/frame.md (between the looks' markers; the rest of the file is left).
#   LOOKS_BENCH_RUNS    rounds (default 2)
#   LOOKS_BEFORE_GAME   the earlier executable (none: only the current one is measured)
#   VELMORA_GAME        the current executable (default: the release build's, built first)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${VELMORA_GAME:-}" ]; then
  ./scripts/build release velmora >/dev/null
fi
game="${VELMORA_GAME:-build/release/src/app/velmora}"
before="${LOOKS_BEFORE_GAME:-}"
work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 2400x1200x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "looks_bench: Xvfb did not start" >&2; exit 1; }
display=":$(head -n 1 "$work/display")"
runs="${LOOKS_BENCH_RUNS:-2}"
load="$(cut -d ' ' -f 1-3 /proc/loadavg)"
renderer=""
rows=()
n=0
# One run: which (before/after), the executable, the window, the preset (0 low, 1 medium, 2 high).
run_one() {
  local which=$1 exe=$2 window=$3 preset=$4
  n=$((n + 1))
  local data="$work/run$n"
  mkdir -p "$data"
  sqlite3 "$data/settings.db" "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;
    INSERT INTO settings VALUES ('Unlock', 0, 19), ('UnlockStatus', 0, 19), ('Gun0', 0, 1), ('Gun3', 0, 1),
    ('settings.graphicsQuality', 0, $preset);"
  DISPLAY="$display" LIBGL_ALWAYS_SOFTWARE=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    "$exe" --bot --mission 20 --retries 0 --seed 1 --offline --data-dir "$data" --config "$data/none.conf" \
    --window "$window" --frame-stats --frames 1500 >"$data/out.txt" 2>&1 || true
  local stats world
  stats=$(grep -E '^velmora: gameplay: ' "$data/out.txt" | tail -n 1 || true)
  world=$(grep -E '^velmora: world: ' "$data/out.txt" | tail -n 1 || true)
  [ -z "$renderer" ] && renderer=$(grep -o 'Front end: .*' "$data/out.txt" | head -n 1 | sed 's/^Front end: //')
  local mean parts p95 calls tris build mib
  mean=$(echo "$stats" | sed -n 's/.*; mean \([0-9.]*\) ms.*/\1/p')
  parts=$(echo "$stats" | sed -n 's/.* ms (\([^)]*\)).*/\1/p')
  p95=$(echo "$stats" | sed -n 's/.*p95 \([0-9.]*\) ms.*/\1/p')
  calls=$(echo "$world" | sed -n 's/.*draw calls mean \([0-9]*\), most \([0-9]*\).*/\1 (\2)/p')
  tris=$(echo "$world" | sed -n 's/.*triangles mean \([0-9]*\), most \([0-9]*\).*/\1 (\2)/p')
  build=$(echo "$world" | sed -n 's/.*CPU mean \([0-9.]*\) ms, p95 \([0-9.]*\) ms.*/\1 (\2)/p')
  mib=$(echo "$world" | sed -n 's/.*shadow map \([0-9.]*\) MiB.*/\1/p')
  local names=(low medium high)
  rows+=("| $which | $window | ${names[$preset]} | ${mean:-?} | ${parts:-?} | ${p95:-?} | ${build:-not measured} | ${calls:-not counted} | ${tris:-not counted} | ${mib:-?} |")
}
for round in $(seq "$runs"); do
  for window in 1280x720 2340x1080; do
    [ -n "$before" ] && run_one before "$before" "$window" 2
    run_one after "$game" "$window" 2
  done
  for window in 1280x720 2340x1080; do
    run_one after "$game" "$window" 1
    run_one after "$game" "$window" 0
  done
done
section="$work/section.md"
{
  echo "<!-- looks: written by bench/looks_bench.sh -->"
  echo "## The looks: mission 20 before and after, 1280x720 and 2340x1080, each preset"
  echo
  echo "\`bench/looks_bench.sh\`, $(date -u '+%Y-%m-%d %H:%M') UTC, $(nproc) cores (load average $load when it"
  echo "started), release builds, Xvfb, seed 1, the first 1,500 frames of the mission (briefing and fight),"
  echo "runs interleaved; renderer: ${renderer:-unknown}."
  echo
  echo "Frame time and its parts as \`--frame-stats\` gives them; \"world geometry (CPU)\" is the time the"
  echo "world view spends each frame making the frame's geometry (reading the scene, posing the figures,"
  echo "building effects) before any GL call, mean (p95): the game's side of the frame apart from the"
  echo "driver. Draw calls and triangles are the world's a frame, mean (most), the shadow pass included;"
  echo "the city's runs count one call each, as on OpenGL ES. GPU memory is the world's vertex buffers,"
  echo "instance buffer and shadow map (the materials are worked out in the shader: no textures)."
  echo
  echo "| build | window | preset | mean (ms) | of which (ms) | p95 (ms) | world geometry, CPU (ms) | draw calls | triangles | GPU MiB |"
  echo "|---|---|---|---|---|---|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
  echo "<!-- /looks -->"
} >"$section"
out=bench/results/frame.md
touch "$out"
# Replace the old section, or add it at the end.
python3 - "$out" "$section" <<'PY'
import sys, re
out, section = sys.argv[1], open(sys.argv[2]).read()
text = open(out).read()
pattern = re.compile(r"<!-- looks: .*?<!-- /looks -->\n?", re.S)
text = pattern.sub(lambda m: section, text) if pattern.search(text) else text.rstrip("\n") + "\n\n" + section
open(out, "w").write(text)
PY
cat "$section"
