" The file type detection in Vim and Neovim: which files become zopdic (by their first
" line or the name kakugen.dic, never by .dic alone), the encoding a dictionary is read
" in, 'fileencodings' restored after the read, a new file that becomes a dictionary at
" its first write, and writing back in the encoding the file was read in, with the bytes
" kept that are no character.
"
" Set before this script runs: g:args (the sample dictionary), g:workdir, g:runtime,
" g:result.

let &runtimepath = g:runtime . ',' . &runtimepath
filetype plugin on
set fileencodings=ucs-bom,utf-8,latin1

let s:dictionary = ['#ZopDic 1.00', '*Main', 'ソ表\n', '$Who\']
let s:ascii = ['#ZopDic 1.00', '*Main', 'a word']
" name, what :edit is given before it (:enew for a buffer without a name, written to
" the name), lines (UTF-8), the encoding they are written in
" (none for no file), the lines added before :w, the file type and encoding the buffer
" gets from the read, and those it has after the write ('' for the encoding: the
" file is written in UTF-8, the editor's own)
let s:cases = [
      \ ['shift_jis.dic', '', s:dictionary, 'cp932', ['語'], 'zopdic', 'cp932', 'zopdic', 'cp932'],
      \ ['utf8.dic', '', s:dictionary, 'utf-8', ['語'], 'zopdic', 'utf-8', 'zopdic', 'utf-8'],
      \ ['ascii.dic', '', s:ascii, 'utf-8', ['語'], 'zopdic', 'cp932', 'zopdic', 'cp932'],
      \ ['ascii_utf8.dic', '++enc=utf-8', s:ascii, 'utf-8', ['語'], 'zopdic', 'utf-8', 'zopdic', 'utf-8'],
      \ ['named/kakugen.dic', '', ['# no header', '*Main', 'ソ'], 'cp932', ['語'],
      \   'zopdic', 'cp932', 'zopdic', 'cp932'],
      \ ['mine.txt', '', s:dictionary, 'utf-8', ['語'], 'zopdic', 'utf-8', 'zopdic', 'utf-8'],
      \ ['notes.txt', '', ['# ZopDic is not the first word', 'ソ'], 'utf-8', ['語'],
      \   'text', 'utf-8', 'text', 'utf-8'],
      \ ['en_US.dic', '', ['2', 'hello', 'world'], 'utf-8', ['café'], '', 'utf-8', '', 'utf-8'],
      \ ['de_DE.dic', '', ['1', 'Straße'], 'latin1', ['Maß'], '', 'latin1', '', 'latin1'],
      \ ['new.dic', '', [], '', ['a word', '語'], '', '', '', ''],
      \ ['new/kakugen.dic', '', [], '', ['#ZopDic 1.00', '語'], 'zopdic', 'cp932', 'zopdic', 'cp932'],
      \ ['mine.dic', '', [], '', ['#ZopDic 1.00', '*Main', '語'], '', '', 'zopdic', 'cp932'],
      \ ['mine_new.txt', '', [], '', ['#ZopDic 1.00', '*Main', '語'], 'text', '', 'zopdic', ''],
      \ ['unnamed.dic', ':enew', [], '', ['#ZopDic 1.00', '*Main', '語'], '', '', 'zopdic', 'cp932'],
      \ ['chosen_utf8.dic', '++enc=utf-8', [], '', ['#ZopDic 1.00', '*Main', '語'], '', 'utf-8', 'zopdic', 'utf-8'],
      \ ]

let s:failures = []
function! s:Check(name, what, got, want) abort
  if a:got !=# a:want
    call add(s:failures, printf('%s: %s is "%s", not "%s"', a:name, a:what, a:got, a:want))
  endif
endfunction

function! s:Encoded(lines, encoding) abort
  return a:encoding ==# '' ? a:lines : map(copy(a:lines), {_, l -> iconv(l, 'utf-8', a:encoding)})
endfunction

for [s:name, s:how, s:lines, s:written, s:added, s:filetype, s:encoding,
      \ s:filetype_written, s:encoding_written] in s:cases
  let s:path = g:workdir . '/' . s:name
  call mkdir(fnamemodify(s:path, ':h'), 'p')
  if s:written !=# ''
    call writefile(s:Encoded(s:lines, s:written), s:path)
  endif
  let s:before = &fileencodings
  if s:how ==# ':enew'
    enew
  else
    execute 'edit' s:how fnameescape(s:path)
  endif
  call s:Check(s:name, 'the file type', &filetype, s:filetype)
  call s:Check(s:name, 'the encoding', &fileencoding, s:encoding)
  call s:Check(s:name, "'fileencodings' after the read", &fileencodings, s:before)
  call s:Check(s:name, 'the text', join(getline(1, '$'), "\n"), join(s:lines, "\n"))
  if empty(s:lines)
    call setline(1, s:added)
  else
    call append('$', s:added)
  endif
  execute 'silent write' (s:how ==# ':enew' ? fnameescape(s:path) : '')
  call s:Check(s:name, 'the file type after :w', &filetype, s:filetype_written)
  call s:Check(s:name, 'the encoding after :w', &fileencoding, s:encoding_written)
  call s:Check(s:name, 'the file written', join(readfile(s:path), "\n"),
        \ join(s:Encoded(s:lines + s:added, s:encoding_written), "\n"))
  bwipeout!
endfor

" Shift_JIS dictionaries with bytes that are no character in either encoding: name,
" the lines of the file as bytes, the lines added before :w (UTF-8), and the lines of
" the file after it as bytes (the file unchanged when the write is refused).
let s:sample = readfile(g:args[0], 'b')
let s:undecodable = s:sample[: 43] + ["\x80" . s:sample[44]] + s:sample[45 :]
let s:so = iconv('ソ', 'utf-8', 'cp932')
let s:go = iconv('語', 'utf-8', 'cp932')
let s:bytes = [
      \ ['kakugen.dic with 0x80 in line 45', s:undecodable, [], s:undecodable],
      \ ['a lead byte without its second', ['#ZopDic 1.00', '*Main', s:so . "\x81", s:so, ''],
      \   ['語'], ['#ZopDic 1.00', '*Main', s:so . "\x81", s:so, s:go, '']],
      \ ['0xa0 and 0xff between words', ['#ZopDic 1.00', '*Main', "\xa0" . s:so . "\xff", ''],
      \   ['$Main'], ['#ZopDic 1.00', '*Main', "\xa0" . s:so . "\xff", '$Main', '']],
      \ ['a character Shift_JIS has no form for', ['#ZopDic 1.00', '*Main', "\x80", ''],
      \   ['😀'], ['#ZopDic 1.00', '*Main', "\x80", '']],
      \ ]
for [s:name, s:file, s:added, s:after] in s:bytes
  let s:path = g:workdir . '/bytes/' . (s:name =~# '^kakugen' ? 'kakugen.dic' : 'bytes.dic')
  call mkdir(fnamemodify(s:path, ':h'), 'p')
  call writefile(s:file, s:path, 'b')
  silent execute 'edit' fnameescape(s:path)
  call s:Check(s:name, 'the file type', &filetype, 'zopdic')
  call s:Check(s:name, 'the encoding', &fileencoding, 'cp932')
  call s:Check(s:name, "'readonly'", &readonly, 0)
  call s:Check(s:name, 'line 1', getline(1), '#ZopDic 1.00')
  call append('$', s:added)
  silent! write
  call s:Check(s:name, 'the bytes written', string(readfile(s:path, 'b')), string(s:after))
  call s:Check(s:name, "'modified' after :w", &modified, s:after != s:file || empty(s:added) ? 0 : 1)
  bwipeout!
endfor

call writefile(s:failures + [printf('%d failures', len(s:failures))], g:result)
execute empty(s:failures) ? 'qall!' : 'cquit!'
