#!/usr/bin/env bash
# Runs a command against a throwaway PostgreSQL cluster made in a temporary folder, reachable
# only through a Unix socket there; the command finds it in AQ_TEST_PG_HOST and AQ_TEST_PG_PORT.
# initdb refuses to run as root, so as root the cluster runs as the postgres system user.
# Exits 77 (skipped) only when the PostgreSQL binaries are absent.
set -euo pipefail

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ]; then
  echo "SKIPPED: no PostgreSQL server binaries (install the postgresql package)"
  exit 77
fi

dir=$(mktemp -d /tmp/aq-pg-XXXXXX)
as=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres "$dir"
  as=(runuser -u postgres --)
fi
port=5432

stop() {
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap stop EXIT

"${as[@]}" "$bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --no-locale >"$dir/initdb.log" 2>&1 ||
  { cat "$dir/initdb.log"; exit 1; }
"${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
  -o "-k $dir -p $port -c listen_addresses='' -c max_connections=200" start >/dev/null ||
  { cat "$dir/server.log"; exit 1; }

AQ_TEST_PG_HOST="$dir" AQ_TEST_PG_PORT="$port" "$@"
