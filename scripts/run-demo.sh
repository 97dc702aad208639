#!/usr/bin/env bash
# Builds Murmurex, generates the demo home folder under build/demo-home/ when it
# is missing, and runs the app on it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G "Unix Makefiles" >/dev/null
cmake --build build -j "$(nproc)"

demo="$PWD/build/demo-home"
if [ ! -f "$demo/Library/Messages/chat.db" ]; then
  ./build/tests/make_demo_home "$demo"
fi

export HOME="$demo" XDG_CONFIG_HOME="$demo/.config" XDG_DATA_HOME="$demo/.local/share"
if [ -x ./build/src/app/murmurex ]; then
  exec ./build/src/app/murmurex "$@"
fi
echo "Demo home folder ready at $demo (the window is not built yet)."
