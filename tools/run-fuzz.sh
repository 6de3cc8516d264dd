#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build folder (configured with -DQS_FUZZ=ON)
# for the given number of seconds each. Each target starts from the saved
# inputs of fuzz/corpus/<target> (only read), keeps what it finds under
# <build>/fuzz-corpus/<target> and writes crash inputs under
# <build>/fuzz-artifacts/. Fails when any target fails. A crash input worth
# keeping goes into fuzz/corpus/<target>, where the test build replays it.
set -uo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
seeds="$(cd "$(dirname "$0")/.." && pwd)/fuzz/corpus"

mapfile -t targets < <(find "$build/fuzz" -maxdepth 1 -type f -name 'Fuzz*' -perm -u+x 2>/dev/null | sort)
if [ ${#targets[@]} -eq 0 ]; then
  echo "run-fuzz: no fuzz targets in $build/fuzz (configure with -DQS_FUZZ=ON and clang)" >&2
  exit 2
fi

failed=()
for target in "${targets[@]}"; do
  name=$(basename "$target")
  corpus="$build/fuzz-corpus/$name"
  artifacts="$build/fuzz-artifacts"
  mkdir -p "$corpus" "$artifacts"
  inputs=("$corpus")
  [ -d "$seeds/$name" ] && inputs+=("$seeds/$name")
  echo "== $name: $seconds s"
  if ! "$target" "${inputs[@]}" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
        -artifact_prefix="$artifacts/$name-" -print_final_stats=1; then
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "run-fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
echo "run-fuzz: ${#targets[@]} target(s) ran $seconds s each without a failure"
