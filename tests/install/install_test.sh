#!/usr/bin/env bash
# `cmake --install` into a scratch prefix, then the installed programs run from another folder:
# the game headless on the installed assets, the server answering /livez on a free port.
#   install_test.sh BUILD_DIR VERSION
set -uo pipefail
build="$1" version="$2"
work="$(mktemp -d)"
server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
prefix="$work/prefix"
id=org.aquariumgame.Aquarium

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log" >&2
  exit 1
}
for f in bin/aquarium bin/aquarium-server share/aquarium/catalogue.json share/aquarium/localization.json \
  share/applications/$id.desktop share/metainfo/$id.metainfo.xml; do
  [ -s "$prefix/$f" ] || fail "not installed: $f"
done
# Each icon is a PNG of its folder's size (width and height are bytes 16..23 of the header).
for size in 16 22 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  dims="$(od -An -tx1 -j16 -N8 "$png" 2>/dev/null | tr -d ' \n')"
  [ "$dims" = "$(printf '%08x%08x' "$size" "$size")" ] || fail "icon $size: not a ${size}x${size} PNG ($dims)"
done
grep -q "^Exec=aquarium$" "$prefix/share/applications/$id.desktop" || fail "the desktop entry does not start aquarium"
grep -q "^Icon=$id$" "$prefix/share/applications/$id.desktop" || fail "the desktop entry names another icon"
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo's release is not $version"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$work/validate" 2>&1 ||
    fail "metainfo: $(cat "$work/validate")"
else
  echo "appstreamcli is not installed: the metainfo is not validated"
fi

for bin in aquarium aquarium-server; do
  out="$("$prefix/bin/$bin" --version 2>&1)"
  [ "$out" = "$bin $version" ] || fail "$bin --version said: $out"
done

# From a folder with no assets near it: the game reads its prefix's share/aquarium.
mkdir -p "$work/elsewhere"
cd "$work/elsewhere" || exit 1
"$prefix/bin/aquarium" --headless --seconds 2 --data-dir "$work/data" >"$work/game.out" 2>"$work/game.err" ||
  fail "the installed game failed: $(cat "$work/game.err")"
ls "$work/data"/* >/dev/null 2>&1 || fail "the installed game wrote nothing to its data folder"
# And not the source tree's: without the installed translations it stops and names the prefix.
mv "$prefix/share/aquarium/localization.json" "$work/localization.json"
if "$prefix/bin/aquarium" --headless --seconds 1 --data-dir "$work/data2" >/dev/null 2>"$work/game2.err"; then
  fail "the installed game ran without its installed translations"
fi
grep -q "$prefix/share/aquarium" "$work/game2.err" || fail "the error names another assets folder: $(cat "$work/game2.err")"
mv "$work/localization.json" "$prefix/share/aquarium/localization.json"

"$prefix/bin/aquarium-server" keygen --dir "$work/keys" >/dev/null 2>&1 || fail "server keygen failed"
"$prefix/bin/aquarium-server" --keys-dir "$work/keys" --db "$work/saves.db" --listen 127.0.0.1:0 \
  --port-file "$work/port" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 1 200); do
  [ -s "$work/port" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.05
done
if [ -s "$work/port" ]; then
  port="$(tr -dc 0-9 <"$work/port")"
  curl -fsS --max-time 5 "http://127.0.0.1:$port/livez" >"$work/livez" 2>&1 || fail "/livez: $(cat "$work/livez")"
else
  fail "the installed server did not start: $(cat "$work/server.log")"
fi
kill -TERM "$server_pid" 2>/dev/null
wait "$server_pid" 2>/dev/null
server_pid=""

[ "$failures" -eq 0 ] && echo "install: all checks passed"
exit "$failures"
