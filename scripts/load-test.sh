#!/usr/bin/env bash
# Load test of aquarium-server against a hello-world responder on the same network design
# (the ceiling), both driven by wrk on loopback with the same threads and connections.
# Reports req/s and p50/p99 for load (a 50 KB save), save (50 KB) and login, each as a ratio
# to the ceiling; one keep-alive connection saving in sequence; the disk's fdatasync rate; and
# checks after a SIGKILL that every acknowledged save is in the database.
#
# Usage: scripts/load-test.sh [BUILD_DIR]   (default build/default; build it first)
# Settings (environment): DURATION=10 (seconds per run), CONNECTIONS=256, SERVER_THREADS=4,
#   WRK_THREADS=4, PLAYERS=64. Not part of ctest: it needs a quiet machine and a minute or two.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
duration=${DURATION:-10}
connections=${CONNECTIONS:-256}
server_threads=${SERVER_THREADS:-4}
wrk_threads=${WRK_THREADS:-4}
players=${PLAYERS:-64}
server_bin="$build/server/aquarium-server"
hello_bin="$build/server/aq-hello-server"
sync_bin="$build/server/aq-sync-rate"
for b in "$server_bin" "$hello_bin" "$sync_bin"; do
  [ -x "$b" ] || { echo "missing $b: build first (cmake --build --preset default)" >&2; exit 2; }
done
command -v wrk >/dev/null || { echo "wrk is not installed (scripts/install-deps.sh)" >&2; exit 2; }

# On the build's own disk, not a memory file system, so syncs are real.
work=$(mktemp -d "${WORK_PARENT:-$build}/load-test.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# port_of FILE PID: the port a server wrote to FILE once listening (servers bind port 0, so no
# port picked here can be taken meanwhile, e.g. by a client's ephemeral port).
port_of() {
  for _ in $(seq 1 500); do
    if [ -s "$1" ]; then
      tr -dc '0-9' <"$1"
      return 0
    fi
    kill -0 "$2" 2>/dev/null || break
    sleep 0.01
  done
  echo "the server did not start listening ($1)" >&2
  return 1
}

# ---- the server and its players
"$server_bin" keygen --dir "$work/keys" >/dev/null
"$server_bin" --db "$work/store.db" --keys-dir "$work/keys" --listen 127.0.0.1:0 --port-file "$work/server.port" \
  --threads "$server_threads" --db-threads "${DB_THREADS:-2}" --login-rate 0 2>"$work/server.log" &
server_pid=$!
pids+=("$server_pid")
port=$(port_of "$work/server.port" "$server_pid")

# 50 KB of save text that needs no form escaping, so the same bytes go to both servers.
save_text=$(head -c 51200 /dev/zero | tr '\0' 'a')
: >"$work/tokens.txt"
: >"$work/logins.txt"
for i in $(seq 1 "$players"); do
  id="load-player-$i"
  assertion=$("$server_bin" sign --service gp --id "$id" --key "$work/keys/gp.secret")
  body="gp_id=$id&fb_id=NotSet&gc_id=NotSet&gp_assertion=$assertion"
  echo "$body" >>"$work/logins.txt"
  headers=$(curl -s -D - -o "$work/player" --data "$body" "http://127.0.0.1:$port/velmora/login/")
  token=$(printf '%s' "$headers" | tr -d '\r' | awk -F': ' 'tolower($1)=="aquarium-session"{print $2}')
  player=$(cat "$work/player")
  [ -n "$token" ] || { echo "login failed: $headers" >&2; exit 1; }
  echo "$player $token" >>"$work/tokens.txt"
  curl -s -o /dev/null -H "Authorization: Bearer $token" --data "data=$save_text&user_id=$player" \
    "http://127.0.0.1:$port/velmora/save/"
done

# ---- wrk scripts: each request takes the next player (or pre-signed login) in turn
cat >"$work/common.lua" <<LUA
lines = {}
function read_lines(path)
  for l in io.lines(path) do lines[#lines + 1] = l end
end
n = 0
function next_line()
  n = n + 1
  return lines[(n % #lines) + 1]
end
function init(args)
  n = math.random(1, 1000)
end
-- each script fills reqs, one prepared request per player (or login) in turn
reqs = {}
function request()
  n = n + 1
  return reqs[(n % #reqs) + 1]
end
LUA
cat >"$work/load.lua" <<LUA
dofile("$work/common.lua")
read_lines("$work/tokens.txt")
for i, l in ipairs(lines) do
  local p, t = l:match("(%S+) (%S+)")
  reqs[i] = wrk.format("POST", "/velmora/loadSave.php",
    {["Authorization"] = "Bearer " .. t, ["Content-Type"] = "application/x-www-form-urlencoded"}, "user_id=" .. p)
end
LUA
# save_lua FILE TEXT: a script saving the form-encoded Lua expression TEXT for each player in turn.
save_lua() {
  cat >"$1" <<LUA
dofile("$work/common.lua")
read_lines("$work/tokens.txt")
local text = $2
for i, l in ipairs(lines) do
  local p, t = l:match("(%S+) (%S+)")
  reqs[i] = wrk.format("POST", "/velmora/save/",
    {["Authorization"] = "Bearer " .. t, ["Content-Type"] = "application/x-www-form-urlencoded"},
    "data=" .. text .. "&user_id=" .. p)
end
LUA
}
save_lua "$work/save.lua" 'string.rep("a", 51200)'
cat >"$work/login.lua" <<LUA
dofile("$work/common.lua")
read_lines("$work/logins.txt")
for i, l in ipairs(lines) do
  reqs[i] = wrk.format("POST", "/velmora/login/", {["Content-Type"] = "application/x-www-form-urlencoded"}, l)
end
LUA

# ---- runs
# run NAME PORT SCRIPT CONNECTIONS THREADS: writes NAME.out; prints "rps p50_ms p99_ms errors requests"
to_ms() {
  awk -v v="$1" 'BEGIN{ if (v ~ /us$/) printf "%.3f", v / 1000; else if (v ~ /ms$/) printf "%.3f", v + 0;
                         else if (v ~ /s$/) printf "%.3f", v * 1000; else printf "%s", v }'
}
run() {
  local name=$1 p=$2 script=$3 c=$4 t=$5
  wrk -t "$t" -c "$c" -d "${duration}s" --latency -s "$work/$script" "http://127.0.0.1:$p" >"$work/$name.out" 2>&1
  local rps p50 p99 non2xx sockerr reqs
  rps=$(awk '/^Requests\/sec:/{print $2}' "$work/$name.out")
  p50=$(to_ms "$(awk '$1=="50%"{print $2}' "$work/$name.out")")
  p99=$(to_ms "$(awk '$1=="99%"{print $2}' "$work/$name.out")")
  non2xx=$(awk '/Non-2xx/{print $NF}' "$work/$name.out")
  sockerr=$(awk -F'[ ,]+' '/Socket errors/{print $4+$6+$8+$10}' "$work/$name.out")
  reqs=$(awk '/requests in/{print $1}' "$work/$name.out")
  echo "$rps $p50 $p99 $(( ${non2xx:-0} + ${sockerr:-0} )) $reqs"
}

hello() { # REPLY_BYTES: starts the ceiling, prints its port and pid
  rm -f "$work/hello.port"
  "$hello_bin" 0 "$server_threads" "$@" >"$work/hello.port" 2>/dev/null &
  local pid=$!
  pids+=("$pid")
  echo "$(port_of "$work/hello.port" "$pid") $pid"
}

sync_rate=$("$sync_bin" "$work" 3)
sync_rate_save=$("$sync_bin" "$work" 3 204800)

# In sequence first, on a store with no checkpoint backlog left by the concurrent saves.
sequential=$(run "server-save-sequential" "$port" save.lua 1 1)
# The same with a save of the game's own size: a new game's save file when the game is built,
# else 1 KB of text.
game_bin="$build/app/aquarium"
game_save="$work/game-save.json"
if [ -x "$game_bin" ] && "$game_bin" --headless --seconds 5 --data-dir "$work/game" >/dev/null 2>&1 &&
  [ -s "$work/game/LocalFileName" ]; then
  cp "$work/game/LocalFileName" "$game_save"
else
  head -c 1024 /dev/zero | tr '\0' 'a' >"$game_save"
fi
game_save_bytes=$(wc -c <"$game_save")
save_lua "$work/save-game.lua" "(io.open(\"$game_save\", \"rb\"):read(\"*a\"):gsub(\"[^%w%-_%.~]\", function(c) return string.format(\"%%%02X\", string.byte(c)) end))"
sequential_game=$(run "server-save-sequential-game" "$port" save-game.lua 1 1)
declare -A result ceiling
for scenario in load login save; do
  case $scenario in
    load) read -r hp hpid < <(hello 51200) ;;
    *) read -r hp hpid < <(hello) ;;
  esac
  ceiling[$scenario]=$(run "hello-$scenario" "$hp" "$scenario.lua" "$connections" "$wrk_threads")
  kill "$hpid"
  result[$scenario]=$(run "server-$scenario" "$port" "$scenario.lua" "$connections" "$wrk_threads")
done

# ---- durability: kill the server outright, then every acknowledged save must be stored
kill -9 "$server_pid"
wait "$server_pid" 2>/dev/null || true
committed=0
while read -r player _; do
  v=$("$server_bin" history --db "$work/store.db" --player "$player" | awk 'NR==2{print $1}')
  committed=$((committed + v))
done <"$work/tokens.txt"
read -r _ _ _ save_err save_reqs <<<"${result[save]}"
read -r _ _ _ seq_err seq_reqs <<<"$sequential"
read -r _ _ _ gseq_err gseq_reqs <<<"$sequential_game"
acked=$(( players + save_reqs - save_err + seq_reqs - seq_err + gseq_reqs - gseq_err )) # one set-up save per player

# ---- report
fail=0
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ printf "%.2f", (b > 0 ? a / b : 0) }'; }
check() { # NAME OK(1/0) TEXT
  if [ "$2" = 1 ]; then echo "  PASS  $1: $3"; else echo "  FAIL  $1: $3"; fail=1; fi
}
echo
echo "aquarium-server load test: ${duration}s per run, $connections connections, $wrk_threads wrk threads,"
echo "$server_threads server threads, $players players, 50 KB saves, SQLite on $(df -P "$work" | awk 'NR==2{print $1}')"
echo
printf "%-10s %12s %9s %9s %12s %9s %9s %8s %7s\n" scenario "server rps" "p50 ms" "p99 ms" "ceiling rps" "p50 ms" "p99 ms" ratio errors
for s in load save login; do
  read -r rps p50 p99 err _ <<<"${result[$s]}"
  read -r crps cp50 cp99 _ _ <<<"${ceiling[$s]}"
  printf "%-10s %12.0f %9s %9s %12.0f %9s %9s %8s %7s\n" "$s" "$rps" "$p50" "$p99" "$crps" "$cp50" "$cp99" "$(ratio "$rps" "$crps")" "$err"
done
read -r seq_rps seq_p50 seq_p99 _ _ <<<"$sequential"
read -r gseq_rps gseq_p50 gseq_p99 _ _ <<<"$sequential_game"
printf "%-10s %12.0f %9s %9s\n" "save, 1 connection, 50 KB" "$seq_rps" "$seq_p50" "$seq_p99"
printf "%-10s %12.0f %9s %9s\n" "save, 1 connection, $game_save_bytes B" "$gseq_rps" "$gseq_p50" "$gseq_p99"
echo "disk fdatasync rate: $sync_rate per second (4 KB appends); $sync_rate_save with 200 KB appends, a 50 KB save's commit"
echo "acknowledged saves: $acked; stored after SIGKILL: $committed"
echo
read -r load_rps _ _ load_err _ <<<"${result[load]}"
read -r save_rps _ _ _ _ <<<"${result[save]}"
read -r login_rps _ _ login_err _ <<<"${result[login]}"
read -r cl _ _ _ _ <<<"${ceiling[load]}"
read -r cs _ _ _ _ <<<"${ceiling[save]}"
check "load >= 50% of ceiling" "$(awk -v a="$load_rps" -v b="$cl" 'BEGIN{print (a >= 0.5 * b) ? 1 : 0}')" "$(ratio "$load_rps" "$cl")"
check "save >= 25% of ceiling, or >= 80% of the sync rate" \
  "$(awk -v a="$save_rps" -v b="$cs" -v s="$sync_rate" 'BEGIN{print (a >= 0.25 * b || a >= 0.8 * s) ? 1 : 0}')" \
  "$(ratio "$save_rps" "$cs") of ceiling, $(ratio "$save_rps" "$sync_rate") of sync rate"
# In sequence every save waits for its own durable commit, so a 50 KB one is bound by the disk
# writing its pages (about 200 KB) and syncing; the game's own saves show the socket's part.
check "one connection >= 1000 saves/s (the game's saves)" "$(awk -v a="$gseq_rps" 'BEGIN{print (a >= 1000) ? 1 : 0}')" \
  "$gseq_rps of $game_save_bytes B; $seq_rps of 50 KB, $(ratio "$seq_rps" "$sync_rate_save") of the 200 KB sync rate"
check "zero errors" "$([ $((load_err + save_err + login_err + seq_err + gseq_err)) -eq 0 ] && echo 1 || echo 0)" \
  "$((load_err + save_err + login_err + seq_err + gseq_err))"
check "every acknowledged save stored" "$([ "$committed" -ge "$acked" ] && echo 1 || echo 0)" "$committed >= $acked"
exit "$fail"
