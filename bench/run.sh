#!/usr/bin/env bash
# Runs orvalis_bench of a Release build and prints our rates beside OpenSSL's,
# first with everything the processor has, then capped to its own CPU tier
# and to each lower one: ours through ORVALIS_CPU_TIER, OpenSSL's through
# OPENSSL_ia32cap with the same features masked, so that each table compares
# like with like.
#   bench/run.sh <build dir> [extra benchmark options, e.g. --benchmark_filter=SHA]
# BENCH_MIN_TIME (seconds per benchmark, default 0.1) trades accuracy for time.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 <release build dir> [benchmark options]" >&2
  exit 2
fi
BUILD=$(cd "$1" && pwd)
shift
HERE=$(cd "$(dirname "$0")" && pwd)
PROGRAM=$BUILD/bench/orvalis_bench
TIERS=(avx512 avx2 adx portable)
# OPENSSL_ia32cap masks (CPUID leaf 1 EDX:ECX, leaf 7 EBX:ECX) for each cap:
# avx512 keeps AVX-512 F, VL and IFMA (with DQ and BW, which OpenSSL's
# AVX-512 routines ask for beside them) and drops CD, PF, ER, VBMI, VBMI2,
# VNNI, BITALG and VPOPCNTDQ; avx2 drops AVX-512; adx also AVX, FMA, AVX2,
# VAES, VPCLMULQDQ; portable also SSSE3, SSE4, AES-NI, PCLMULQDQ, BMI1/2, ADX
# and SHA.
declare -A OPENSSL_CAP=(
  [avx512]="~0x0:~0x58421c000000"
  [avx2]="~0x0:~0x5842dc230000"
  [adx]="~0x1000100000000000:~0x5e42dc230020"
  [portable]="~0x1218120200000000:~0x5e42fc2b0128"
)

if [ ! -x "$PROGRAM" ]; then
  echo "No $PROGRAM: no bench/*_bench.cpp yet, or the build was made without -DORVALIS_BENCH=ON." >&2
  exit 0
fi

run_tier() {  # tier ("" for the processor's own), results file, benchmark options
  local tier=$1 results=$2; shift 2
  env ${tier:+ORVALIS_CPU_TIER=$tier OPENSSL_ia32cap=${OPENSSL_CAP[$tier]}} "$PROGRAM" --benchmark_min_time="${BENCH_MIN_TIME:-0.1}" \
    --benchmark_out="$results" --benchmark_out_format=json "$@"
  echo
  python3 "$HERE/report.py" "$results"
  echo
}

unset ORVALIS_CPU_TIER OPENSSL_ia32cap
run_tier "" "$BUILD/bench/results.json" "$@"
native=$(python3 "$HERE/report.py" --tier "$BUILD/bench/results.json")
below=0
for tier in "${TIERS[@]}"; do
  [ "$tier" = "$native" ] && below=1
  if [ "$below" = 1 ]; then
    run_tier "$tier" "$BUILD/bench/results-$tier.json" "$@"
  fi
done

# The TLS server against openssl s_time, beside openssl s_server.
"$HERE/tls_stime.sh" "$BUILD"
