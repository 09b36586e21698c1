#!/usr/bin/env bash
# Set-up, build and test of the suite.
#   ./build.sh         install missing packages, configure and build (Release), then start
#                      the signing program on the demonstration set-up below when a display is there
#   ./build.sh test    the same, then the sanitizer build and the whole test suite
#   ./build.sh bench   the Release build with benchmarks, then run them
#   ./build.sh fuzz    the clang fuzz build, then each fuzz target for FUZZ_TIME seconds (60)
#   ./build.sh demo [files]  builds orvalis_signer and starts it (main window, or signing the files) on a throw-away
#                      registry with a fresh test key (PKCS#12, PIN 1234), test CA with its CRL and a
#                      time-stamping authority on loopback (python3 and openssl);
#                      DEMO_BUILD=<build dir> uses a build that exists instead
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
MODE=${1:-build}

PACKAGES=(
  cmake ninja-build ccache g++ pkg-config
  libssl-dev openssl
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libinih-dev libcpptoml-dev libboost-dev dumpasn1
  clang libclang-rt-14-dev
  libpcsclite-dev libpcsclite1 pcscd vsmartcard-vpcd
  libp11-kit-dev python3-asn1crypto python3-cryptography p11-kit p11-kit-modules
  tinyproxy gsoap libgsoap-dev libcurl4-openssl-dev
  libldap-dev libsasl2-dev slapd ldap-utils python3-pyftpdlib libsasl2-modules-gssapi-mit
  libxml2-dev libxml2-utils libxslt1-dev libxmlsec1-dev xmlsec1 wget
  zlib1g-dev qpdf poppler-utils libnss3-tools mupdf-tools libzip-dev unzip
  qtbase5-dev libqt5svg5-dev libpng-dev xvfb xauth xdg-utils libx11-dev libxcb1-dev x11-utils
  qttools5-dev qttools5-dev-tools qttranslations5-l10n
  opensc gnutls-bin python3-pykcs11 softhsm2 libengine-pkcs11-openssl python3-spyne putty-tools
  libproxy-tools libproxy1-plugin-webkit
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
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}

configure_and_build() {  # dir, then cmake options
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

build_release() {
  configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DORVALIS_TESTS=OFF "$@"
}

# The libFuzzer targets of fuzz/, built with clang and the sanitizers.
FUZZ_BUILD=$ROOT/build/fuzz

build_fuzz() {
  CC=clang CXX=clang++ configure_and_build "$FUZZ_BUILD" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DORVALIS_FUZZ=ON -DORVALIS_TESTS=OFF
}

# run_fuzzers CORPUS_ROOT LIBFUZZER_OPTIONS...: runs every target at once,
# each with a home of its own as the tests have, starting from its committed
# corpus (only read) and keeping the inputs it finds in CORPUS_ROOT/<target>;
# reports each and fails when one fails.
run_fuzzers() {
  local corpus=$1; shift
  local logs=$FUZZ_BUILD/logs target src pids=() targets=() failed=()
  mkdir -p "$logs"
  for src in "$ROOT"/fuzz/*_fuzz.cpp; do
    target=$(basename "$src" .cpp)
    mkdir -p "$corpus/$target" "$FUZZ_BUILD/artifacts/$target"
    "$ROOT/testsupport/ownhome.sh" "$FUZZ_BUILD/fuzz/$target" "$corpus/$target" "$ROOT/fuzz/corpus/$target" \
      -artifact_prefix="$FUZZ_BUILD/artifacts/$target/" -timeout=10 -malloc_limit_mb=512 "$@" \
      >"$logs/$target.log" 2>&1 &
    pids+=($!)
    targets+=("$target")
  done
  local i
  for i in "${!pids[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then
      echo "fuzz $target: ok, $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$logs/$target.log" || echo 'done')"
    else
      failed+=("$target")
      echo "fuzz $target: FAILED (log $logs/$target.log, input in $FUZZ_BUILD/artifacts/$target/)" >&2
      tail -n 40 "$logs/$target.log" >&2
    fi
  done
  [ ${#failed[@]} -eq 0 ]
}

# run_demo's clean-up: the services stopped and the folder removed, also when
# the services have ended first (under set -e a failing kill would end the
# trap before the folder with its keys is gone).
demo_cleanup() {
  if [ -n "${DEMO_SERVICES:-}" ]; then
    kill "$DEMO_SERVICES" 2>/dev/null || true
    wait "$DEMO_SERVICES" 2>/dev/null || true
  fi
  rm -rf "$DEMO_DIR"
}

# A throw-away registry, key, CA and time-stamping authority for one
# demonstration start of the signing program; the authority and the CA's CRL
# are served on loopback while the program runs, and all of it is removed
# when the program ends.
run_demo() {  # build dir, then the program's arguments
  local dir=$1; shift
  DEMO_DIR=$(mktemp -d "${TMPDIR:-/tmp}/orvalis-demo.XXXXXX")
  DEMO_SERVICES=
  trap demo_cleanup EXIT
  python3 "$ROOT/src/qtgui/demo/demoservices.py" "$DEMO_DIR" 0 >/dev/null &
  DEMO_SERVICES=$!
  local waited=0
  while [ ! -s "$DEMO_DIR/services.port" ]; do
    if [ "$waited" -ge 100 ] || ! kill -0 "$DEMO_SERVICES" 2>/dev/null; then
      echo "The demonstration's timestamp and CRL services did not start." >&2
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  local services
  services=http://127.0.0.1:$(cat "$DEMO_DIR/services.port")
  "$ROOT/src/qtgui/demo/makedemopki.sh" "$DEMO_DIR" "$services"
  mkdir -p "$DEMO_DIR/run" "$DEMO_DIR/cache" "$DEMO_DIR/data"
  chmod 700 "$DEMO_DIR/run"
  # The program's log (orvalis_signer/OVLogs.txt in the data folder) goes with the rest.
  export ORVALIS_REGISTRY_ROOT=$DEMO_DIR/registry XDG_RUNTIME_DIR=$DEMO_DIR/run XDG_CACHE_HOME=$DEMO_DIR/cache \
    XDG_DATA_HOME=$DEMO_DIR/data
  "$dir/src/qtgui/signer_demo_setup" "$DEMO_DIR" "$DEMO_DIR/demo.p12" "$services/ts"
  echo "Demo in $DEMO_DIR: key demo.p12 (PIN 1234), CA ca.pem, a document przyklad.txt;" \
    "timestamps and the CA's CRL from $services"
  local status=0
  # In the background, so that an interrupt ends it and still clears the folder.
  "$dir/src/qtgui/orvalis_signer" "$@" &
  local pid=$!
  trap 'kill -TERM '"$pid"' 2>/dev/null; wait '"$pid"'; exit 130' INT TERM
  wait "$pid" || status=$?
  trap - INT TERM
  return $status
}

# Each failed test's first failure (or the end of its output) once more,
# after the run's summary, so that a log read from its end shows why.
failed_test_output() {  # build dir
  local log=$1/Testing/Temporary/LastTest.log
  [ -f "$log" ] || return 0
  awk '
    /^[0-9]+\/[0-9]+ Testing: / { name = $3; n = 0; first = -1; inside = 0; next }
    /^Output:$/ { inside = 1; getline; next }
    /^<end of output>$/ { inside = 0; next }
    inside { if (first < 0 && /Failure$/) first = n; lines[n++] = $0; next }
    /^Test Failed\.$/ {
      from = first >= 0 ? first : (n > 15 ? n - 15 : 0)
      print "---- " name
      for (i = from; i < n && i < from + 15; i++) print lines[i]
    }
  ' "$log"
}

if [ "$MODE" = demo ]; then
  shift || true
  if [ -n "${DEMO_BUILD:-}" ]; then
    cmake --build "$DEMO_BUILD" --target orvalis_signer signer_demo_setup
    run_demo "$DEMO_BUILD" "$@"
  else
    install_missing
    cmake -S "$ROOT" -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVALIS_TESTS=OFF >/dev/null
    cmake --build build/release -j "$JOBS" --target orvalis_signer signer_demo_setup
    run_demo build/release "$@"
  fi
  exit $?
fi

install_missing

case "$MODE" in
  build)
    build_release
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      run_demo build/release
    else
      echo "Built. No display here: on a desktop, ./build.sh starts the signing program (see ./build.sh demo)."
    fi
    ;;
  test)
    build_release
    # Line tables only: sanitizer reports keep functions, files and lines. The
    # project's libraries are shared libraries here (ORVALIS_SHARED_LIBS), so
    # that each of the several hundred test programs carries only its own code.
    configure_and_build build/test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
      -DORVALIS_SANITIZE=ON -DORVALIS_TESTS=ON -DORVALIS_SHARED_LIBS=ON
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    status=0
    ctest --test-dir build/test --output-on-failure -j "$JOBS" || status=$?
    if [ "$status" -ne 0 ]; then
      failed_test_output build/test
      exit "$status"
    fi
    build_fuzz
    # Each fuzz target over its committed corpus; FUZZ_TEST_RUNS=n adds n
    # mutated inputs (found inputs are kept apart from the committed ones).
    rm -rf "$FUZZ_BUILD/test-corpus"
    run_fuzzers "$FUZZ_BUILD/test-corpus" -seed=1 -runs="${FUZZ_TEST_RUNS:-0}"
    ;;
  bench)
    build_release -DORVALIS_BENCH=ON
    "$ROOT/bench/run.sh" "$ROOT/build/release"
    ;;
  fuzz)
    build_fuzz
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    run_fuzzers "$FUZZ_BUILD/corpus" -max_total_time="${FUZZ_TIME:-60}"
    ;;
  *)
    echo "usage: $0 [test|bench|fuzz|demo [files]]" >&2
    exit 2
    ;;
esac
