#!/usr/bin/env bash
# Builds the app and the demo-home generator (nothing else), makes the demo home
# folder build/demo-home/ when there is none, and runs the app on it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G "Unix Makefiles" >/dev/null
cmake --build build -j "$(nproc)" --target murmurex make_demo_home

demo="$PWD/build/demo-home"
if [ ! -d "$demo" ]; then
  # Written beside and moved in whole, so that an interrupted run leaves no half home.
  rm -rf "$demo.partial"
  ./build/tests/make_demo_home "$demo.partial" >/dev/null
  mv "$demo.partial" "$demo"
fi

echo "Murmurex runs on the demo home $demo; close its window or press Ctrl-C here to quit."
export HOME="$demo" XDG_CONFIG_HOME="$demo/.config" XDG_DATA_HOME="$demo/.local/share" XDG_CACHE_HOME="$demo/.cache"
exec ./build/src/app/murmurex "$@"
