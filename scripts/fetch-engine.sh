#!/usr/bin/env bash
# Fetches the pinned store-engine tarball (scripts/store-engine.pin) from the npm
# registry into the dependency cache and checks its SHA-512. Prints the tarball's path.
# The cache: $LUNE_DEPS_CACHE, else ${XDG_CACHE_HOME:-~/.cache}/lunedream.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=/dev/null
source <(grep -E '^LUNE_ENGINE_[A-Z0-9]+=' "$here/scripts/store-engine.pin")

cache=${LUNE_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lunedream}
tarball="$cache/${LUNE_ENGINE_PACKAGE//\//-}-$LUNE_ENGINE_VERSION.tgz"

sum_ok() { [ "$(sha512sum "$1" | cut -d' ' -f1)" = "$LUNE_ENGINE_SHA512" ]; }

if [ -f "$tarball" ] && sum_ok "$tarball"; then
  echo "$tarball"
  exit 0
fi

command -v npm >/dev/null || { echo "fetch-engine: npm is needed to fetch the store engine (Debian package npm)." >&2; exit 1; }
mkdir -p "$cache"
work=$(mktemp -d "$cache/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "$LUNE_ENGINE_PACKAGE@$LUNE_ENGINE_VERSION" >/dev/null)
got=$(find "$work" -maxdepth 1 -name '*.tgz' | head -n 1)
if [ -z "$got" ]; then
  echo "fetch-engine: npm pack $LUNE_ENGINE_PACKAGE@$LUNE_ENGINE_VERSION gave no tarball." >&2
  exit 1
fi
if ! sum_ok "$got"; then
  echo "fetch-engine: $LUNE_ENGINE_PACKAGE@$LUNE_ENGINE_VERSION does not match its pinned SHA-512" >&2
  echo "  expected $LUNE_ENGINE_SHA512" >&2
  echo "  got      $(sha512sum "$got" | cut -d' ' -f1)" >&2
  echo "The tarball was not kept; the build cannot go on with it." >&2
  exit 1
fi
mv -f "$got" "$tarball"
echo "$tarball"
