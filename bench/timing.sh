# Shared by the benchmark scripts (sourced, not run, from the project folder).

# Stops the script unless each benchmark tool named is built in BUILD.
# Arguments: BUILD, then the tools' names.
require_tools() {
  local build=$1 tool
  shift
  for tool in "$@"; do
    if [ ! -x "$build/bench/$tool" ]; then
      echo "$tool is not built: $build/bench/$tool (make build, or set POSTPARK_BUILD_DIR)" >&2
      exit 1
    fi
  done
}

# Generates a site into SITE with the generator's further arguments, unless
# one is there already: the first run of a benchmark makes it, later ones
# reuse it.
ensure_site() {
  local site=$1
  shift
  if [ ! -f "$site/manifest.tsv" ]; then
    echo "generating $site ..." >&2
    python3 tools/make_site.py "$site" "$@"
  fi
}

# GNU grep over SITE for the lines every search looks for, output to FILE.
grep_site() {
  grep -rniE --include='*.md' --include='*.MD' '\b^categories:|^draft\b' "$1" > "$2" || true
}

# Wall time of one command in milliseconds.
time_ms() {
  local start=$EPOCHREALTIME
  "$@"
  local end=$EPOCHREALTIME
  echo "$start $end" | awk '{ printf "%.0f\n", ($2 - $1) * 1000 }'
}

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Prints the times of two tools with their medians and sets `ratio` to the
# ratio of the medians, first / second. Arguments: name1 name2, then the times
# of the first, "--", the times of the second.
compare_medians() {
  local first=$1 second=$2
  shift 2
  local a=() b=()
  while [ "$1" != "--" ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  local ma mb
  ma=$(median "${a[@]}")
  mb=$(median "${b[@]}")
  printf '%-12s ms: %s (median %s)\n' "$first" "${a[*]}" "$ma"
  printf '%-12s ms: %s (median %s)\n' "$second" "${b[*]}" "$mb"
  ratio=$(echo "$ma $mb" | awk '{ printf "%.2f", $1 / $2 }')
}
