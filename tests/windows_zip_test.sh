#!/usr/bin/env bash
# The Windows zip as a user unpacks it: the programs, zop.dll and kakugen.dic at the top,
# where kakugen.exe run in the folder (under wine) reads the dictionary beside it; the
# guide with docs/windows.md's characters that change; each program's and the DLL's
# version resource, and zopdic.exe's manifest with long paths and no code page of its
# own; then a consumer built with the mingw toolchain against the unzipped folder, by its
# CMake package and by zop.pc, run under wine.
# Usage: windows_zip_test.sh ZIP SOURCE_DIR (wine's prefix set up, as the Windows stage does)
set -euo pipefail
zip=$1 source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "windows zip: $*" >&2; exit 1; }

(cd "$work" && cmake -E tar xf "$zip")
folder=$(echo "$work"/zop-*)
[ -d "$folder" ] || fail "no top folder in $zip"
for f in kakugen.exe zopdic.exe zop.dll kakugen.dic README-Windows.txt README-Windows.ja.txt LICENSE.txt \
         doc/kakugen.1.html doc/zopdic.1.html doc/kakugen.dic.5.html include/zop.h \
         lib/libzop.dll.a lib/libzop-ordinals.dll.a lib/zop.def lib/cmake/zop/zopConfig.cmake \
         lib/pkgconfig/zop.pc; do
  [ -e "$folder/$f" ] || fail "lacks $f"
done
[ ! -e "$folder/bin" ] || fail "still has bin\\"
cmp -s "$folder/kakugen.dic" "$source_dir/kakugen.dic" || fail "kakugen.dic is not the sample"

# kakugen.exe where it lies, as a double click or cmd in the folder runs it.
(cd "$folder" && wine kakugen.exe >"$work/maxim.txt" 2>"$work/maxim.err" </dev/null) ||
  fail "kakugen.exe in the folder failed: $(cat "$work/maxim.err")"
[ -s "$work/maxim.txt" ] && [ ! -s "$work/maxim.err" ] || fail "kakugen.exe in the folder printed no maxim"

# The guide: CR LF throughout, and each line of docs/windows.md's part on the characters
# that change.
guide=$folder/README-Windows.txt
[ "$(grep -c $'\r$' "$guide")" = "$(wc -l <"$guide")" ] || fail "README-Windows.txt is not CR LF"
sed -n '/characters that change: begin/,/characters that change: end/p' "$source_dir/docs/windows.md" |
  sed '1d;$d' >"$work/characters.txt"
[ -s "$work/characters.txt" ] || fail "docs/windows.md has no part on the characters that change"
while IFS= read -r line; do
  grep -qF -- "$line"$'\r' "$guide" || fail "README-Windows.txt lacks the line: $line"
done <"$work/characters.txt"
# The Japanese guide: UTF-8 with its byte order mark, CR LF, the same part on characters.
guide=$folder/README-Windows.ja.txt
[ "$(head -c 3 "$guide" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
  fail "README-Windows.ja.txt does not begin with UTF-8's byte order mark"
iconv -f UTF-8 -t UTF-8 "$guide" >/dev/null || fail "README-Windows.ja.txt is not UTF-8"
[ "$(grep -c $'\r$' "$guide")" = "$(wc -l <"$guide")" ] || fail "README-Windows.ja.txt is not CR LF"
grep -qF 'Windows 版' "$guide" || fail "README-Windows.ja.txt is not the Japanese guide"
while IFS= read -r line; do
  grep -qF -- "$line"$'\r' "$guide" || fail "README-Windows.ja.txt lacks the line: $line"
done <"$work/characters.txt"

# Version resources, read back from the files by windres; the manifest's settings.
for f in kakugen.exe zopdic.exe zop.dll; do
  x86_64-w64-mingw32-windres --input-format=coff --output-format=rc -i "$folder/$f" >"$work/$f.rc" ||
    fail "$f has no resources"
  for value in '"FileVersion", "1.0.0"' '"ProductName", "zop"' "\"OriginalFilename\", \"$f\""; do
    grep -qF "$value" "$work/$f.rc" || fail "$f's version resource lacks $value"
  done
  ! grep -q "<activeCodePage\\|:activeCodePage" "$work/$f.rc" || fail "$f's manifest sets the ANSI code page"
done
grep -q '1 24' "$work/zopdic.exe.rc" && grep -q 'longPathAware>true' "$work/zopdic.exe.rc" ||
  fail "zopdic.exe has no manifest declaring long paths"

# A program of a developer, built against the folder by find_package(zop) and by zop.pc.
cmake -S "$source_dir/tests/consumer" -B "$work/consumer" \
      --toolchain "$source_dir/cmake/mingw-w64.cmake" -Dzop_DIR="$folder/lib/cmake/zop" >/dev/null
cmake --build "$work/consumer" >/dev/null
cflags_libs=$(PKG_CONFIG_PATH=$folder/lib/pkgconfig PKG_CONFIG_LIBDIR=$folder/lib/pkgconfig \
              pkg-config --cflags --libs zop)
x86_64-w64-mingw32-gcc -o "$work/pc-consumer.exe" "$source_dir/tests/consumer/main.c" $cflags_libs
for program in "$work/consumer/consumer.exe" "$work/pc-consumer.exe"; do
  WINEPATH=$folder wine "$program" "$folder/kakugen.dic" >"$work/consumer.out" </dev/null ||
    fail "$(basename "$program") against the folder failed"
  [ -s "$work/consumer.out" ] || fail "$(basename "$program") printed nothing"
done
echo "windows zip: the folder runs kakugen.exe where it lies; the guide, resources, manifest and consumers pass"
