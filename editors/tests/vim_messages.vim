" The plugin's own messages in the language of the editor's messages (v:lang): the
" refusal of :w at a character that the file's encoding has no form for, the report of
" a write and, in Neovim, the warning when there is no language server program to
" start; in English under the C locale and in Japanese under ja_JP.UTF-8. Exits with
" 77, as skipped, when the system has no ja_JP.UTF-8 (after the English checks pass).
"
" Set before this script runs: g:workdir, g:runtime, g:result.

let &runtimepath = g:runtime . ',' . &runtimepath
filetype plugin on

let s:failures = []
function! s:Check(what, got, want) abort
  if a:got !~# a:want
    call add(s:failures, printf('%s: "%s" does not match "%s"', a:what, a:got, a:want))
  endif
endfunction

" A Shift_JIS dictionary with a byte that is no character, which the plugin writes
" itself: 23 bytes in 4 lines once a word is added.
let s:bytes = ['#ZopDic 1.00', '*Main', "\x80", '']
let s:cases = [
      \ ['C', 'en', '"%s" not written: line 4, column 1 has no cp932 form',
      \   '"%s" 4L, 23B written', 'zopdic: %s not found; set g:zopdic_lsp_cmd'],
      \ ['ja_JP.UTF-8', 'ja', '"%s" は書き込みませんでした: 4 行 1 列の文字は cp932 で表せません',
      \   '"%s" 4L, 23B 書込み', 'zopdic: %s が見つかりません。g:zopdic_lsp_cmd に'],
      \ ]
for [s:locale, s:name, s:refused, s:written, s:no_server] in s:cases
  try
    execute 'language messages' s:locale
  catch
    if empty(s:failures)
      call writefile(['skipped: the locale ' . s:locale . ' is missing (Debian: the '
            \ . 'package locales, with ' . s:locale . ' in /etc/locale.gen; or LOCPATH)'],
            \ g:result)
      77cquit!
    endif
    break
  endtry
  let s:path = g:workdir . '/' . s:name . '/bytes.dic'
  call mkdir(fnamemodify(s:path, ':h'), 'p')
  call writefile(s:bytes, s:path, 'b')
  silent execute 'edit' fnameescape(s:path)
  call append('$', '😀')
  call s:Check(s:name . ': the refused write', execute('write'),
        \ '\V' . printf(s:refused, escape(s:path, '\')))
  $delete _
  call append('$', 'x')
  call s:Check(s:name . ': the write', execute('write'),
        \ '\V' . printf(s:written, escape(fnamemodify(s:path, ':~:.'), '\')))
  bwipeout!
  " Neovim warns once in a session: in Japanese, as English is in nvim_lsp.vim.
  if has('nvim-0.7') && s:name ==# 'ja'
    let g:zopdic_lsp = 1
    let s:program = g:workdir . '/no-such-program'
    let g:zopdic_lsp_cmd = [s:program, 'lsp']
    call writefile(['#ZopDic 1.00'], g:workdir . '/ja/new.dic')
    execute 'edit' fnameescape(g:workdir . '/ja/new.dic')
    call s:Check(s:name . ': the warning without a program', execute('messages'),
          \ '\V' . printf(s:no_server, escape(s:program, '\')))
    let g:zopdic_lsp = 0
    bwipeout!
  endif
endfor

call writefile(s:failures + [printf('%d failures', len(s:failures))], g:result)
execute empty(s:failures) ? 'qall!' : 'cquit!'
