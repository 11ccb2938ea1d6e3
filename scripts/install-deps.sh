#!/usr/bin/env bash
# Installs the Debian 12 packages the suite needs to build, run, test and package
# (appstream and desktop-file-utils check the desktop metadata, dpkg-dev and file
# let CPack find the package's dependencies), then fetches the pinned store engine
# (scripts/fetch-engine.sh). Skips apt entirely when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-webengine-dev qt6-tools-dev qt6-charts-dev
  libqt6svg6 libgl-dev libxkbcommon-dev
  libssl-dev  # libcrypto: the store key's derivation
  sqlcipher   # the old engine's tool: the tests make old-format stores with it
  libbenchmark-dev
  clang-format  # the house style, checked by .ci/run
  xvfb xauth
  libxcb1-dev libfontconfig-dev
  appstream desktop-file-utils dpkg-dev file
  poppler-utils  # pdftotext: the printing tests read the PDF they print
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The engine comes from the npm registry; some machines bring their own Node.js and npm.
command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

bash "$(dirname "$0")/fetch-engine.sh" >/dev/null
