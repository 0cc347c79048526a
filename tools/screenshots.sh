#!/usr/bin/env bash
# Takes the pictures of the README: a first run of the built program on a
# generated site of a few hundred posts, driven as a user drives it (the path
# typed into the path box, Return, a move in the result pane, a double-click on
# a file line, park, search again, restore), on a virtual screen.
#
#   bash tools/screenshots.sh [OUT_DIR]        (default doc/images)
#
# Needs xvfb-run, xdotool, ImageMagick's import and the IPA Gothic font:
# `make screenshots` installs them and builds first. The program is copied into
# a folder of its own so that the pictures show a first run (no settings yet),
# and the site is written to /tmp/postpark-demo/blog, the path the pictures show.
#
# Environment: POSTPARK_BUILD_DIR (default build).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${POSTPARK_BUILD_DIR:-build}
out=$(realpath -m "${1:-doc/images}")

if [ -z "${POSTPARK_SCREENSHOT_INSIDE:-}" ]; then
  for tool in xvfb-run xdotool import; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (make screenshots installs it)" >&2; exit 1; }
  done
  [ -x "$build/postpark" ] || { echo "not built: $build/postpark (make build)" >&2; exit 1; }
  # A screen of its own, with the room a desktop gives.
  POSTPARK_SCREENSHOT_INSIDE=1 exec xvfb-run -a -s '-screen 0 1280x1024x24' bash "$0" "$out"
fi

demo=/tmp/postpark-demo
site=$demo/blog
app=$demo/app
rm -rf "$demo"
mkdir -p "$app" "$out"
cp "$build/postpark" "$app/"
cp -r "$build/list" "$app/"
[ -d "$build/doc" ] && cp -r "$build/doc" "$app/"
python3 tools/make_site.py "$site" --files 300 --seed 3 >/dev/null
rm -f "$site/manifest.tsv" "$site/skipped.tsv"

"$app/postpark" >"$demo/postpark.log" 2>&1 &
program=$!
trap 'kill "$program" 2>/dev/null || true' EXIT

# The id of the visible window whose title matches `$1`, waited for.
window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1) && [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
  echo "no window titled $1" >&2
  return 1
}

# Waits until no visible window's title matches `$1`.
gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Acknowledges the box titled `$1` with Return.
acknowledge() {
  local box
  box=$(window "$1")
  xdotool windowfocus --sync "$box" key Return
  gone "$1"
}

main=$(window 'postpark$')

# Clicks at `$1`,`$2` inside the main window; `$3` clicks (2 = double-click).
click() { xdotool mousemove --window "$main" "$1" "$2" click --repeat "${3:-1}" --delay 120 1; }

# The main window and what lies over it, saved as `$1`.png.
shot() {
  sleep 0.8
  eval "$(xdotool getwindowgeometry --shell "$main")"
  # 256 colours keep the text sharp at half the size.
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip -depth 8 -colors 256 \
    -define png:compression-level=9 "$out/$1.png"
}

# The window as it comes up on a first run, the path typed in.
xdotool windowfocus --sync "$main"
shot 01-first-run
xdotool type --delay 20 "$site"

# Return searches; the first search remembers the start-up draft states.
xdotool key Return
window '^起動時のdraft$' >/dev/null
shot 02-search
acknowledge '^起動時のdraft$'

# Moving in the result pane previews the post of the current line.
xdotool windowfocus --sync "$main" key ctrl+Home Down Down Down
shot 03-preview

# A double-click on a file line puts the post into the selection list.
click 180 138 2
shot 04-choose

# Park: first its plan, then every other post gets draft:park, and the status
# bar counts what became of the posts (a box names any post left alone).
click 887 743
window '^draft:park実行$' >/dev/null
shot 05-plan
acknowledge '^draft:park実行$'
sleep 2
shot 05-park
if xdotool search --onlyvisible --name '^postpark$' >/dev/null 2>&1; then acknowledge '^postpark$'; fi

# A new search shows the posts as they are now.
click 400 38
xdotool key Return
sleep 1.5
xdotool windowfocus --sync "$main" key ctrl+Home Down
shot 06-after-park

# Restore puts every post back as the first search found it.
click 387 78
if window '^postpark$' >/dev/null; then acknowledge '^postpark$'; fi
shot 07-restore

echo "pictures in $out:"
ls "$out"
