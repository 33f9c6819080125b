#!/bin/sh
# Runs each fuzz target for a given time and prints, per target, the
# executions, the seconds and the coverage libFuzzer reached.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (default 60 s; every target)
# Targets: datafile legend climate batch effects csv netcdf hdf5index. Needs clang; builds into
# $FUZZ_BUILD (default build-fuzz) with PELORIN_FUZZ=ON. New inputs go to a
# corpus folder under that build folder, never into the seed corpora of the
# source tree. Runs at the lowest priority: the machine stays usable.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-datafile legend climate batch effects csv netcdf hdf5index}
build=${FUZZ_BUILD:-$root/build-fuzz}
jobs=${JOBS:-$(nproc)}

case "$seconds" in
  ''|*[!0-9]*) echo "usage: $0 [SECONDS] [TARGET...]" >&2; exit 2 ;;
esac

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPELORIN_FUZZ=ON ${FUZZ_CMAKE_ARGS:-}
fi
set --
for t in $targets; do set -- "$@" "fuzz_$t"; done
for t in $targets; do
  case $t in netcdf|hdf5index) set -- "$@" "fuzz_${t}_seeds" ;; esac
done
cmake --build "$build" -j "$jobs" --target "$@"

export QT_QPA_PLATFORM=offscreen
# The font library keeps its caches to the end of the process: not ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}"
status=0
summary=""
for t in $targets; do
  corpus="$build/fuzz-corpus/$t"
  log="$build/fuzz-corpus/$t.log"
  mkdir -p "$corpus"
  seeds="$root/fuzz/corpus/$t"
  [ "$t" = datafile ] && seeds="$seeds $root/tests/fixtures/core"
  if [ "$t" = netcdf ] || [ "$t" = hdf5index ]; then
    # Written by the format's own library, not kept in the source tree.
    seeds="$build/fuzz-seeds/$t"
    rm -rf "$seeds" && mkdir -p "$seeds" && "$build/fuzz/fuzz_${t}_seeds" "$seeds"
  fi
  echo "== fuzz_$t for ${seconds}s"
  # -rss_limit_mb: no input may make a reader hold more than this. The
  # timeout is wall time, generous: at the lowest priority on a busy machine
  # one input may wait long for the processor.
  if ! nice -n 19 "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=${FUZZ_TIMEOUT:-120} -rss_limit_mb=1024 \
      -print_final_stats=1 -artifact_prefix="$build/fuzz-corpus/$t-" \
      "$corpus" $seeds >"$log" 2>&1; then
    status=1
    tail -n 40 "$log"
    echo "fuzz_$t FAILED (log: $log)"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | sed 's/cov: //')
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | sed 's/ft: //')
  secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
  summary="$summary
fuzz_$t: ${runs:-?} executions in ${secs:-?} s, coverage ${cov:-?} edges, ${ft:-?} features"
done
echo "$summary"
exit $status
