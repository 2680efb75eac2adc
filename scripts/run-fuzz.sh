#!/usr/bin/env bash
# run-fuzz.sh DIR TOTAL_SECONDS: runs every fuzz target in DIR, sharing the
# time out evenly (at least 10 s each), seeded from tests/fuzz-seeds/<name>/.
# Fails when a target finds a crash, a leak or a time-out.
set -uo pipefail
dir=$1 total=${2:-240}
root=$(cd "$(dirname "$0")/.." && pwd)
targets=()
for t in "$dir"/*; do [ -x "$t" ] && [ -f "$t" ] && targets+=("$t"); done
[ ${#targets[@]} -gt 0 ] || { echo "run-fuzz: no targets in $dir"; exit 0; }
each=$(( total / ${#targets[@]} ))
[ "$each" -ge 10 ] || each=10
work=$(mktemp -d /tmp/kesto-fuzz-XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=()
for t in "${targets[@]}"; do
  name=$(basename "$t")
  corpus=$work/$name
  mkdir -p "$corpus" "$work/artifacts-$name"
  seeds=()
  [ -d "$root/tests/fuzz-seeds/$name" ] && seeds=("$root/tests/fuzz-seeds/$name")
  echo "run-fuzz: $name for ${each}s"
  if ! "$t" -max_total_time="$each" -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 \
        -artifact_prefix="$work/artifacts-$name/" "$corpus" "${seeds[@]}" >"$work/$name.log" 2>&1; then
    tail -40 "$work/$name.log"
    failed+=("$name")
    mkdir -p "$root/build-fuzz/artifacts"
    cp "$work/artifacts-$name"/* "$root/build-fuzz/artifacts/" 2>/dev/null || true
  else
    grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$work/$name.log" | tail -2
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "run-fuzz: FAILED: ${failed[*]} (artifacts in build-fuzz/artifacts)"
  exit 1
fi
echo "run-fuzz: ${#targets[@]} targets, no findings"
