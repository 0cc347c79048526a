#!/usr/bin/env bash
# Times the park command's batch against GNU sed on a generated 20,000-post site.
#
#   bash bench/park-vs-sed.sh [SITE_DIR]
#
# The site (UTF-8 posts, which sed can edit) is generated on the first run and
# reused afterwards; it is never changed. The batch order is the hit-file list
# of a search over it, as the park command takes it. Each run parks one fresh
# copy through the batch (parkbench: every post gets the park marker, with a
# numbered backup in "bak") and edits the same posts of another fresh copy with
#   xargs -0 sed -i.bak '2s/^draft:.*/draft:park/'
# alternating which goes first, RUNS times (default 3). Both get the same list:
# a search takes "*.MD" posts too, which `find -name '*.md'` would leave out
# of sed's share of the work. The parked copy is then
# checked: every post's draft line is the marker and its backup is the
# original. Ends with one line:
#   RESULT ratio=R files=N
# R is the ratio of the median wall times, park / sed. The park starts writing
# each new post's data at once, before it swaps the post in (as ext4 does of
# itself for a rename over a file), a cost sed leaves to the kernel's later
# writeback: sed renames the old file to its backup before it renames the new
# one in, so it never renames over a file.
#
# Environment: POSTPARK_BUILD_DIR (default build), RUNS.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source bench/timing.sh
build=${POSTPARK_BUILD_DIR:-build}
runs=${RUNS:-3}
site=${1:-/tmp/postpark-bench-park}
require_tools "$build" searchbench parkbench
ensure_site "$site" --files 20000 --seed 7 --only-utf8
site=$(cd "$site" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The files with hits, in the order the search reported them: a file line
# followed by a hit line.
"$build/bench/searchbench" --print "$site" |
  awk '/^::/ { file = substr($0, 3); next } /^ / && file != "" { print file; file = "" }' > "$work/order"
files=$(wc -l < "$work/order")

fresh_copy() {
  rm -rf "$1"
  cp -a "$site" "$1"
  sync
}
# The hit-file list with the site's folder replaced by the copy $1.
order_in() {
  awk -v from="$site" -v to="$1" '{ print to substr($0, length(from) + 1) }' "$work/order"
}
order_in "$work/park" > "$work/park.order"
order_in "$work/sed" | tr '\n' '\0' > "$work/sed.order"
run_park() {
  "$build/bench/parkbench" "$work/park.order" > "$work/park.out"
}
run_sed() {
  xargs -0 -a "$work/sed.order" sed -i.bak '2s/^draft:.*/draft:park/'
}
park_ms=()
sed_ms=()
for run in $(seq "$runs"); do
  fresh_copy "$work/park"
  fresh_copy "$work/sed"
  if [ $((run % 2)) = 1 ]; then
    park_ms+=("$(time_ms run_park)")
    sed_ms+=("$(time_ms run_sed)")
  else
    sed_ms+=("$(time_ms run_sed)")
    park_ms+=("$(time_ms run_park)")
  fi
  grep -q "^RESULT files=$files failures=0 " "$work/park.out" || { cat "$work/park.out" >&2; exit 1; }
done

python3 - "$site" "$work/park" "$work/order" <<'PYTHON'
import os, re, sys
site, parked, order = sys.argv[1], sys.argv[2], sys.argv[3]
bad = 0
paths = [line.rstrip("\n") for line in open(order, encoding="utf-8")]
for path in paths:
    rel = os.path.relpath(path, site)
    new = open(os.path.join(parked, rel), "rb").read()
    old = open(path, "rb").read()
    backup = os.path.join(parked, os.path.dirname(rel), "bak", os.path.basename(rel) + ".bak.1")
    lines = re.split(rb"\r\n|\r|\n", new)
    # A post the park would not change (no front matter, say) keeps its bytes
    # and gets no backup; any other is parked with its original as backup.
    if new == old:
        ok = not os.path.exists(backup)
    else:
        ok = len(lines) >= 2 and (not lines[0].startswith(b"---") or lines[1] == b"draft:park") \
             and os.path.exists(backup) and open(backup, "rb").read() == old
    bad += 0 if ok else 1
print(f"parked copy: {len(paths) - bad} of {len(paths)} posts parked with their backup or left as they were",
      file=sys.stderr)
sys.exit(1 if bad else 0)
PYTHON

compare_medians park sed "${park_ms[@]}" -- "${sed_ms[@]}"
echo "RESULT ratio=$ratio files=$files"
