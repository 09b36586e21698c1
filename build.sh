#!/usr/bin/env bash
# Set-up, build and test of the suite.
#   ./build.sh         install missing packages, configure and build (Release)
#   ./build.sh test    the same, then the sanitizer build and the whole test suite
#   ./build.sh bench   the Release build with benchmarks, then run them
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
MODE=${1:-build}

PACKAGES=(
  cmake ninja-build ccache g++ pkg-config
  libssl-dev openssl
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libinih-dev dumpasn1
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}

JOBS=$(nproc)
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}

configure_and_build() {  # dir, then cmake options
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

build_release() {
  configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DORVALIS_TESTS=OFF "$@"
}

install_missing

case "$MODE" in
  build)
    build_release
    ;;
  test)
    build_release
    configure_and_build build/test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
      -DORVALIS_SANITIZE=ON -DORVALIS_TESTS=ON
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    ctest --test-dir build/test --output-on-failure -j "$JOBS"
    ;;
  bench)
    build_release -DORVALIS_BENCH=ON
    "$ROOT/bench/run.sh" "$ROOT/build/release"
    ;;
  *)
    echo "usage: $0 [test|bench]" >&2
    exit 2
    ;;
esac
