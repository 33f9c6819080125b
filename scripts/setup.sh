#!/bin/sh
# Installs what the build needs (Debian 12), builds into build/ and then
#   run    starts the viewer (in the folder you call it from)
#   test   runs every test: the unit tests on the offscreen platform and the
#          end-to-end test of the viewer in a real window on Xvfb; then builds
#          everything again with clang, AddressSanitizer and
#          UndefinedBehaviorSanitizer into build-asan/, runs every test there
#          (the fuzz seed corpora among them) and each fuzz target briefly
#          (SANITIZE=0 skips this)
#   build  only builds (the default)
set -eu

mode=${1:-build}
case "$mode" in
  run|test|build) ;;
  *) echo "usage: $0 [run|test|build]" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
# locales: the tests build a comma-decimal locale from its sources.
# libqcustomplot-dev: the plots of the Explore window (its Qt 6 build), with
# its documentation and examples in libqcustomplot-doc.
# libnetcdf-dev and pkgconf: the NetCDF reader and writer of sources/.
packages="cmake ninja-build g++ qt6-base-dev qt6-svg-dev locales libqcustomplot-dev libqcustomplot-doc libnetcdf-dev libhdf5-dev pkgconf zlib1g-dev libssl-dev"
sanitize=${SANITIZE:-1}
# The figure and video tests read PDFs back and make videos with these; they
# skip with a message where the tools are missing.
if [ "$mode" = test ]; then
  packages="$packages poppler-utils ffmpeg"
  # The written NetCDF files are read back by ncdump and by xarray.
  packages="$packages netcdf-bin python3-xarray python3-netcdf4"
  # The end-to-end test's X server and input events, and the check of the
  # desktop entry.
  packages="$packages xvfb xdotool desktop-file-utils"
fi
if [ "$mode" = test ] && [ "$sanitize" = 1 ]; then
  packages="$packages clang libclang-rt-dev"
fi

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y$missing
  else
    echo "Missing packages:$missing"
    echo "Install them as root, then run this script again:"
    echo "  sudo apt-get update && sudo apt-get install -y$missing"
    exit 1
  fi
fi

jobs=${JOBS:-$(nproc)}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"

case "$mode" in
  run)
    exec "$build/app/window/pelorin"
    ;;
  test)
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j "$jobs"
    if [ "$sanitize" = 1 ]; then
      asan="$root/build-asan"
      CC=clang CXX=clang++ cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORIN_FUZZ=ON
      cmake --build "$asan" -j "$jobs"
      # Leaks inside the system's font and display libraries are theirs, not ours.
      LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        QT_QPA_PLATFORM=offscreen ctest --test-dir "$asan" --output-on-failure -j "$jobs" -E "^(tst_desktop|desktop_entry)$"
      FUZZ_BUILD="$asan" JOBS="$jobs" "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-15}"
    fi
    ;;
esac
