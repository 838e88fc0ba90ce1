#!/usr/bin/env bash
# Set-up, build, run and test in one place.
#   ./build.sh run    build zq and the demo installation, and start it there
#   ./build.sh test   build and run the whole test suite
#   ./build.sh build  build only
# Installs the Debian packages it needs when they are missing.
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR=${BUILD_DIR:-build}
CMAKE_ARGS=${CMAKE_ARGS:-}
# What the program and its demo installation need, and what only the tests
# and benchmarks need (the test frameworks and the outside programs the tests
# run: the terminal multiplexer, the print scheduler, SQLite as a baseline,
# PSPP and R with its survey package as the tables' outside oracles and
# baselines, pandas as a reader of the exports, LibreOffice's spreadsheet as a
# reader of the data interchange files).
RUN_PACKAGES=(build-essential cmake pkg-config libncurses-dev libsodium-dev
              locales)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev tmux
               cups-daemon cups-client libsqlite3-dev
               pspp r-base-core r-cran-survey python3-pandas
               libreoffice-calc-nogui)

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# The whole build: the program, its tools, the demo, the tests and benchmarks.
build() {
  install_missing "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
  # shellcheck disable=SC2086
  cmake -S . -B "$BUILD_DIR" -DZQ_TESTS=ON -DZQ_BENCH=ON $CMAKE_ARGS >/dev/null
  cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}"
}

# Only what running the program needs: zq, the tools that make the demo
# installation's files, and the demo installation.
build_run() {
  install_missing "${RUN_PACKAGES[@]}"
  # shellcheck disable=SC2086
  cmake -S . -B "$BUILD_DIR" -DZQ_TESTS=OFF -DZQ_BENCH=OFF $CMAKE_ARGS >/dev/null
  cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}" --target zq demo
}

case "${1:-build}" in
  build) build ;;
  run)
    build_run
    # On a copy of the demo installation, so that the one the tests start
    # from stays as the build made it: the copy keeps what the user changed
    # and added (the job's table specifications and settings, new jobs) and
    # gets the system's own files afresh each time.
    tools/demo_copy.sh "$BUILD_DIR/demo" "$BUILD_DIR/run"
    exec "$BUILD_DIR/app/zq" P "$BUILD_DIR/run/" ;;
  test)
    build
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "${JOBS:-$(nproc)}" ;;
  *) echo "usage: $0 run|test|build" >&2; exit 2 ;;
esac
