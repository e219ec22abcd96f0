#!/bin/sh
# Runs NAME_test.lua in headless Neovim with the project's editors/vim files on the
# runtime path and zopdic lsp as the server, after writing the files it opens:
#   run.sh ZOPDIC SOURCE_DIR NAME       (NAME: lsp or lens)
# Exits 77 (skipped) when nvim is missing.
set -eu
zopdic=$1
source_dir=$2
name=$3
if ! command -v nvim >/dev/null 2>&1; then
  echo "nvim not found: the $name test with Neovim's LSP client is skipped (apt-get install neovim)"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
case $name in
  lsp)
    cp "$source_dir/kakugen.dic" "$dir/kakugen.dic"
    printf '#ZopDic 1.00\n*Main\n猫と $Thing と $Thing\n*Thing\n表\nソ\n' >"$dir/mine.txt"
    printf '#ZopDic 1.00\n*Main\n\200\201 $Gone\n' >"$dir/bytes.txt"
    ;;
  lens)
    # A sample that takes a while: two fixed tags of 3 MB each, prepared for every maxim.
    {
      printf '#ZopDic 1.00\n*Main\nok\n+F\n$B$B$B$B$B$B$B$B$B$B\n+G\n$B$B$B$B$B$B$B$B$B$B\n'
      for pair in B:C C:D D:E E:H H:I; do
        t=${pair%:*} n=${pair#*:}
        printf '*%s\n$%s$%s$%s$%s$%s$%s$%s$%s$%s$%s\n' "$t" "$n" "$n" "$n" "$n" "$n" "$n" "$n" "$n" "$n" "$n"
      done
      printf '*I\nxyz\n'
    } >"$dir/slow.dic"
    ;;
esac
export ZOPDIC_TEST_DIR="$dir"
export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_STATE_HOME="$dir/state"
export XDG_CACHE_HOME="$dir/cache"
exec timeout 120 nvim --headless -u NONE -i NONE -n \
  --cmd "set rtp^=$source_dir/editors/vim" \
  --cmd "lua package.path = '$source_dir/tests/zopdic/lsp/nvim/?.lua;' .. package.path" \
  --cmd "let g:zopdic_lsp_cmd = ['$zopdic', 'lsp', '--pause', '0']" \
  --cmd 'filetype plugin on' --cmd 'syntax on' \
  -c "luafile $source_dir/tests/zopdic/lsp/nvim/${name}_test.lua"
