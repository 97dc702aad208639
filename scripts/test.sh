#!/usr/bin/env bash
# Builds Murmurex and runs every test. Sanitizer builds of the Qt-free targets
# (address+undefined, then thread) run first; the plain build with the Qt
# screens runs last, so the output ends with CTest's summary.
# Every build treats compiler warnings as errors.
# MURMUREX_SKIP_SANITIZERS=1 runs the plain build only.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G "Unix Makefiles" -DMURMUREX_WARNINGS_AS_ERRORS=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
}

if [ "${MURMUREX_SKIP_SANITIZERS:-0}" != "1" ]; then
  run_suite build-asan -DMURMUREX_SANITIZE=address
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" \
    run_suite build-tsan -DMURMUREX_SANITIZE=thread
fi

export QT_QPA_PLATFORM=offscreen
run_suite build
