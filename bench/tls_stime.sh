#!/usr/bin/env bash
# `openssl s_time` (full handshakes, no page) against our TLS server
# (tls_peer_server) and against `openssl s_server` with the same RSA-2048
# and ECDSA P-256 keys: connections per second of wall-clock time.
#   bench/tls_stime.sh <release build dir> [seconds per run, default 3]
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SECONDS_PER_RUN=${2:-3}
SERVER=$BUILD/bench/tls_peer_server
if [ ! -x "$SERVER" ]; then
  echo "No $SERVER: build with -DORVALIS_BENCH=ON." >&2
  exit 0
fi
WORK=$(mktemp -d)
PEER=
cleanup() { [ -n "$PEER" ] && kill "$PEER" 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"; }
trap cleanup EXIT
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -keyout "$WORK/rsa.key" -out "$WORK/rsa.pem" 2>/dev/null
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=localhost \
  -keyout "$WORK/ec.key" -out "$WORK/ec.pem" 2>/dev/null
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')

rate() {  # s_time options...: connections per real second
  openssl s_time -connect "127.0.0.1:$PORT" -new -time "$SECONDS_PER_RUN" "$@" 2>/dev/null |
    awk '/connections in [0-9]+ real seconds/ { printf "%.1f", $1 / $4 }'
}

start() {  # program and arguments: runs it as the peer and waits for the port
  "$@" >/dev/null 2>&1 &
  PEER=$!
  for _ in $(seq 50); do
    (echo >"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "server did not start: $*" >&2
  return 1
}

stop() { kill "$PEER" 2>/dev/null; wait "$PEER" 2>/dev/null || true; PEER=; }

printf '%-52s %14s %16s %8s\n' "s_time, full handshakes" "ours conn/s" "s_server conn/s" "ratio"
declare -A TLS12_CIPHER=([rsa]=ECDHE-RSA-AES128-GCM-SHA256 [ec]=ECDHE-ECDSA-AES128-GCM-SHA256)
for key in rsa ec; do
  for version in "-tls1_3" "-tls1_2 -cipher ${TLS12_CIPHER[$key]}"; do
    start "$SERVER" "$WORK/$key.key" "$WORK/$key.pem" "$PORT"
    # shellcheck disable=SC2086
    ours=$(rate $version)
    stop
    start openssl s_server -quiet -accept "127.0.0.1:$PORT" -cert "$WORK/$key.pem" -key "$WORK/$key.key" -naccept 1000000
    # shellcheck disable=SC2086
    theirs=$(rate $version)
    stop
    ratio=$(awk -v a="${ours:-0}" -v b="${theirs:-0}" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
    printf '%-52s %14s %16s %8s\n' "$key $version" "${ours:--}" "${theirs:--}" "$ratio"
  done
done
