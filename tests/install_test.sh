#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, runs the installed program on the
# installed dictionary (also through the shell start-up line of the README and the
# installed man page), then builds a small consumer twice, with find_package(zop) and
# with pkg-config, and runs both on the sample dictionary. sample_dic is where the
# build's prefix puts the sample dictionary, which the man page's examples name.
set -euo pipefail
build_dir=$1 source_dir=$2 sample_dic=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build_dir" --prefix "$prefix" >/dev/null
for f in bin/kakugen bin/zopdic include/zop.h share/man/man1/kakugen.1 share/man/man1/zopdic.1 \
         share/man/man5/kakugen.dic.5 share/man/ja/man1/kakugen.1 \
         share/man/ja/man1/zopdic.1 share/man/ja/man5/kakugen.dic.5 share/zop/kakugen.dic; do
  [ -e "$prefix/$f" ] || { echo "missing $f"; exit 1; }
done
libdir=$(dirname "$(find "$prefix" -name 'libzop.so.1' | head -n1)")
[ -n "$libdir" ] || { echo "missing libzop.so.1"; exit 1; }
soname=$(objdump -p "$libdir/libzop.so" | awk '/SONAME/ {print $2}')
[ "$soname" = libzop.so.1 ] || { echo "SONAME is '$soname'"; exit 1; }

cmp -s "$source_dir/kakugen.dic" "$prefix/share/zop/kakugen.dic" ||
  { echo "share/zop/kakugen.dic differs from the sample"; exit 1; }

# The installed program finds its library through its RUNPATH, unless the build gives it
# none (as a distribution's package does, for the system's library directory): that one
# is told where the library is.
if ! objdump -p "$prefix/bin/kakugen" | grep -Eq '^ *(RUNPATH|RPATH) '; then
  export LD_LIBRARY_PATH=$libdir
fi
"$prefix/bin/kakugen" "$prefix/share/zop/kakugen.dic" >"$work/kakugen.out"
[ -s "$work/kakugen.out" ] || { echo "installed kakugen printed nothing"; exit 1; }

# The installed man page's examples name the dictionary where the build's prefix puts
# it, and its shell start-up line is the README's (which names /usr/local) with that path.
man_page=$prefix/share/man/man1/kakugen.1
man_example=$(sed -n 's/^\$ kakugen //p' "$man_page")
[ "$man_example" = "$sample_dic" ] ||
  { echo "the man page's example names '$man_example', not '$sample_dic'"; exit 1; }
readme_line=$(sed -n 's/^ *\(case \$- in \*i\*).*\)$/\1/p' "$source_dir/README.md")
man_line=$(sed -n 's/^\(case \$\\- in \*i\*).*\)$/\1/p' "$man_page" | sed 's/\\-/-/g')
expected=${readme_line//\/usr\/local\/share\/zop\/kakugen.dic/$sample_dic}
[ -n "$readme_line" ] && [ "$expected" = "$man_line" ] ||
  { echo "start-up lines differ: '$expected' and '$man_line'"; exit 1; }

# The line gives a maxim in an interactive shell and nothing in a script. The shells run
# in a locale that every system has, so that bash itself has nothing to say about it.
line=${man_line//"$sample_dic"/$prefix/share/zop/kakugen.dic}
export PATH="$prefix/bin:$PATH"
HISTFILE= LC_ALL=C.UTF-8 bash --norc -i -c "$line" >"$work/interactive.out" 2>/dev/null </dev/null
[ -s "$work/interactive.out" ] || { echo "the start-up line printed nothing: $line"; exit 1; }
LC_ALL=C.UTF-8 bash --norc -c "$line" >"$work/script.out" 2>&1 </dev/null
[ ! -s "$work/script.out" ] || { echo "the start-up line printed in a script:"; cat "$work/script.out"; exit 1; }

cmake -S "$source_dir/tests/consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
LD_LIBRARY_PATH=$libdir "$work/cmake-build/consumer" "$source_dir/kakugen.dic" >"$work/cmake.out"
[ -s "$work/cmake.out" ] || { echo "find_package consumer printed nothing"; exit 1; }

export PKG_CONFIG_PATH=$libdir/pkgconfig
# zop.pc finds its prefix from where it lies, unless the build names its prefix (as a
# distribution's package does, ZOP_RELOCATABLE_PC=OFF): that one is told the prefix.
pc_args=()
grep -q '^prefix=${pcfiledir}/' "$libdir/pkgconfig/zop.pc" || pc_args=(--define-variable=prefix="$prefix")
cc -o "$work/pc-consumer" "$source_dir/tests/consumer/main.c" $(pkg-config "${pc_args[@]}" --cflags --libs zop)
LD_LIBRARY_PATH=$libdir "$work/pc-consumer" "$source_dir/kakugen.dic" >"$work/pc.out"
[ -s "$work/pc.out" ] || { echo "pkg-config consumer printed nothing"; exit 1; }
[ "$(pkg-config --modversion zop)" = 1.0.0 ] || { echo "pkg-config version"; exit 1; }
# The Japanese kakugen(1) names the same dictionary in its examples, and man -L ja finds
# the Japanese pages in the installed manual.
ja_example=$(sed -n 's/^\$ kakugen //p' "$prefix/share/man/ja/man1/kakugen.1")
[ "$ja_example" = "$sample_dic" ] ||
  { echo "the Japanese man page's example names '$ja_example', not '$sample_dic'"; exit 1; }
if command -v man >/dev/null 2>&1; then
  for page in 1:kakugen:ja/man1/kakugen.1 5:kakugen.dic:ja/man5/kakugen.dic.5 \
      1:zopdic:ja/man1/zopdic.1; do
    IFS=: read -r section name path <<<"$page"
    found=$(MANPATH=$prefix/share/man man -L ja -w "$section" "$name")
    [ "$found" = "$prefix/share/man/$path" ] ||
      { echo "man -L ja $section $name finds '$found', not share/man/$path"; exit 1; }
  done
else
  echo "man -L ja not tried: man is not installed (Debian: apt-get install man-db)"
fi
echo "install test passed"
