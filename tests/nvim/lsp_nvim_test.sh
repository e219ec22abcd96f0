#!/bin/sh
# Runs lsp_test.lua in headless Neovim with the project's editors/vim files on the
# runtime path and zopdic lsp as the server: lsp_nvim_test.sh ZOPDIC SOURCE_DIR.
# Exits 77 (skipped) when nvim is missing.
set -eu
zopdic=$1
source_dir=$2
if ! command -v nvim >/dev/null 2>&1; then
  echo "nvim not found: the test with Neovim's LSP client is skipped (apt-get install neovim)"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$source_dir/kakugen.dic" "$dir/kakugen.dic"
printf '#ZopDic 1.00\n*Main\n猫と $Thing と $Thing\n*Thing\n表\nソ\n' >"$dir/mine.txt"
printf '#ZopDic 1.00\n*Main\n\200\201 $Gone\n' >"$dir/bytes.txt"
export ZOPDIC_TEST_DIR="$dir"
export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_STATE_HOME="$dir/state"
export XDG_CACHE_HOME="$dir/cache"
exec timeout 120 nvim --headless -u NONE -i NONE -n \
  --cmd "set rtp^=$source_dir/editors/vim" \
  --cmd "let g:zopdic_lsp_cmd = ['$zopdic', 'lsp', '--pause', '0']" \
  --cmd 'filetype plugin on' --cmd 'syntax on' \
  -c "luafile $source_dir/tests/nvim/lsp_test.lua"
