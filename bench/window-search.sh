#!/usr/bin/env bash
# Times a search from the window's path box to the end of its summary, headless
# on the offscreen platform, against GNU grep on a generated 20,000-post site,
# and measures the longest stall of the window's event loop meanwhile.
#
#   bash bench/window-search.sh [SITE_DIR]
#
# The site (UTF-8 only, the form grep reads) is generated on the first run and
# reused afterwards. After one warm-up run each, both run RUNS times (default
# 3), alternating. The result pane must hold exactly the engine's lines
# (searchbench --print) with the summary and the read errors after them.
# Ends with one line:
#   RESULT ratio=R stall_ms=S lines=L
# R is the ratio of the median wall times, window / grep; S the longest gap
# between two ticks of a 5 ms timer in the window's thread over all runs; L the
# number of lines in the result pane.
#
# Environment: POSTPARK_BUILD_DIR (default build), RUNS.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source bench/timing.sh
build=${POSTPARK_BUILD_DIR:-build}
runs=${RUNS:-3}
site=${1:-/tmp/postpark-window-bench}
windowbench=$build/bench/windowbench
searchbench=$build/bench/searchbench
for tool in "$windowbench" "$searchbench"; do
  if [ ! -x "$tool" ]; then
    echo "not built: $tool (make build, or set POSTPARK_BUILD_DIR)" >&2
    exit 1
  fi
done

if [ ! -f "$site/manifest.tsv" ]; then
  echo "generating $site ..." >&2
  python3 tools/make_site.py "$site" --files 20000 --seed 7 --only-utf8
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

run_window() { "$windowbench" "$@" "$site" 2>/dev/null > "$work/window.last"; }
run_grep() { grep_site "$site" "$work/grep.out"; }
field() { awk -v key="$1" '/^RESULT / { for (i = 2; i <= NF; ++i) { split($i, kv, "="); if (kv[1] == key) print kv[2] } }' "$work/window.last"; }

run_window --dump "$work/pane.txt"
lines=$(field lines)
run_grep
window_ms=()
grep_ms=()
stall_ms=0
for _ in $(seq "$runs"); do
  run_window
  window_ms+=("$(field ms)")
  stall_ms=$(echo "$(field stall_ms) $stall_ms" | awk '{ print ($1 > $2) ? $1 : $2 }')
  grep_ms+=("$(time_ms run_grep)")
done

"$searchbench" --print "$site" > "$work/engine.out"
python3 - "$work/pane.txt" "$work/engine.out" <<'PYTHON'
import re, sys
pane = open(sys.argv[1], encoding="utf-8").read().split("\n")[:-1]
engine = open(sys.argv[2], encoding="utf-8").read().split("\n")[:-1]

def groups(lines):
    """File line -> its hit lines, and the lines after the last group."""
    found, current, i = {}, None, 0
    while i < len(lines) and (lines[i].startswith("::") or lines[i].startswith(" ")):
        if lines[i].startswith("::"):
            current = lines[i]
            assert current not in found, "file listed twice: " + current
            found[current] = []
        else:
            found[current].append(lines[i])
        i += 1
    return found, lines[i:]

pane_groups, pane_tail = groups(pane)
engine_groups, engine_tail = groups(engine)
errors = [l for l in engine_tail if not l.startswith("peak_mb=") and not l.startswith("RESULT ")]
hits = sum(len(v) for v in engine_groups.values())
problems = []
if pane_groups != engine_groups:
    problems.append("file groups differ")
expected = ["-" * 49, f"該当ファイル数 {len(engine_groups)} / {len(engine_groups)}", f"該当行数 {hits}"]
if pane_tail[:3] != expected:
    problems.append(f"summary {pane_tail[:3]} instead of {expected}")
if len(pane_tail) < 5 or not re.fullmatch(r"処理時間: \d+\.\d\d 秒", pane_tail[3]) or pane_tail[4] != "":
    problems.append(f"time line {pane_tail[3:5]}")
want_errors = ["---------- Read Error File ------------"] + errors if errors else []
if sorted(pane_tail[5:]) != sorted(want_errors):
    problems.append(f"read errors {pane_tail[5:]} instead of {want_errors}")
print(f"result pane: {len(pane_groups)} files, {hits} hit lines: "
      + ("same as the engine" if not problems else "; ".join(problems)), file=sys.stderr)
sys.exit(1 if problems else 0)
PYTHON

window_median=$(median "${window_ms[@]}")
grep_median=$(median "${grep_ms[@]}")
echo "window ms: ${window_ms[*]} (median $window_median)"
echo "grep ms:   ${grep_ms[*]} (median $grep_median)"
ratio=$(echo "$window_median $grep_median" | awk '{ printf "%.2f", $1 / $2 }')
echo "RESULT ratio=$ratio stall_ms=$stall_ms lines=$lines"
