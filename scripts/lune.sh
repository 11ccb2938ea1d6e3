#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine:
#   scripts/lune.sh run    install what is needed, build, start the suite
#   scripts/lune.sh test   install what is needed, build, run the whole test suite headless
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${LUNE_BUILD_DIR:-$here/build}
mode=${1:-run}

bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=${LUNE_BUILD_TYPE:-RelWithDebInfo} ${LUNE_CMAKE_ARGS:-}
cmake --build "$build" -j"$(nproc)"

case "$mode" in
  run)
    exec "$build/bin/lunedream"
    ;;
  test)
    export QT_QPA_PLATFORM=offscreen
    # The embedded browser's sandbox refuses to run as root.
    if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
    cd "$build"
    exec ctest --output-on-failure -j"$(nproc)"
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
