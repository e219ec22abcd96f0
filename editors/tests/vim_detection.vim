" The file type detection in Vim and Neovim: which files become zopdic, the encoding a
" *.dic file is read in, 'fileencodings' restored after the read, and writing back in
" the encoding the file was read in.
"
" Set before this script runs: g:workdir, g:runtime, g:result.

let &runtimepath = g:runtime . ',' . &runtimepath
filetype plugin on
set fileencodings=ucs-bom,utf-8,latin1

let s:dictionary = ['#ZopDic 1.00', '*Main', 'ソ表\n', '$Who\']
let s:ascii = ['#ZopDic 1.00', '*Main', 'a word']
" name, what :edit is given before it, lines (UTF-8), the encoding they are written in
" (none for no file), the file type and encoding the buffer should get
let s:cases = [
      \ ['shift_jis.dic', '', s:dictionary, 'cp932', 'zopdic', 'cp932'],
      \ ['utf8.dic', '', s:dictionary, 'utf-8', 'zopdic', 'utf-8'],
      \ ['ascii.dic', '', s:ascii, 'utf-8', 'zopdic', 'cp932'],
      \ ['ascii_utf8.dic', '++enc=utf-8', s:ascii, 'utf-8', 'zopdic', 'utf-8'],
      \ ['mine.txt', '', s:dictionary, 'utf-8', 'zopdic', 'utf-8'],
      \ ['notes.txt', '', ['# ZopDic is not the first word', 'ソ'], 'utf-8', 'text', 'utf-8'],
      \ ['new.dic', '', [], '', 'zopdic', 'cp932'],
      \ ]

let s:failures = []
function! s:Check(name, what, got, want) abort
  if a:got !=# a:want
    call add(s:failures, printf('%s: %s is "%s", not "%s"', a:name, a:what, a:got, a:want))
  endif
endfunction

for [s:name, s:how, s:lines, s:written, s:filetype, s:encoding] in s:cases
  let s:path = g:workdir . '/' . s:name
  if s:written !=# ''
    call writefile(map(copy(s:lines), {_, l -> iconv(l, 'utf-8', s:written)}), s:path)
  endif
  let s:before = &fileencodings
  execute 'edit' s:how fnameescape(s:path)
  call s:Check(s:name, 'the file type', &filetype, s:filetype)
  call s:Check(s:name, 'the encoding', &fileencoding, s:encoding)
  call s:Check(s:name, "'fileencodings' after the read", &fileencodings, s:before)
  call s:Check(s:name, 'the text', join(getline(1, '$'), "\n"),
        \ empty(s:lines) ? '' : join(s:lines, "\n"))
  " A character that both encodings hold, written in the encoding of the read.
  if line('$') == 1 && getline(1) ==# ''
    call setline(1, '語')
  else
    call append('$', '語')
  endif
  silent write
  call s:Check(s:name, 'the file written back', join(readfile(s:path), "\n"),
        \ iconv(join(s:lines + ['語'], "\n"), 'utf-8', s:encoding))
  bwipeout!
endfor

call writefile(s:failures + [printf('%d files checked, %d failures', len(s:cases),
      \ len(s:failures))], g:result)
execute empty(s:failures) ? 'qall!' : 'cquit!'
