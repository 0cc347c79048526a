#!/usr/bin/env bash
# Times postpark's search, as `postpark-cli search` runs it, against GNU grep on
# a generated site of 20,000 posts.
#
#   bash bench/search-vs-grep.sh [--mixed] [--files N] [SITE_DIR]
#
# The site is generated on the first run (UTF-8 only; every encoding with
# --mixed; N posts, default 20000) and reused afterwards. After one warm-up run
# each, both tools run RUNS times (default 5), alternating, each writing its
# result lines to a file. The hit lines of both must agree (on a mixed site grep
# cannot read UTF-16/32, so its hits must be a subset of postpark's, and
# postpark's must equal the manifest's). Prints the machine's load before the
# runs and ends with one line:
#   RESULT ratio=R cpu_ratio=C peak_mb=M files=N hits=H
# R is the ratio of the median wall times, postpark / grep; C the ratio of the
# median CPU times (user + system); M is postpark's peak resident memory in MB,
# taken in one more run of its own.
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
posts=20000
while [ $# -gt 0 ]; do
  case "$1" in
    --mixed) mixed=1; shift ;;
    --files) posts=$2; shift 2 ;;
    *) break ;;
  esac
done
default_site=/tmp/postpark-bench-$([ "$mixed" = 1 ] && echo mixed || echo utf8)
[ "$posts" = 20000 ] || default_site+=-$posts
site=${1:-$default_site}
cli=$build/postpark-cli
if [ ! -x "$cli" ]; then
  echo "postpark-cli is not built: $cli (make build, or set POSTPARK_BUILD_DIR)" >&2
  exit 1
fi
gen_args=(--files "$posts" --seed 7)
[ "$mixed" = 1 ] || gen_args+=(--only-utf8)
ensure_site "$site" "${gen_args[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_postpark() { "$cli" search "$site" > "$work/postpark.out"; }
run_grep() { grep_site "$site" "$work/grep.out"; }

# Wall time and CPU time (user + system, children included) of one command,
# in milliseconds: "WALL CPU". The command's own messages go to runs.err.
time_run() {
  local TIMEFORMAT='%3R %3U %3S'
  { time "$@" 2>>"$work/runs.err"; } 2>&1 | awk '{ printf "%.0f %.0f\n", $1 * 1000, ($2 + $3) * 1000 }'
}

echo "load: $(uptime)"
# The warm-up run also gives the peak resident memory, as its parent sees it.
peak_mb=$(python3 - "$cli" "$site" "$work/postpark.out" "$work/runs.err" <<'PYTHON'
import resource, subprocess, sys
cli, site, out, err = sys.argv[1:5]
with open(out, "wb") as stdout, open(err, "ab") as stderr:
    subprocess.run([cli, "search", site], stdout=stdout, stderr=stderr)
print("%.1f" % (resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024))
PYTHON
)
run_grep
postpark_ms=()
grep_ms=()
postpark_cpu=()
grep_cpu=()
for _ in $(seq "$runs"); do
  read -r wall cpu < <(time_run run_postpark)
  postpark_ms+=("$wall")
  postpark_cpu+=("$cpu")
  read -r wall cpu < <(time_run run_grep)
  grep_ms+=("$wall")
  grep_cpu+=("$cpu")
done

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
pp_cpu_median=$(median "${postpark_cpu[@]}")
grep_cpu_median=$(median "${grep_cpu[@]}")
echo "postpark ms: ${postpark_ms[*]} (median $pp_median), cpu ms: ${postpark_cpu[*]} (median $pp_cpu_median)"
echo "grep ms:     ${grep_ms[*]} (median $grep_median), cpu ms: ${grep_cpu[*]} (median $grep_cpu_median)"
files=$(grep -c '^::' "$work/postpark.out" || true)
hits=$(grep -c '^ ' "$work/postpark.out" || true)
ratio=$(echo "$pp_median $grep_median" | awk '{ printf "%.2f", $1 / $2 }')
cpu_ratio=$(echo "$pp_cpu_median $grep_cpu_median" | awk '{ printf "%.2f", $1 / $2 }')
echo "RESULT ratio=$ratio cpu_ratio=$cpu_ratio peak_mb=$peak_mb files=$files hits=$hits"
