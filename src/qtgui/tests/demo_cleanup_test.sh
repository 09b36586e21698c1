#!/usr/bin/env bash
# `build.sh demo` when the demonstration's services end before the program:
# the throw-away folder (the demo's key and the CA's key with it) is removed
# all the same, the program's data folder (its log) lies inside it, and the
# program's status is the script's. The program and the registry set-up are
# stand-ins; the services and the PKI are the real ones.
#   demo_cleanup_test.sh CHECKOUT
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/build/src/qtgui" "$work/tmp"
# The demo's targets are taken as built.
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
printf '#!/bin/sh\nexit 0\n' >"$work/build/src/qtgui/signer_demo_setup"
cat >"$work/build/src/qtgui/orvalis_signer" <<'EOF'
#!/usr/bin/env bash
# Ends the services (the shell's child running demoservices.py), waits until
# the shell has reaped them, notes the demo's folders and ends with 3.
set -u
report=$1
services=
for stat in /proc/[0-9]*/stat; do
  pid=${stat#/proc/}
  pid=${pid%/stat}
  read -r _ _ _ ppid _ 2>/dev/null <"$stat" || continue
  [ "$ppid" = "$PPID" ] || continue
  if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q demoservices.py; then
    services=$pid
  fi
done
[ -n "$services" ] || exit 90
kill "$services"
for _ in $(seq 600); do
  kill -0 "$services" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$services" 2>/dev/null && exit 91
dirname "$ORVALIS_REGISTRY_ROOT" >"$report.folder"
printf '%s\n' "${XDG_DATA_HOME:-}" >"$report.data"
exit 3
EOF
chmod +x "$work/bin/cmake" "$work/build/src/qtgui/signer_demo_setup" "$work/build/src/qtgui/orvalis_signer"

status=0
PATH=$work/bin:$PATH TMPDIR=$work/tmp DEMO_BUILD=$work/build bash "$root/build.sh" demo "$work/report" \
  >"$work/out.txt" 2>&1 || status=$?
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
[ "$status" -eq 3 ] || fail "build.sh ended with $status, the program with 3"
if [ -f "$work/report.folder" ]; then
  folder=$(cat "$work/report.folder")
  [ ! -e "$folder" ] || fail "the demo's folder $folder is still there: $(ls "$folder" | tr '\n' ' ')"
  case $(cat "$work/report.data") in
    "$folder"/*) ;;
    *) fail "the program's data folder $(cat "$work/report.data") lies outside the demo's folder $folder" ;;
  esac
else
  fail "the program did not run to its end"
fi
left=$(ls -A "$work/tmp")
[ -z "$left" ] || fail "left in the temporary folder: $left"
if [ "$failed" -ne 0 ]; then
  echo "---- build.sh said:"
  cat "$work/out.txt"
  exit 1
fi
echo "the demo's folder went with its end"
