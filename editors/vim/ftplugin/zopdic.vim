" File type plugin for the dictionaries of the zop maxim engine. In Neovim it also
" starts the language server, `zopdic lsp` (see lua/zopdic.lua).

if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

" Every character of a word line belongs to the word: never break a line by itself.
setlocal comments=:# commentstring=#%s
setlocal formatoptions-=t formatoptions-=c formatoptions-=a textwidth=0
" A fold for each tag's words, from its tag line; the file opens with every fold open.
setlocal foldmethod=expr foldexpr=zopdic#FoldLevel(v:lnum) foldlevel=1
let b:undo_ftplugin = 'setlocal comments< commentstring< formatoptions< textwidth<'
      \ . ' foldmethod< foldexpr< foldlevel<'

if has('nvim-0.7') && get(g:, 'zopdic_lsp', 1)
  lua require('zopdic').attach(vim.api.nvim_get_current_buf())
endif
