# The save server beside a desktop player's game, for `scripts/play.sh` (sourced, not run).
#
#   start_local_server SERVER_BINARY [the game's arguments...]
#
# Starts `aquarium-server` in the background, on a SQLite file in the player's data folder,
# when the game's arguments and its data folder's sign-in.conf give a signed-in account
# (`gp.status = Success`, or `fb.login = success`) and the game talks to a server on this
# machine. The services' key pairs are made first (in the folder the game signs with), so the
# server accepts the game's logins. Says what it did on standard error. Returns 0 when a
# server of ours is started, 1 when none is needed or one already answers, 2 when the address
# is taken by something else, 3 when the server does not come up. When `local_server_prepare`
# names a command, it runs first, only once a server is needed (play.sh builds the server so).
#
#   stop_local_server
#
# Stops the server started above (SIGTERM: requests in flight finish) and waits for it.

local_server_pid=""

# The value a `key = value` file gives `key`, last line winning; empty when none.
_conf_value() {
  local file="$1" key="$2" line k v value=""
  [ -r "$file" ] || return 0
  while IFS= read -r line || [ -n "$line" ]; do
    line="${line%$'\r'}"
    case "$line" in '' | \#*) continue ;; esac
    [[ "$line" == *=* ]] || continue
    k="${line%%=*}" v="${line#*=}"
    k="${k#"${k%%[![:space:]]*}"}" k="${k%"${k##*[![:space:]]}"}"
    v="${v#"${v%%[![:space:]]*}"}" v="${v%"${v##*[![:space:]]}"}"
    [ "$k" = "$key" ] && value="$v"
  done <"$file"
  printf '%s' "$value"
}

_default_data_dir() {
  if [ -n "${XDG_DATA_HOME:-}" ]; then
    printf '%s/aquarium' "$XDG_DATA_HOME"
  elif [ -n "${HOME:-}" ]; then
    printf '%s/.local/share/aquarium' "$HOME"
  fi
}

start_local_server() {
  local bin="$1"
  shift
  local data="" server="${AQUARIUM_SERVER:-http://127.0.0.1:8080}" keys=""
  local gp_status="" fb_login="" headless_demo=0 a
  local -a sign_in=()
  while [ $# -gt 0 ]; do
    a="$1"
    case "$a" in
    --data-dir) data="${2:-}"; shift ;;
    --data-dir=*) data="${a#*=}" ;;
    --server) server="${2:-}"; shift ;;
    --server=*) server="${a#*=}" ;;
    --sign-in) sign_in+=("${2:-}"); shift ;;
    --sign-in=*) sign_in+=("${a#*=}") ;;
    --help | -h) return 1 ;;
    esac
    shift
  done
  [ -n "$data" ] || data="$(_default_data_dir)"
  [ -n "$data" ] || return 1
  gp_status="$(_conf_value "$data/sign-in.conf" gp.status)"
  fb_login="$(_conf_value "$data/sign-in.conf" fb.login)"
  for a in "${sign_in[@]}"; do
    case "$a" in
    gp.status=*) gp_status="${a#*=}" ;;
    fb.login=*) fb_login="${a#*=}" ;;
    keys=*) keys="${a#*=}" ;;
    esac
  done
  [ -n "$keys" ] || keys="$data/keys"
  if [ "$gp_status" != "Success" ] && [ "$fb_login" != "success" ]; then
    return 1 # a guest: the game sends nothing to a server
  fi

  # Only an address on this machine is ours to serve; another is the player's own server.
  local hostport="${server#http://}"
  hostport="${hostport%%/*}"
  local host="${hostport%:*}" port="${hostport##*:}"
  if [[ "$server" != http://* ]] || [ "$host" = "$hostport" ] ||
    { [ "$host" != 127.0.0.1 ] && [ "$host" != localhost ]; }; then
    echo "The game uses the save server at $server; none is started here." >&2
    return 1
  fi
  if curl -fsS --max-time 2 "http://127.0.0.1:$port/livez" >/dev/null 2>&1; then
    echo "A save server already answers at $server; the game uses it." >&2
    return 1
  fi

  local dir="$data/server"
  mkdir -p "$dir"
  if [ -n "${local_server_prepare:-}" ]; then
    "$local_server_prepare" || return 3
  fi
  "$bin" keygen --dir "$keys" >/dev/null || return 3
  rm -f "$dir/port"
  "$bin" --keys-dir "$keys" --db "$dir/aquarium.db" --listen "127.0.0.1:$port" \
    --port-file "$dir/port" 2>>"$dir/server.log" &
  local pid=$! i
  for i in $(seq 1 200); do
    if [ -s "$dir/port" ]; then
      local_server_pid="$pid"
      echo "Started the save server at $server for the signed-in account (SQLite $dir/aquarium.db, log $dir/server.log); it stops when the game ends." >&2
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      local rc=0
      wait "$pid" || rc=$?
      if [ "$rc" -eq 4 ]; then
        echo "error: cannot start the save server: 127.0.0.1:$port is in use (see $dir/server.log); the game plays on without saving to a server." >&2
        return 2
      fi
      echo "error: the save server stopped at start (exit $rc, see $dir/server.log); the game plays on without saving to a server." >&2
      return 3
    fi
    sleep 0.05
  done
  kill "$pid" 2>/dev/null
  echo "error: the save server did not come up (see $dir/server.log)." >&2
  return 3
}

stop_local_server() {
  [ -n "$local_server_pid" ] || return 0
  kill -TERM "$local_server_pid" 2>/dev/null && wait "$local_server_pid" 2>/dev/null
  local_server_pid=""
  return 0
}
