#!/bin/sh
# Runs a test program with a home of its own: HOME and the XDG data, config
# and cache folders under a fresh temporary folder, removed when it ends, so
# that a test never reads or writes the user's home and no earlier run
# changes its result. A test that needs folders of its own still sets them.
root=$(mktemp -d "${TMPDIR:-/tmp}/orvalis-test-home.XXXXXX") || exit 125
trap 'rm -rf "$root"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
HOME=$root
XDG_DATA_HOME=$root/.local/share
XDG_CONFIG_HOME=$root/.config
XDG_CACHE_HOME=$root/.cache
export HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME
"$@"
