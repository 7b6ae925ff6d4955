#!/usr/bin/env bash
# The browser build's figures into bench/results/web.md: download sizes, start-up times, frames
# per second in headless Chromium (SwiftShader), beside the desktop build's mission 1 at the same
# sizes under Xvfb (Mesa's llvmpipe). Needs scripts/web-build and ./scripts/build release velmora.
set -euo pipefail
cd "$(dirname "$0")/.."
log="$(mktemp)"
./scripts/web-serve --no-build > "$log" 2>/dev/null &
serve=$!
trap 'kill $serve 2>/dev/null; wait $serve 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 100); do grep -q '^url=' "$log" && break; sleep 0.1; done
url="$(sed -n 's/^url=//p' "$log")"
(cd tests/web && [ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund --loglevel=error)
browser="$(node bench/web_bench.mjs "$url" build/web/page)"

desktop=""
for size in 844x390 2532x1170; do
  data="$(mktemp -d)"
  run="$(xvfb-run -a -s "-screen 0 2560x1200x24" build/release/src/app/velmora --bot --mission 1 --seed 2 --gles \
    --window "$size" --frame-stats --data-dir "$data" --offline 2>/dev/null || true)"
  line="$(grep -m 1 '^velmora: gameplay:' <<<"$run" || true)"
  json="$(grep -m 1 '^{"mission":1' <<<"$run" || true)"
  rm -rf "$data"
  # The bot steps 1/60 s of game time a frame: its game seconds over its wall time are frames/s.
  seconds="$(sed -n 's/.*"seconds":\([0-9.]*\).*/\1/p' <<<"$json")"
  wall_ms="$(sed -n 's/.*"wall_ms":\([0-9]*\).*/\1/p' <<<"$json")"
  fps="?"
  [ -n "$seconds" ] && [ -n "$wall_ms" ] && fps="$(echo "scale=1; $seconds * 60 * 1000 / $wall_ms" | bc)"
  desktop+="| $size | $fps | ${line#velmora: gameplay: } |"$'\n'
done

{
  echo "# The browser build"
  echo
  echo "Measured $(date -u +%Y-%m-%d) on this machine ($(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)) by"
  echo "\`bench/web_bench.sh\`: Debian's Chromium headless with SwiftShader (WebGL 2 on the CPU), the page"
  echo "served by \`scripts/web-serve\` (nginx, gzip), a fresh profile per run (no cache, no service worker)."
  echo "Times are from navigation start; several runs are given where they were made."
  echo
  echo "$browser"
  echo
  echo "The desktop build at the same sizes, mission 1 with the bot under Xvfb (Mesa's llvmpipe, OpenGL ES"
  echo "3.0), for comparison; both render on the CPU:"
  echo
  echo "| window | frames per second (the bot's game seconds x 60 over its wall time) | the game's frame statistics |"
  echo "|---|---|---|"
  printf '%s' "$desktop"
} > bench/results/web.md
cat bench/results/web.md
