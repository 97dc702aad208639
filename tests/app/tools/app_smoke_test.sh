#!/usr/bin/env bash
# Starts the app offscreen for a few seconds on a fresh demo home (the first start:
# no stored flag) and on a home without a Messages database, and checks its log and
# that it quits cleanly when asked to.
# Usage: app_smoke_test.sh <murmurex> <make_demo_home>
set -euo pipefail

app=$1
make_demo_home=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Starts the app, waits (up to 30 s, so a loaded machine is no failure) until its log
# shows the given line, then stops it with SIGTERM, as a log-out would: it must quit
# the way closing its window does, with status 0.
run_app() { # home log awaited-line
  local status=0 waited=0
  HOME="$1" XDG_CONFIG_HOME="$1/.config" XDG_DATA_HOME="$1/.local/share" XDG_CACHE_HOME="$1/.cache" QT_QPA_PLATFORM=offscreen \
    "$app" >"$2" 2>&1 &
  local pid=$!
  while ! grep -qF -- "$3" "$2" && kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 300 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "app_smoke: stopped with SIGTERM, the app ended with status $status instead of 0"
    echo "--- log:"
    cat "$2"
    exit 1
  fi
}

expect_line() { # log line
  if ! grep -qF -- "$2" "$1"; then
    echo "app_smoke: missing line: $2"
    echo "--- log:"
    cat "$1"
    exit 1
  fi
}

"$make_demo_home" "$work/demo" >/dev/null
run_app "$work/demo" "$work/demo.log" "✅ [UI] Initial 20 chats loaded in "
expect_line "$work/demo.log" "✅ [DB] Full Disk Access confirmed"
expect_line "$work/demo.log" "✅ [App] Permissions already granted, skipping onboarding"
expect_line "$work/demo.log" "🎬 [App] ContentView appeared, starting app initialization..."
expect_line "$work/demo.log" "✅ [DB] Database connection opened successfully"
expect_line "$work/demo.log" "✅ [UI] Initial 20 chats loaded in "

mkdir -p "$work/empty"
run_app "$work/empty" "$work/empty.log" "⚠️ [App] No permissions, showing onboarding"
expect_line "$work/empty.log" "⚠️ [App] No permissions, showing onboarding"

echo "app_smoke: ok"
