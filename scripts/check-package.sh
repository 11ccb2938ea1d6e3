#!/usr/bin/env bash
# Checks the Debian package on this machine, by hand (never from the test suite: it
# installs and removes a package system-wide). Run as root on a Debian 12 machine or
# container after building (scripts/lune.sh test, or cmake --build):
#   bash scripts/check-package.sh [REPORT_DIR]
# It builds the package, installs it with apt, starts the installed program as an
# unprivileged user under Xvfb (a screenshot goes to REPORT_DIR), writes and reads a
# journal entry through the store layer as that user, removes the package and lists
# whatever the package left outside the user's home.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${LUNE_BUILD_DIR:-$here/build}
report=${1:-/tmp/lune-package-check}
user=nobody

if [ "$(id -u)" -ne 0 ]; then echo "check-package: run as root (it installs a package)" >&2; exit 2; fi
if dpkg-query -W -f='${Status}' lunedream 2>/dev/null | grep -q "ok installed"; then
  echo "check-package: lunedream is installed already; remove it first" >&2; exit 2
fi
for tool in cpack dpkg-deb dpkg-shlibdeps xvfb-run setpriv; do
  command -v "$tool" >/dev/null || { echo "check-package: $tool is missing" >&2; exit 2; }
done

mkdir -p "$report"
work=$(mktemp -d /tmp/lune-package-XXXXXX)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
as_user() { setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups -- "$@"; }
# Everything a package could leave outside home folders; dpkg's and apt's own records aside.
snapshot() {
  find /usr /etc /opt /var -xdev \( -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache \
    -o -path /var/log -o -path /var/tmp -o -path /var/mail \) -prune -o -print 2>/dev/null | sort
}

echo "== Building the package"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/lunedream_*.deb)
cp "$deb" "$report/"
echo "$deb ($(stat -c %s "$deb") bytes)"
echo "== Contents"
dpkg-deb --contents "$deb"
echo "== Control"
dpkg-deb --field "$deb"
echo "== What apt would install on top of this machine"
apt-get install --simulate --no-install-recommends "$deb" 2>/dev/null | grep -E '^(Inst|Conf)' || true

snapshot >"$work/before"
echo "== Installing"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb"
dpkg -L lunedream >"$work/installed"
echo "== Files of the installed package"
cat "$work/installed"

home="$work/home"
mkdir -p "$home/run"
chown -R "$user" "$home"
chmod 700 "$home/run"
echo "== Starting /usr/bin/lunedream as $user under Xvfb"
as_user env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/run" \
  xvfb-run -a -s '-screen 0 1280x720x24' sh -c \
  'lunedream & pid=$!; sleep 6; import -window root "$0/shot.png" 2>/dev/null; kill -0 $pid && echo "running after 6 s"; kill $pid; wait $pid; true' \
  "$home/run" 2>&1 | tail -5
if [ -f "$home/run/shot.png" ]; then
  mv "$home/run/shot.png" "$report/installed-launcher.png"
  echo "screenshot: $report/installed-launcher.png"
fi

probe="$build/tests/store_probe"
if [ -x "$probe" ]; then
  echo "== The store layer as $user, with the packaged content"
  # The probe finds ../share/lunedream beside its folder, as /usr/bin/lunedream does.
  mkdir -p "$work/probe/bin"
  cp "$probe" "$work/probe/bin/"
  ln -s /usr/share "$work/probe/share"
  run_probe() {
    echo "\$ store_probe $*"
    as_user env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/run" "$work/probe/bin/store_probe" "$@" \
      | sed 's/^/  /'
  }
  run_probe where
  run_probe add "Checked by check-package"
  run_probe read
  ls -l "$home/.local/share/Lune Dream/Lune Dream"
fi

echo "== Removing"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q lunedream
snapshot >"$work/after"
echo "== Package files still present"
while read -r f; do [ -e "$f" ] && [ ! -d "$f" ] && echo "$f"; done <"$work/installed" || true
echo "== Outside home folders, after removal compared with before installing"
if diff "$work/before" "$work/after"; then echo "(no difference)"; fi
echo "== Left in $user's home (the user's own data)"
find "$home" -mindepth 1 | sed "s|$home|~|"
