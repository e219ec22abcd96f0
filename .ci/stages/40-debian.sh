#!/usr/bin/env bash
# The Debian packages: builds source and binary packages from a clean copy of the tree
# in a minimal chroot that has nothing but their Build-Depends (with the unit tests),
# builds the binaries again in another folder, as a user without root, with libzop1
# installed and under LC_ALL=C, and compares them, cross-builds them for arm64, runs
# lintian and hardening-check on them, checks that they hold the Japanese man pages,
# installs the packages, runs their autopkgtest tests against what was installed and
# purges them again.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib.sh

# The build's own packages are the chroot's; here: the source package, the chroot,
# lintian, hardening-check (of devscripts) and the test runner (which installs what
# the tests depend on).
ensure_packages dpkg-dev mmdebstrap lintian autopkgtest file
# devscripts without the many tools it recommends.
if ! dpkg-query -W -f='${Status}' devscripts 2>/dev/null | grep -q "install ok installed"; then
  [ -n "${ZOP_APT_UPDATED:-}" ] || apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends devscripts </dev/null
fi

packages=(libzop1 libzop-dev kakugen zopdic libzopdic1 python3-zop)
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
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

# The source package, then in a chroot of the buildd variant (essential packages and
# build-essential) made from this machine's Debian sources, with the Build-Depends
# installed by apt and nothing else:
# - source and binaries built whole from it, the unit tests included;
# - the binaries again, in a folder of another length, as packagers build them: as a
#   user without root, with the first build's libzop1 installed, under LC_ALL=C with
#   no LANG, the tests included (they leave the packages as they are, and must not
#   depend on the library installed, the locale or root): they must come out the same,
#   byte for byte;
# - a cross build for arm64, where the test programs are built and not run.
# The packages come out into $out, $out/$again and $out/arm64.
(cd "$work" && dpkg-source -b "zop-$version" >/dev/null)
. /etc/os-release
mirrors=()
[ -s /etc/apt/sources.list ] && grep -q '^[[:space:]]*deb' /etc/apt/sources.list &&
  mirrors+=(/etc/apt/sources.list)
[ -f /etc/apt/sources.list.d/debian.sources ] && mirrors+=(/etc/apt/sources.list.d/debian.sources)
[ ${#mirrors[@]} -gt 0 ] || { echo "no Debian apt sources on this machine"; exit 1; }
again=again/in/a/folder/of/another/length
cat >"$work/build.sh" <<END
set -eu
unpack() {
  mkdir -p "\$1" && cd "\$1" && dpkg-source -x /build/zop_$version.dsc zop-$version >/dev/null &&
    cd zop-$version
}
echo "=== native build (\$(date -u +%T))"
unpack /build
apt-get build-dep -y -qq .
DEB_BUILD_OPTIONS=parallel=$jobs dpkg-buildpackage -us -uc
cd .. && rm -r zop-$version
echo "=== the same binaries in another folder, as a user, libzop1 installed, LC_ALL=C (\$(date -u +%T))"
apt-get install -y -qq /build/libzop1_${version}_*.deb
# (useradd is in passwd, which the buildd variant lacks)
echo 'packager:x:2000:2000::/home/packager:/bin/sh' >>/etc/passwd
echo 'packager:x:2000:' >>/etc/group
mkdir -p /home/packager && chown packager:packager /home/packager
mkdir -p /build/$again && chown packager /build/$again
runuser -u packager -- env -u LANG -u LANGUAGE LC_ALL=C sh -euc '
  cd /build/$again && dpkg-source -x /build/zop_$version.dsc zop-$version >/dev/null
  cd zop-$version && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b
  cd .. && rm -r zop-$version'
apt-get purge -y -qq libzop1
echo "=== arm64 cross build (\$(date -u +%T))"
dpkg --add-architecture arm64
apt-get update -qq
apt-get install -y -qq --no-install-recommends crossbuild-essential-arm64 \
  libc6-dev:arm64 libstdc++6:arm64
unpack /build/arm64
apt-get build-dep -y -qq -a arm64 .
DEB_BUILD_OPTIONS=parallel=$jobs dpkg-buildpackage -us -uc -a arm64 -B
cd .. && rm -r zop-$version
END
out=$work/out
mmdebstrap --variant=buildd --quiet \
  --customize-hook='mkdir "$1/build"' \
  --customize-hook="copy-in $work/zop_$version.dsc $work/zop_$version.tar.xz $work/build.sh /build" \
  --customize-hook="chroot \"\$1\" sh /build/build.sh >$work/build.log 2>&1" \
  --customize-hook="copy-out /build $out" \
  "$VERSION_CODENAME" /dev/null "${mirrors[@]}" ||
  { grep -E '^[0-9]+: (E |FAILED|ERROR|\[  FAILED)' "$work/build.log" | tail -n 60 || true
    tail -n 80 "$work/build.log"; exit 1; }
out=$out/build
grep -E '^[0-9]+% tests passed' "$work/build.log"
step "dpkg-buildpackage in a minimal chroot: native, again elsewhere, arm64"

# Informational tags shown too; errors and warnings fail.
lintian --fail-on error,warning --info --display-info \
  "$out/zop_${version}_$(dpkg --print-architecture).changes"
step "lintian"

# The programs and the libraries have every hardening: PIE, stack protector, fortified
# functions, read-only relocations and immediate binding, and control flow protection
# (which debian/rules adds where dpkg-buildflags does not).
mkdir "$work/root"
for deb in "$out"/*.deb; do dpkg-deb -x "$deb" "$work/root"; done
hardening-check "$work/root/usr/bin/kakugen" "$work/root/usr/bin/zopdic" \
  "$work/root"/usr/lib/*/libzop.so.1.* "$work/root"/usr/lib/*/libzopdic.so.1.*
step "hardening-check"

# The build folder leaves no trace: every package of the second build is the first's.
differ=0
for deb in "$out/$again"/*.deb; do
  if cmp -s "$deb" "$out/${deb##*/}"; then
    echo "same in both folders: ${deb##*/}"
  else
    echo "differs with the build folder: ${deb##*/}"
    differ=1
  fi
done
ls "$out/$again/kakugen_${version}_"*.deb "$out/$again/kakugen-dbgsym_${version}_"*.deb >/dev/null
[ "$differ" = 0 ]
step "reproducible across build folders"

# The arm64 packages hold arm64 programs.
mkdir "$work/arm64"
for p in libzop1 kakugen zopdic libzopdic1; do dpkg-deb -x "$out/arm64/${p}_${version}_arm64.deb" "$work/arm64"; done
for f in "$work/arm64/usr/bin/kakugen" "$work/arm64/usr/bin/zopdic" \
         "$work/arm64"/usr/lib/aarch64-linux-gnu/libzop.so.1.* \
         "$work/arm64"/usr/lib/aarch64-linux-gnu/libzopdic.so.1.*; do
  file -L "$f" | grep -q 'ARM aarch64' || { file -L "$f"; exit 1; }
done
step "arm64 cross build"

# The Japanese man pages are in the packages, where man -L ja finds them.
arch=$(dpkg --print-architecture)
for entry in kakugen:man1/kakugen.1 kakugen:man5/kakugen.dic.5 zopdic:man1/zopdic.1; do
  deb=$out/${entry%%:*}_${version}_$arch.deb
  listing=$(dpkg -c "$deb")
  grep -q " \./usr/share/man/ja/${entry#*:}\.gz$" <<<"$listing" ||
    { echo "${deb##*/} has no usr/share/man/ja/${entry#*:}.gz"; exit 1; }
done
step "Japanese man pages in the packages"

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
