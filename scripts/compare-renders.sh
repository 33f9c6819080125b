#!/bin/sh
# Renders the sample data and the test fixtures with two builds of
# pelorin-render and compares every picture and probe caption byte for byte.
#   scripts/compare-renders.sh OLD_BUILD_DIR NEW_BUILD_DIR
# Prints one line per case and ends with "N same, M different".
set -u
old=$(cd "$1" && pwd)/cli/pelorin-render
new=$(cd "$2" && pwd)/cli/pelorin-render
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Older builds warn on stderr without a runtime folder; both sides get one.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
same=0 diff=0

run() {  # name, folder, arguments...
  name=$1 dir=$2; shift 2
  for side in old new; do
    exe=$old; [ $side = new ] && exe=$new
    mkdir -p "$work/$side/$name"
    (cd "$dir" && "$exe" --out "$work/$side/$name" "$@" >"$work/$side/$name.out" 2>&1; echo "status $?" >>"$work/$side/$name.out")
    sed -i "s#$work/$side#OUT#g" "$work/$side/$name.out"
  done
  if ! diff -r "$work/old/$name" "$work/new/$name" >/dev/null; then
    diff=$((diff + 1)); echo "DIFFERENT  $name (pictures)"
  elif ! cmp -s "$work/old/$name.out" "$work/new/$name.out"; then
    diff=$((diff + 1)); echo "DIFFERENT  $name (output; pictures the same)"
    diff "$work/old/$name.out" "$work/new/$name.out" | sed 's/^/           /'
  else
    same=$((same + 1)); echo "same       $name"
  fi
}

ex=$root/examples
fx=$root/tests/fixtures/cli
probes="--probe big:100,100 --probe 1:500,150 --probe 2:600,200 --probe big:31,21"
run ex-grey "$ex" $probes site1.asg
run ex-grey2 "$ex" $probes site1.asg site2.asg
run ex-classes "$ex" --legend classes.leg $probes site1.asg site2.asg
run ex-plain "$ex" $probes plain.kvr
run ex-batch "$ex" --batch comparison-batch.txt
run ex-png "$ex" --format png --legend classes.leg site1.asg
run ex-ranges "$ex" --range1 0:5 --range2 1:3 --max-depth 2000 --years 800:100 site1.asg site2.asg
run ex-aligntop "$ex" --align-top --legend classes.leg site2.asg site1.asg
run fx-wide "$fx/sets" $probes wide.asg narrow.asg
run fx-classes "$fx/sets" --legend classes.leg $probes wide.asg plain.kvr
run fx-hand "$fx/hand" --legend tiny.leg $probes tiny.asg tiny.kvr
run fx-narrow "$fx/hand" --align-top narrow.asg tiny.asg
printf '2\nsite1.asg\nsite2.asg\nDefine legend\nclasses.leg\nShow animation\n' >"$work/anim2.txt"
printf '1\nsite1.asg\nContinuous\nShow animation\n' >"$work/anim1.txt"
run ex-anim2 "$ex" --batch "$work/anim2.txt"
run ex-anim1 "$ex" --batch "$work/anim1.txt"
run fx-bad-rows "$fx/bad" bad-rowcount.asg
run fx-bad-value "$fx/bad" bad-value.asg
run fx-bad-kvr "$fx/bad" bad-value.kvr
echo "$same same, $diff different"
[ "$diff" -eq 0 ]
