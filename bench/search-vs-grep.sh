#!/usr/bin/env bash
# Times postpark's search against GNU grep on a generated 20,000-post site.
#
#   bash bench/search-vs-grep.sh [--mixed] [SITE_DIR]
#
# The site is generated on the first run (UTF-8 only; every encoding with
# --mixed) and reused afterwards. After one warm-up run each, both tools run
# RUNS times (default 5), alternating, with grep's output going to a file. The
# hit lines of both must agree (on a mixed site grep cannot read UTF-16/32, so
# its hits must be a subset of postpark's, and postpark's must equal the
# manifest's). Ends with one line:
#   RESULT ratio=R peak_mb=M files=N hits=H
# R is the ratio of the median wall times, postpark / grep; M is postpark's
# peak resident memory.
#
# The site comes from tools/make_site.py.
# Environment: POSTPARK_BUILD_DIR (default build), RUNS.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source bench/timing.sh
build=${POSTPARK_BUILD_DIR:-build}
runs=${RUNS:-5}
mixed=0
if [ "${1:-}" = "--mixed" ]; then
  mixed=1
  shift
fi
site=${1:-/tmp/postpark-bench-$([ "$mixed" = 1 ] && echo mixed || echo utf8)}
searchbench=$build/bench/searchbench
if [ ! -x "$searchbench" ]; then
  echo "searchbench is not built: $searchbench (make build, or set POSTPARK_BUILD_DIR)" >&2
  exit 1
fi

if [ ! -f "$site/manifest.tsv" ]; then
  gen_args=(--files 20000 --seed 7)
  [ "$mixed" = 1 ] || gen_args+=(--only-utf8)
  echo "generating $site ..." >&2
  python3 tools/make_site.py "$site" "${gen_args[@]}"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_postpark() { "$searchbench" "$site" > "$work/postpark.last"; }
run_grep() { grep_site "$site" "$work/grep.out"; }

run_postpark
run_grep
postpark_ms=()
grep_ms=()
peak_mb=0
for _ in $(seq "$runs"); do
  postpark_ms+=("$(time_ms run_postpark)")
  peak=$(sed -n 's/^peak_mb=//p' "$work/postpark.last")
  peak_mb=$(echo "$peak $peak_mb" | awk '{ print ($1 > $2) ? $1 : $2 }')
  grep_ms+=("$(time_ms run_grep)")
done

"$searchbench" --print "$site" > "$work/postpark.out"
python3 - "$work/postpark.out" "$work/grep.out" "$site" "$mixed" <<'PYTHON'
import re, sys
postpark_out, grep_out, site, mixed = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1"
ours, current = set(), None
for line in open(postpark_out, encoding="utf-8", errors="replace"):
    if line.startswith("::"):
        current = line[2:].rstrip("\n")
    else:
        m = re.match(r"^ +(\d+): +\d+:", line)
        if m and current:
            ours.add((current, int(m.group(1))))
theirs = set()
for line in open(grep_out, encoding="utf-8", errors="replace"):
    m = re.match(r"^(.*?):(\d+):", line)
    if m:
        theirs.add((m.group(1), int(m.group(2))))
manifest = set()
for row in list(open(site + "/manifest.tsv", encoding="utf-8"))[1:]:
    cols = row.rstrip("\n").split("\t")
    for n in filter(None, cols[5].split(",")):
        manifest.add((site.rstrip("/") + "/" + cols[0], int(n)))
ok = ours == manifest and (theirs <= ours if mixed else theirs == ours)
print(f"hit lines: postpark {len(ours)}, grep {len(theirs)}, manifest {len(manifest)}: "
      + ("agree" if ok else "DIFFER"), file=sys.stderr)
sys.exit(0 if ok else 1)
PYTHON

pp_median=$(median "${postpark_ms[@]}")
grep_median=$(median "${grep_ms[@]}")
echo "postpark ms: ${postpark_ms[*]} (median $pp_median)"
echo "grep ms:     ${grep_ms[*]} (median $grep_median)"
files=$(sed -n 's/^RESULT files=\([0-9]*\).*/\1/p' "$work/postpark.last")
hits=$(sed -n 's/^RESULT .*hits=\([0-9]*\).*/\1/p' "$work/postpark.last")
ratio=$(echo "$pp_median $grep_median" | awk '{ printf "%.2f", $1 / $2 }')
echo "RESULT ratio=$ratio peak_mb=$peak_mb files=$files hits=$hits"
