#!/bin/sh
# Retakes docs/main-window.png from the end-to-end test (the viewer, started
# on its own Xvfb display in a copy of examples/, runs the sample comparison
# batch, and the test saves the window once every picture on it has been
# checked), and docs/profile.png, docs/difference.png, docs/isolines.png and
# docs/crossing.png from pelorin-render
# on the sample data. Needs Xvfb and xdotool. Usage: make-screenshot.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "needs Xvfb and xdotool" >&2; exit 1; }
cmake --build "$build" --target tst_desktop
PELORIN_SCREENSHOT="$root/docs/main-window.png" "$build/tests/e2e/tst_desktop" batchComparison
echo "$root/docs/main-window.png"
# The README's profile and difference figures, from the sample data.
out=$(mktemp -d)
cmake --build "$build" --target pelorin-render
(cd "$root/examples" && "$build/cli/pelorin-render" --plot profile --profile 200 --plot difference --format png \
  --out "$out" site1.asg site2.asg >/dev/null)
cp "$out/site1_profile.png" "$root/docs/profile.png"
cp "$out/site1_difference.png" "$root/docs/difference.png"
# The isoline and crossing-depth figures, from the sample data.
(cd "$root/examples" && "$build/cli/pelorin-render" --plot map --isoline 4 --isoline 5 --isoline 6 --format png \
  --out "$out" site1.asg >/dev/null)
(cd "$root/examples" && "$build/cli/pelorin-render" --plot crossing --crossing 5 --running-mean 20 --format png \
  --out "$out" site1.asg site2.asg >/dev/null)
cp "$out/site1_map.png" "$root/docs/isolines.png"
cp "$out/site1_crossing.png" "$root/docs/crossing.png"
rm -rf "$out"
echo "$root/docs/profile.png $root/docs/difference.png $root/docs/isolines.png $root/docs/crossing.png"
