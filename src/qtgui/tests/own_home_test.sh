#!/bin/sh
# own_home_test.sh BUILD_DIR TEST_REGEX: runs the signer GUI tests matching
# TEST_REGEX as the suite runs them (CTest in BUILD_DIR) with HOME and the
# XDG folders naming an empty folder, and fails when anything is left in it.
build=$1
tests=$2
home=$(mktemp -d "${TMPDIR:-/tmp}/orvalis-empty-home.XXXXXX") || exit 1
trap 'rm -rf "$home"' EXIT
HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
    ctest --test-dir "$build" -R "$tests" --output-on-failure >"$home.log" 2>&1
status=$?
if [ $status -ne 0 ]; then
    cat "$home.log"
    rm -f "$home.log"
    echo "the tests failed"
    exit 1
fi
rm -f "$home.log"
left=$(cd "$home" && find . -mindepth 1 | head -20)
if [ -n "$left" ]; then
    echo "left in the home folder:"
    echo "$left"
    exit 1
fi
