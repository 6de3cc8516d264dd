#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build folder (configured with -DQS_FUZZ=ON)
# for the given number of seconds each. Each target starts from the saved
# inputs of fuzz/corpus/<target> (only read), keeps what it finds under
# <build>/fuzz-corpus/<target> and writes crash inputs under
# <build>/fuzz-artifacts/. Fails when any target fails. A crash input worth
# keeping goes into fuzz/corpus/<target>, where the test build replays it.
#
# Each target's inputs are cut at the length its reader needs: the
# `max_len = N` of fuzz/<target>.options, else 4096 bytes (a hive, for one,
# is at least 8192 bytes; a shorter cut would never reach its reader).
# Undefined behaviour ends a run as a failure, like a crash.
set -uo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
fuzzdir="$(cd "$(dirname "$0")/.." && pwd)/fuzz"
seeds="$fuzzdir/corpus"
default_max_len=4096
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

max_len_of() {
  local options="$fuzzdir/$1.options" value=""
  [ -f "$options" ] && value=$(sed -n 's/^[[:space:]]*max_len[[:space:]]*=[[:space:]]*\([0-9][0-9]*\).*/\1/p' "$options" | head -n1)
  echo "${value:-$default_max_len}"
}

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
  max_len=$(max_len_of "$name")
  echo "== $name: $seconds s, inputs up to $max_len bytes"
  if ! "$target" "${inputs[@]}" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
        -artifact_prefix="$artifacts/$name-" -print_final_stats=1; then
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "run-fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
echo "run-fuzz: ${#targets[@]} target(s) ran $seconds s each without a failure"
