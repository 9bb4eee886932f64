#!/usr/bin/env bash
# Checks deploy/aquarium-server.service with systemd-analyze verify, pointing ExecStart at the
# built binary (verify insists the command exists). Verify reports unknown keys and bad values
# as warnings with exit 0, so any output at all fails the test. Exit 77 (skip) without the tool.
set -u
binary=$1
unit=$(dirname "$0")/../../deploy/aquarium-server.service
if ! command -v systemd-analyze >/dev/null; then
    echo "systemd-analyze is not installed; unit not verified"
    exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
grep -q '^ExecStart=/usr/local/bin/aquarium-server' "$unit" || { echo "ExecStart line not found"; exit 1; }
sed "s|^ExecStart=/usr/local/bin/aquarium-server|ExecStart=$binary|" "$unit" >"$dir/aquarium-server.service"
out=$(cd "$dir" && SYSTEMD_LOG_LEVEL=notice systemd-analyze verify --man=no aquarium-server.service 2>&1)
rc=$?
# Without a running service manager verify may not start at all; that says nothing of the unit.
if [ $rc -ne 0 ] && grep -qiE 'Failed to (initialize|connect to|create) (manager|bus)|not been booted with systemd' <<<"$out"; then
    echo "systemd-analyze cannot run here: $out"
    exit 77
fi
if [ $rc -ne 0 ] || [ -n "$out" ]; then
    echo "$out"
    echo "systemd-analyze verify: exit $rc"
    exit 1
fi
echo "unit verifies"
