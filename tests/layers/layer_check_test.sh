#!/usr/bin/env bash
# The layer check passes on the tree as it is and refuses an include that runs up a layer, goes
# sideways off the written list or crosses between the game and the server, in either form of
# include, naming the file and the line and saying how to mend it.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
check="$root/scripts/check-layers"
"$check" --root "$root" > /dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# In a copy of src/ and server/, FILE also includes HEADER (written as it stands, quoted unless it
# comes in <>): the check must fail and say EXPECTED. FILE is put back afterwards.
mkdir -p "$work/tree" && cp -r "$root/src" "$root/server" "$work/tree/"
expect_refused() {
  local file="$1" header="$2" expected="$3"
  cp "$work/tree/$file" "$work/saved"
  case "$header" in
    "<"*) printf '#include %s\n' "$header" >> "$work/tree/$file" ;;
    *) printf '#include "%s"\n' "$header" >> "$work/tree/$file" ;;
  esac
  if "$check" --root "$work/tree" --allow "$root/scripts/layers.allow" > "$work/out" 2>&1; then
    echo "FAIL: $file including $header was not refused"; exit 1
  fi
  if ! grep -q -- "$expected" "$work/out"; then
    echo "FAIL: expected \"$expected\" in:"; cat "$work/out"; exit 1
  fi
  cp "$work/saved" "$work/tree/$file"
}

expect_refused src/platform/core/log.cpp level/level_manager.h \
  "src/platform/core/log.cpp:[0-9]*: includes level/level_manager.h: platform/core reaches up to level"
expect_refused src/platform/ui/text.h level/level_manager.h "platform/ui reaches up to level"
expect_refused src/shooter/shots.cpp ai/ai.h "shooter reaches up to ai"
expect_refused src/ai/ai.cpp menus/gun_selection.h "ai -> menus is a sideways edge not in layers.allow"
expect_refused src/earnings/send_data_api.cpp menus/main_menu_controller.h "earnings -> menus is a sideways edge"
expect_refused src/platform/physics/collider.cpp platform/navigation/navmesh.h "platform/physics -> platform/navigation"
expect_refused src/platform/core/log.cpp "<level/level_manager.h>" \
  "src/platform/core/log.cpp:[0-9]*: includes level/level_manager.h: platform/core reaches up to level: pass a hook"
expect_refused src/menus/gun_selection.cpp "<ai/ai.h>" "menus -> ai is a sideways edge not in layers.allow: prefer a hook"
expect_refused server/main.cpp src/platform/core/color.h \
  "server/main.cpp:[0-9]*: includes src/platform/core/color.h: server/ reaches into src/"
expect_refused server/main.cpp ../src/platform/core/color.h "server/ reaches into src/"
expect_refused src/earnings/send_data_api.cpp server/records.h "src/ reaches into server/"
echo "layer check: refuses every break tried"
