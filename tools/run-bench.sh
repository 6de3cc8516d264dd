#!/usr/bin/env bash
# Runs the benchmarks of a build folder (configured with -DQS_BENCH=ON) and
# sums up the script reader: its time against grep at 10 MB and whether its
# time grows linearly with the script's size. Extra arguments go to the
# benchmark program (e.g. --benchmark_filter=IniRead).
set -euo pipefail
build=${1:-build-bench}
shift || true
exe="$build/bench/quillstack_bench"
if [ ! -x "$exe" ]; then
  echo "run-bench: $exe not found (configure with -DQS_BENCH=ON)" >&2
  exit 2
fi
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$exe" --benchmark_out="$json" --benchmark_out_format=json "$@"

python3 - "$json" <<'PY'
import json, sys

runs = json.load(open(sys.argv[1]))["benchmarks"]
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
times = {}  # (benchmark, megabytes) -> milliseconds
for run in runs:
    if run.get("run_type", "iteration") != "iteration" or run.get("error_occurred"):
        continue
    parts = run["name"].split("/")
    if len(parts) >= 2 and parts[1].isdigit():
        times[(parts[0], int(parts[1]))] = run["real_time"] * scale[run["time_unit"]]

reader = {mb: t for (name, mb), t in times.items() if name == "BM_IniRead"}
grep = {mb: t for (name, mb), t in times.items() if name == "BM_Grep"}
print()
print("Script reader summary")
if 10 in reader and 10 in grep:
    print(f"  IniRead / grep at 10 MB: {reader[10] / grep[10]:.2f} "
          f"({reader[10]:.2f} ms against {grep[10]:.2f} ms)")
if len(reader) >= 2:
    per_mb = {mb: t / mb for mb, t in sorted(reader.items())}
    print("  IniRead per MB: " + ", ".join(f"{mb} MB {v:.3f} ms" for mb, v in per_mb.items()))
    spread = max(per_mb.values()) / min(per_mb.values())
    verdict = "linear" if spread <= 1.5 else "NOT linear"
    print(f"  growth: {verdict} (per-MB time varies by a factor of {spread:.2f})")
PY

python3 - "$json" <<'PY'
import json, sys

runs = [r for r in json.load(open(sys.argv[1]))["benchmarks"]
        if r.get("run_type", "iteration") == "iteration" and not r.get("error_occurred")]
def whole(name):
    """size -> counters of a whole-run comparison"""
    found = {}
    for r in runs:
        parts = r["name"].split("/")
        if parts[0] == name and len(parts) > 1:
            found[int(parts[1].split(":")[-1])] = r
    return found

print()
print("Whole runs (median of interleaved runs; ratio = quillstack / peer)")
for name in ("BM_LoopPasses", "BM_CallEveryFifthLine", "BM_ProjectScan"):
    sizes = whole(name)
    for size, r in sorted(sizes.items()):
        ratios = ", ".join(f"{k[len('ratio_to_'):]} {v:.2f}x" for k, v in sorted(r.items()) if k.startswith("ratio_to_"))
        print(f"  {name} {size}: {r['quillstack_ms']:.0f} ms; {ratios}")
    for size in sorted(sizes):
        if size * 2 in sizes:
            growth = sizes[size * 2]["quillstack_ms"] / sizes[size]["quillstack_ms"]
            print(f"  {name} {size} -> {size * 2}: {growth:.2f}x the time (goal: at most 2x)")
PY
