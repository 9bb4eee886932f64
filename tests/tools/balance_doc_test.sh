#!/usr/bin/env bash
# The curves in docs/balance.md are the simulator's output over today's catalogue and economy:
# a change to either that moves a number must regenerate the page, or the page misleads.
set -euo pipefail
sim=$1
doc=$2
status=0
check() { # heading, simulator arguments...
  local heading=$1
  shift
  local want got
  want=$(awk -v h="$heading" '$0 == h { on = 1; next } on && /^\|/ { print; seen = 1; next } on && seen { exit }' "$doc")
  got=$("$sim" --hours 6 --every 30 "$@" | grep '^|')
  if [[ "$want" != "$got" ]]; then
    echo "docs/balance.md, '$heading' differs from the simulator ($sim --hours 6 --every 30 $*):"
    diff <(echo "$want") <(echo "$got") || true
    status=1
  fi
}
check '## The curve (River location)'
check '## The curve (Sea location)' --location 2
exit $status
