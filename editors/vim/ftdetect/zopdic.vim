" Dictionaries of the zop maxim engine: files whose first line begins with #ZopDic,
" and files named kakugen.dic. Other *.dic files (spelling dictionaries, for one) are
" left to Vim: their encoding and file type are chosen as if this file were not here.

" The encoding of a dictionary is chosen before it is read, so its first line is read
" as bytes: UTF-8 when the file is valid UTF-8 and holds more than ASCII, Shift_JIS
" (cp932, what the library reads) otherwise. 'fileencodings' is global, so it is set
" for the read alone and restored after it. The buffer keeps the encoding it was read
" in, which writing uses. An encoding given with the command (:e ++enc=cp932) is left
" as it is.
function! s:IsDictionary(file) abort
  if fnamemodify(a:file, ':t') ==# 'kakugen.dic'
    return 1
  endif
  if !filereadable(a:file)
    return 0
  endif
  let l:first = readfile(a:file, 'b', 1)
  return !empty(l:first) && l:first[0] =~# '^\%(\xef\xbb\xbf\)\=#ZopDic'
endfunction

function! s:ZopdicBeforeRead() abort
  let b:zopdic_dictionary = s:IsDictionary(expand('<afile>'))
  if !b:zopdic_dictionary || v:cmdarg =~# '++enc='
    return
  endif
  if !exists('s:saved_fileencodings')
    let s:saved_fileencodings = &fileencodings
  endif
  set fileencodings=utf-8,cp932
endfunction

function! s:ZopdicAfterRead() abort
  if exists('s:saved_fileencodings')
    let &fileencodings = s:saved_fileencodings
    unlet s:saved_fileencodings
  endif
  if !get(b:, 'zopdic_dictionary', 0) || v:cmdarg =~# '++enc='
    return
  endif
  " Neither encoding reads the file: a byte that is no character in either, most
  " likely in Shift_JIS text. The file is read again as Shift_JIS with such bytes kept
  " as they are, and written back with them (see zopdic#Write()).
  if &l:fileencoding !=# 'utf-8' && &l:fileencoding !=# 'cp932'
    execute 'edit ++enc=cp932 ++bad=keep' fnameescape(expand('<afile>'))
    call zopdic#KeepBytes()
    return
  endif
  " An ASCII file reads the same either way; it is written as Shift_JIS once
  " Japanese text is added, as the library needs.
  if &l:fileencoding ==# 'utf-8' && !&l:bomb && search('[^\x00-\x7f]', 'nw') == 0
    let l:modified = &l:modified
    setlocal fileencoding=cp932
    let &l:modified = l:modified
  endif
endfunction

" A new file becomes a dictionary at its first write when its first line begins with
" #ZopDic; a new *.dic file is then written as Shift_JIS, unless an encoding was chosen
" for it. Writing a copy to another name leaves the buffer as it is; a buffer without
" a name takes the one written to (and Vim may have found its file type then).
function! s:ZopdicBeforeWrite() abort
  let l:file = expand('<afile>:p')
  let l:name = bufname(str2nr(expand('<abuf>')))
  if getline(1) !~# '^#ZopDic' || filereadable(l:file)
        \ || l:name !=# '' && l:file !=# fnamemodify(l:name, ':p')
    return
  endif
  if l:file =~# '\.dic$' && &l:fileencoding ==# '' && v:cmdarg !~# '++enc='
    setlocal fileencoding=cp932
  endif
  if &filetype !=# 'zopdic'
    set filetype=zopdic
  endif
endfunction

augroup zopdic_encoding
  autocmd!
  autocmd BufReadPre *.dic call s:ZopdicBeforeRead()
  autocmd BufReadPost *.dic nested call s:ZopdicAfterRead()
  autocmd BufNewFile kakugen.dic setlocal fileencoding=cp932
  autocmd BufWritePre * call s:ZopdicBeforeWrite()
augroup END
" This file is sourced inside the group of the file type detection, which the
" detections below and after it belong to.
augroup filetypedetect

autocmd BufNewFile,BufRead kakugen.dic setfiletype zopdic
autocmd BufNewFile,BufRead * if getline(1) =~# '^#ZopDic' && &filetype !=# 'zopdic'
      \ | set filetype=zopdic | endif
