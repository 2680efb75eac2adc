#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the normal build and all tests (ctest brings the real mail and news
#      servers up for the tests that need them, and down afterwards);
#   2. the core again with AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. every fuzz target for a short, fixed time.
# KESTO_SKIP_SANITIZE=1 / KESTO_SKIP_FUZZ=1 leave out steps 2 / 3;
# KESTO_FUZZ_SECONDS sets the total fuzzing time (default 240).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}

step() { printf '\n==== %s (%s)\n' "$*" "$(date +%T)"; }

step "dependencies"
bash scripts/install-deps.sh

# Sound and the desktop look here for their runtime directory.
XDG_RUNTIME_DIR=$(mktemp -d /tmp/kesto-xdg-XXXXXX)
chmod 700 "$XDG_RUNTIME_DIR"
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

step "build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$JOBS"

step "tests"
(cd build && ctest --output-on-failure -j"$JOBS")

if [ "${KESTO_SKIP_SANITIZE:-0}" != 1 ]; then
  step "build with AddressSanitizer and UndefinedBehaviorSanitizer"
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKESTO_SANITIZE=ON -DKESTO_UI=OFF -DKESTO_BENCH=OFF >/dev/null
  cmake --build build-asan -j"$JOBS"
  step "tests with sanitizers"
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j"$JOBS")
fi

if [ "${KESTO_SKIP_FUZZ:-0}" != 1 ]; then
  step "fuzz targets"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTO_FUZZ=ON \
    -DKESTO_UI=OFF -DKESTO_BENCH=OFF -DKESTO_TESTS=OFF >/dev/null
  if cmake --build build-fuzz --target help | grep fuzz_all >/dev/null; then
    cmake --build build-fuzz --target fuzz_all -j"$JOBS"
    bash scripts/run-fuzz.sh build-fuzz/fuzz "${KESTO_FUZZ_SECONDS:-240}"
  else
    echo "no fuzz targets"
  fi
fi
step "all tests passed"
