#!/usr/bin/env bash
# The Debian packages cpack builds: what each one holds and the packages it declares it needs.
#   deb_test.sh BUILD_DIR VERSION
set -uo pipefail
build="$1" version="$2"
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps.sh developer)"; exit 77; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  exit 1
}
game="$(ls "$work"/aquarium_"$version"*_*.deb 2>/dev/null | head -1)"
server="$(ls "$work"/aquarium-server_"$version"*_*.deb 2>/dev/null | head -1)"
[ -n "$game" ] || fail "no game package: $(ls "$work")"
[ -n "$server" ] || fail "no server package: $(ls "$work")"
[ "$failures" -eq 0 ] || exit "$failures"

# name | package | a file it must hold | one it must not | Depends it must name (a regex each)
while IFS='|' read -r name deb holds lacks depends; do
  contents="$(dpkg-deb -c "$deb" | awk '{print $NF}')"
  for f in $holds; do grep -qx "\./usr/$f" <<<"$contents" || fail "$name: no /usr/$f"; done
  for f in $lacks; do grep -qx "\./usr/$f" <<<"$contents" && fail "$name: holds /usr/$f"; done
  [ "$(dpkg-deb -f "$deb" Package)" = "$name" ] || fail "$name: named $(dpkg-deb -f "$deb" Package)"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$name: version $(dpkg-deb -f "$deb" Version)"
  deps="$(dpkg-deb -f "$deb" Depends)"
  for d in $depends; do grep -Eq "(^|, )$d( |,|$)" <<<"$deps" || fail "$name: Depends lacks $d: $deps"; done
done <<EOF_TABLE
aquarium|$game|bin/aquarium share/aquarium/catalogue.json share/aquarium/localization.json share/applications/org.aquariumgame.Aquarium.desktop share/metainfo/org.aquariumgame.Aquarium.metainfo.xml share/icons/hicolor/256x256/apps/org.aquariumgame.Aquarium.png|bin/aquarium-server|libc6 libsdl2-2.0-0 libsodium23 libcurl4 libfontconfig1 fonts-dejavu-core
aquarium-server|$server|bin/aquarium-server|bin/aquarium share/aquarium/catalogue.json|libc6 libsodium23 libsqlite3-0 libpq5
EOF_TABLE

[ "$failures" -eq 0 ] && echo "deb: all checks passed"
exit "$failures"
