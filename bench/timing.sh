# Shared by the benchmark scripts (sourced, not run).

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
