#!/usr/bin/env bash
# The Debian packages: builds source and binary packages from a clean copy of the tree
# in a minimal chroot that has nothing but their Build-Depends (with the unit tests),
# runs lintian on them, installs the packages, runs their autopkgtest tests against what
# was installed and purges them again.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

# The build's own packages are the chroot's; here: the source package, the chroot,
# lintian and the test runner (which installs what the tests depend on).
ensure_packages dpkg-dev mmdebstrap lintian autopkgtest

packages=(libzop1 libzop-dev kakugen zopdic)
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
apt_opts=(-y -qq -o DPkg::Lock::Timeout=600)
export DEBIAN_FRONTEND=noninteractive

work=$(mktemp -d)
installed=
cleanup() {
  if [ -n "$installed" ]; then
    apt-get purge "${apt_opts[@]}" "${packages[@]}" </dev/null >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

step() { printf '%s: %s (%ss)\n' "${0##*/}" "$1" "$SECONDS"; }
SECONDS=0

# The files of the tree as git knows them (tracked and new, not ignored): no build
# directories, no node_modules, nothing of other builds.
src=$work/zop-$version
mkdir -p "$src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -xf - -C "$src"
else
  tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$src"
fi

# The source package, then source and binaries built whole from it in a chroot of the
# buildd variant (essential packages and build-essential) made from this machine's
# Debian sources, with its Build-Depends installed by apt and nothing else, the unit
# tests included. The packages come out into $out.
(cd "$work" && dpkg-source -b "zop-$version" >/dev/null)
. /etc/os-release
mirrors=()
[ -s /etc/apt/sources.list ] && grep -q '^[[:space:]]*deb' /etc/apt/sources.list &&
  mirrors+=(/etc/apt/sources.list)
[ -f /etc/apt/sources.list.d/debian.sources ] && mirrors+=(/etc/apt/sources.list.d/debian.sources)
[ ${#mirrors[@]} -gt 0 ] || { echo "no Debian apt sources on this machine"; exit 1; }
chroot_build="cd /build && dpkg-source -x zop_$version.dsc >/dev/null &&
  cd zop-$version && apt-get build-dep -y -qq . &&
  DEB_BUILD_OPTIONS=parallel=$jobs dpkg-buildpackage -us -uc && cd .. && rm -r zop-$version"
out=$work/out
mmdebstrap --variant=buildd --quiet \
  --customize-hook='mkdir "$1/build"' \
  --customize-hook="copy-in $work/zop_$version.dsc $work/zop_$version.tar.xz /build" \
  --customize-hook="chroot \"\$1\" sh -c '$chroot_build' >$work/build.log 2>&1" \
  --customize-hook="copy-out /build $out" \
  "$VERSION_CODENAME" /dev/null "${mirrors[@]}" ||
  { tail -n 80 "$work/build.log"; exit 1; }
out=$out/build
grep -E '^[0-9]+% tests passed' "$work/build.log"
step "dpkg-buildpackage in a minimal chroot"

lintian --fail-on error,warning --info "$out/zop_${version}_$(dpkg --print-architecture).changes"
step "lintian"

# Install, test what was installed, purge. One run at a time on a machine, since they
# share the installed packages.
exec 9>/tmp/zop-debian-packages.lock
flock 9
installed=1
debs=()
for p in "${packages[@]}"; do debs+=("$out/${p}_${version}_"*.deb); done
apt-get install "${apt_opts[@]}" "${debs[@]}" </dev/null >/dev/null
step "installed"
autopkgtest --no-built-binaries --output-dir "$work/autopkgtest" "$out/zop_$version.dsc" -- null
step "autopkgtest"
apt-get purge "${apt_opts[@]}" "${packages[@]}" </dev/null >/dev/null
installed=
step "purged"
