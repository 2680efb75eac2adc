#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the normal build and all tests (ctest brings the real mail and news
#      servers up for the tests that need them, and down afterwards);
#   2. the core again with AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. every fuzz target for a short, fixed time.
# KESTO_SKIP_SANITIZE=1 / KESTO_SKIP_FUZZ=1 leave out steps 2 / 3;
# KESTO_FUZZ_SECONDS sets the total fuzzing time (default 240); KESTO_TSAN=1
# adds the network and engine tests under ThreadSanitizer; JOBS sets the
# parallel jobs (default: the number of cores).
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

# A file system whose clock is coarse stamps changes in one tick alike: the
# folder store's tests run once more with their temporary files there.
if [ "$(findmnt -n -o FSTYPE --target /dev/shm 2>/dev/null)" = tmpfs ]; then
  step "engine tests with temporary files on a tmpfs"
  shm_tmp=$(mktemp -d /dev/shm/kesto-tests-XXXXXX)
  (cd build && TMPDIR="$shm_tmp" ctest --output-on-failure -j"$JOBS" -R '^engine_')
  rm -rf "$shm_tmp"
fi

if [ "${KESTO_TSAN:-0}" = 1 ]; then
  step "network and engine tests with ThreadSanitizer"
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTO_TSAN=ON -DKESTO_UI=OFF -DKESTO_BENCH=OFF >/dev/null
  cmake --build build-tsan -j"$JOBS"
  (cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j"$JOBS" -R '^(net|engine)_')
fi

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
