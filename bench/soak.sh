#!/usr/bin/env bash
# The soak run: the bot plays all twenty missions ten times, each time with another seed, while the
# game's memory is watched. Fails (exit 1) on a crash, on an "[error]" line in the game's log, or
# on memory that keeps growing from one loop to the next; reports peak memory per loop and per
# mission in bench/results/soak.md.
#
# Two ways of looping: ten processes, each on a fresh data folder (what `--missions all` plays);
# and, when the game has `--soak N`, one process playing the campaign ten times over, which is
# where memory kept from one loop to the next shows.
#
#   bench/soak.sh                       release build in build/release, seeds 1..10
#   SOAK_BUILD_DIR=build/x SOAK_LOOPS=3 SOAK_SEED=7 bench/soak.sh
#   SOAK_MAX_GROWTH_KIB=4096            growth of resident memory allowed from loop 2 to the last
set -euo pipefail
cd "$(dirname "$0")/.."

build="${SOAK_BUILD_DIR:-build/release}"
loops="${SOAK_LOOPS:-10}"
first_seed="${SOAK_SEED:-1}"
max_growth_kib="${SOAK_MAX_GROWTH_KIB:-4096}"
report=bench/results/soak.md

if [ ! -f "$build/build.ninja" ]; then
  cmake --preset release -B "$build" >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target velmora >/dev/null
game="$build/src/app/velmora"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Runs the game with the given arguments, reading its memory every 10 ms and each time it prints a
# mission's line. Leaves in $work/NAME: out, err, code, start (the time it started), samples
# ("time rss_kib hwm_kib") and missions ("time rss_kib hwm_kib line"; rss "-" for a line first
# seen after the game had ended, when its memory could no longer be read).
watch_run() {
  local name="$1"; shift
  local dir="$work/$name"
  mkdir -p "$dir"
  : > "$dir/samples"; : > "$dir/missions"; : > "$dir/out"
  echo "$EPOCHREALTIME" > "$dir/start"
  "$game" "$@" > "$dir/out" 2> "$dir/err" &
  local pid=$! seen=0 rss hwm key value rest now last_rss=0 last_hwm=0
  local -a lines
  while kill -0 "$pid" 2>/dev/null; do
    rss=0 hwm=0
    { while read -r key value rest; do
        case "$key" in
          VmRSS:) rss=$value ;;
          VmHWM:) hwm=$value ;;
        esac
      done < "/proc/$pid/status"; } 2>/dev/null || true
    now=$EPOCHREALTIME
    # A read of the status file can miss; a mission line then takes the latest good sample.
    if [ "$rss" -gt 0 ]; then
      echo "$now $rss $hwm" >> "$dir/samples"
      last_rss=$rss last_hwm=$hwm
    fi
    mapfile -t lines < "$dir/out"
    while [ "$seen" -lt "${#lines[@]}" ]; do
      echo "$now $last_rss $last_hwm ${lines[$seen]}" >> "$dir/missions"
      seen=$((seen + 1))
    done
    sleep 0.01
  done
  local code=0
  wait "$pid" || code=$?
  echo "$code" > "$dir/code"
  mapfile -t lines < "$dir/out"
  while [ "$seen" -lt "${#lines[@]}" ]; do
    echo "$EPOCHREALTIME - - ${lines[$seen]}" >> "$dir/missions"
    seen=$((seen + 1))
  done
}

mib() { if [ "$1" = "-" ] || [ -z "$1" ]; then echo "-"; else echo "scale=1; $1 / 1024" | bc -l; fi; }
# The missions won among mission lines on stdin (a mission won after a retry counts once).
won_of() { grep '"result":"won"' | sed -n 's/.*"mission":\([0-9]*\).*/\1/p' | sort -un | wc -l; }

failures=()
check_run() {  # name, what to call it in the verdict
  local dir="$work/$1" code errors
  code=$(cat "$dir/code")
  errors=$(grep -c '\[error\]' "$dir/err" || true)
  if [ "$code" -ne 0 ]; then failures+=("$2: exit code $code"); fi
  if [ "$errors" -gt 0 ]; then
    failures+=("$2: $errors error line(s) in the log, first: $(grep -m 1 '\[error\]' "$dir/err")")
  fi
}

{
  echo "# Soak: the twenty missions, $loops times over"
  echo
  echo "\`bench/soak.sh\`, $(date -u '+%Y-%m-%d %H:%M') UTC, $(nproc) cores, release build"
  echo "(\`$game\`), seeds $first_seed..$((first_seed + loops - 1)), the bot playing headless and offline."
  echo "Memory is the game's resident set (VmRSS), read every 10 ms and at each mission's line;"
  echo "the peak of a process is the kernel's high-water mark (VmHWM)."
} > "$report"

# ---- One process per loop, each from a fresh store ----
{
  echo
  echo "## One process per loop (\`--missions all\`, a fresh data folder each)"
  echo
  echo "| loop | seed | exit | missions won | mission lines | error lines | wall s | peak RSS (MiB) |"
  echo "|---|---|---|---|---|---|---|---|"
} >> "$report"
for loop in $(seq "$loops"); do
  seed=$((first_seed + loop - 1))
  name="process-$loop"
  mkdir -p "$work/data-$loop"
  watch_run "$name" --headless --bot --missions all --seed "$seed" --offline --data-dir "$work/data-$loop"
  dir="$work/$name"
  check_run "$name" "process of loop $loop (seed $seed)"
  peak=$(awk 'BEGIN { m = 0 } $3 > m { m = $3 } END { print m }' "$dir/samples")
  wall=$(awk -v s="$(cat "$dir/start")" 'END { printf "%.2f", $1 - s }' "$dir/missions")
  printf '| %s | %s | %s | %s/20 | %s | %s | %s | %s |\n' "$loop" "$seed" "$(cat "$dir/code")" \
    "$(cut -d' ' -f4- "$dir/missions" | won_of)" "$(wc -l < "$dir/out")" \
    "$(grep -c '\[error\]' "$dir/err" || true)" "$wall" "$(mib "$peak")" >> "$report"
done

# ---- One process, the campaign played again and again ----
if "$game" --help | grep -q -- '--soak'; then
  mkdir -p "$work/data-soak"
  watch_run soak --headless --bot --missions all --soak "$loops" --seed "$first_seed" --offline \
    --data-dir "$work/data-soak"
  dir="$work/soak"
  check_run soak "the one process of $loops loops"
  # Loop of each mission line: a new loop starts where the mission number drops (back to 1).
  awk '{ m = $0; sub(/.*"mission":/, "", m); sub(/,.*/, "", m); m += 0
         if (NR > 1 && m < prev) loop++; prev = m; print loop + 1, $0 }' "$dir/missions" > "$dir/loops"
  {
    echo
    echo "## One process, $loops loops (\`--missions all --soak $loops\`, one data folder)"
    echo
    echo "| loop | seed | missions won | mission lines | wall s | RSS after its first mission (MiB) | peak RSS in the loop (MiB) |"
    echo "|---|---|---|---|---|---|---|"
  } >> "$report"
  loop_start=$(cat "$dir/start")
  declare -A first_rss=() loop_peak=()
  for loop in $(seq "$loops"); do
    rows=$(awk -v l="$loop" '$1 == l' "$dir/loops")
    if [ -z "$rows" ]; then
      echo "| $loop | $((first_seed + loop - 1)) | not played | | | | |" >> "$report"
      continue
    fi
    loop_end=$(echo "$rows" | tail -n 1 | cut -d' ' -f2)
    first_rss[$loop]=$(echo "$rows" | head -n 1 | cut -d' ' -f3)
    loop_peak[$loop]=$(awk -v a="$loop_start" -v b="$loop_end" 'BEGIN { m = 0 } $1 > a && $1 <= b && $2 > m { m = $2 } END { print m }' "$dir/samples")
    printf '| %s | %s | %s/20 | %s | %.2f | %s | %s |\n' "$loop" "$((first_seed + loop - 1))" \
      "$(echo "$rows" | cut -d' ' -f5- | won_of)" "$(echo "$rows" | wc -l)" \
      "$(echo "$loop_end - $loop_start" | bc -l)" "$(mib "${first_rss[$loop]}")" "$(mib "${loop_peak[$loop]}")" >> "$report"
    loop_start=$loop_end
  done
  {
    echo
    echo "Peak RSS of the whole process: $(mib "$(awk 'BEGIN { m = 0 } $3 > m { m = $3 } END { print m }' "$dir/samples")") MiB."
    echo
    echo "RSS after each mission (MiB) in the first and the last loop (\"-\": the game had already ended; the last mission's figure may show it ending):"
    echo
    echo "| mission | loop 1 | loop $loops |"
    echo "|---|---|---|"
    for mission in $(seq 20); do
      first=$(awk -v m="\"mission\":$mission," '$1 == 1 && index($0, m)' "$dir/loops" | tail -n 1 | cut -d' ' -f3)
      final=$(awk -v l="$loops" -v m="\"mission\":$mission," '$1 == l && index($0, m)' "$dir/loops" | tail -n 1 | cut -d' ' -f3)
      echo "| $mission | $(mib "$first") | $(mib "$final") |"
    done
  } >> "$report"
  # From the second loop on (the first one fills caches and pools), memory must stay level.
  if [ "$loops" -ge 3 ] && [ -n "${loop_peak[2]:-}" ] && [ -n "${loop_peak[$loops]:-}" ]; then
    peak_growth=$((loop_peak[$loops] - loop_peak[2]))
    first_growth=$((first_rss[$loops] - first_rss[2]))
    {
      echo
      echo "Growth from loop 2 to loop $loops: peak RSS $peak_growth KiB, RSS after the first mission $first_growth KiB (allowed: $max_growth_kib KiB)."
    } >> "$report"
    if [ "$peak_growth" -gt "$max_growth_kib" ] || [ "$first_growth" -gt "$max_growth_kib" ]; then
      failures+=("memory grew from loop 2 to loop $loops in one process: peak by $peak_growth KiB, after the first mission by $first_growth KiB")
    fi
  fi
else
  {
    echo
    echo "## One process, $loops loops"
    echo
    echo "Not run: this build of the game has no \`--soak N\` option."
  } >> "$report"
fi

{
  echo
  if [ "${#failures[@]}" -eq 0 ]; then
    echo "Verdict: no crash, no error line in the log, no growth of memory from loop to loop."
  else
    echo "Verdict: FAILED"
    for f in "${failures[@]}"; do echo "- $f"; done
  fi
} >> "$report"
cat "$report"
[ "${#failures[@]}" -eq 0 ]
