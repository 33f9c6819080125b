#!/bin/sh
# Takes docs/main-window.png: the viewer, started on a virtual display in a
# copy of examples/, runs the sample comparison batch and is photographed.
# Needs Xvfb, xwininfo and ImageMagick's import. Usage: make-screenshot.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
viewer=${1:-$root/build}/app/pelorin
work=$(mktemp -d)
xvfb_pid=
viewer_pid=
cleanup() {
    [ -n "$viewer_pid" ] && kill "$viewer_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cp "$root"/examples/site1.asg "$root"/examples/site2.asg "$root"/examples/Climate.txt \
   "$root"/examples/classes.leg "$work"/
# The viewer runs PelorinBatch.txt of its current folder when its window opens.
cp "$root"/examples/comparison-batch.txt "$work"/PelorinBatch.txt

# Xvfb picks a free display and writes its number to fd 3.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$work/display")
export DISPLAY

(cd "$work" && QT_QPA_PLATFORM=xcb exec "$viewer") >/dev/null 2>&1 &
viewer_pid=$!
window=
for _ in $(seq 100); do
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"Kiv Graphs"/ {print $1; exit}')
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "the viewer's window did not appear" >&2; exit 1; }
sleep 3  # the batch run draws after the window is activated
import -window "$window" "$root/docs/main-window.png"
echo "$root/docs/main-window.png"
