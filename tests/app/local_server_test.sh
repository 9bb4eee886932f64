#!/usr/bin/env bash
# The save server that scripts/play.sh starts beside the game: only for a signed-in account and
# a server on this machine, with keys the game's logins pass, stopped with the game.
#   local_server_test.sh SOURCE_DIR AQUARIUM_BIN SERVER_BIN
set -uo pipefail
src="$1" game="$2" bin="$3"
source "$src/scripts/local-server.sh"
work="$(mktemp -d)"
trap 'stop_local_server; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A guest, and an account on a server elsewhere: nothing is started, nor prepared (play.sh
# builds the server in the prepare step, only when one is started).
prepared=0
note_prepared() { prepared=$((prepared + 1)); }
local_server_prepare=note_prepared
mkdir -p "$work/guest"
start_local_server "$bin" --data-dir "$work/guest" 2>"$work/msg"
[ $? -eq 1 ] || fail "a guest got a server"
[ ! -e "$work/guest/server" ] || fail "a guest's data folder got a server folder"
start_local_server "$bin" --data-dir "$work/guest" --sign-in gp.status=Success \
  --server http://saves.invalid:8080 2>"$work/msg"
[ $? -eq 1 ] || fail "a remote server address started a local one"
grep -q "uses the save server at http://saves.invalid:8080" "$work/msg" || fail "no word of the remote server: $(cat "$work/msg")"
[ "$prepared" -eq 0 ] || fail "the server was prepared for a player who needs none"

# An account from sign-in.conf: started on the game's address, on a free port of a few tried.
data="$work/player"
mkdir -p "$data"
printf '# a player with an account\ngp.status = Success\ngp.id = desk-1\n' >"$data/sign-in.conf"
rc=2 port=0
for try in 1 2 3 4 5 6 7 8; do
  port=$((20000 + (RANDOM % 20000)))
  start_local_server "$bin" --data-dir "$data" --server "http://127.0.0.1:$port" 2>"$work/msg"
  rc=$?
  [ "$rc" -eq 2 ] || break
done
[ "$rc" -eq 0 ] || fail "not started (rc $rc): $(cat "$work/msg")"
[ "$prepared" -ge 1 ] || fail "the server was started without its prepare step"
grep -q "Started the save server at http://127.0.0.1:$port" "$work/msg" || fail "not said: $(cat "$work/msg")"
[ -s "$data/keys/gp.public" ] && [ -s "$data/keys/gp.secret" ] || fail "no key pair for the game to sign with"

# A second start finds it running and leaves it be.
start_local_server "$bin" --data-dir "$data" --server "http://127.0.0.1:$port" 2>"$work/msg2"
[ $? -eq 1 ] || fail "a second server was started"
grep -q "already answers" "$work/msg2" || fail "no word of the running server: $(cat "$work/msg2")"

# The game logs in to it and its saves are stored.
"$game" --headless --seconds 3 --data-dir "$data" --server "http://127.0.0.1:$port" >/dev/null 2>"$work/game.err" ||
  fail "the game failed: $(cat "$work/game.err")"
pid="$local_server_pid"
stop_local_server
kill -0 "$pid" 2>/dev/null && fail "the server still runs after stop_local_server"
"$bin" history --player 1 --db "$data/server/aquarium.db" >"$work/history" 2>&1 || fail "history: $(cat "$work/history")"
grep -q $'^1\t' "$work/history" || fail "no save of the player stored: $(cat "$work/history")"
grep -q '"status":401' "$data/server/server.log" && fail "a request was refused: $(cat "$data/server/server.log")"

[ "$failures" -eq 0 ] && echo "local server: all checks passed"
exit "$failures"
