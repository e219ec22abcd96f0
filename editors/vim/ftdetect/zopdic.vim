" Dictionaries of the zop maxim engine: files named *.dic, and any file whose first
" line begins with #ZopDic (a dictionary kept in UTF-8 under a name of its own).

" The encoding of a *.dic file is chosen before it is read: UTF-8 when the file is
" valid UTF-8 and holds more than ASCII, Shift_JIS (cp932, what the library reads)
" otherwise. 'fileencodings' is global, so it is set for the read alone and restored
" after it. The buffer keeps the encoding it was read in, which writing uses. An
" encoding given with the command (:e ++enc=cp932) is left as it is.
function! s:ZopdicBeforeRead() abort
  if v:cmdarg =~# '++enc='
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
  " An ASCII file reads the same either way; it is written as Shift_JIS once
  " Japanese text is added, as the library needs.
  if &l:fileencoding ==# 'utf-8' && !&l:bomb && v:cmdarg !~# '++enc='
        \ && search('[^\x00-\x7f]', 'nw') == 0
    let l:modified = &l:modified
    setlocal fileencoding=cp932
    let &l:modified = l:modified
  endif
endfunction

augroup zopdic_encoding
  autocmd!
  autocmd BufReadPre *.dic call s:ZopdicBeforeRead()
  autocmd BufReadPost *.dic call s:ZopdicAfterRead()
  autocmd BufNewFile *.dic setlocal fileencoding=cp932
augroup END
" This file is sourced inside the group of the file type detection, which the
" detections below and after it belong to.
augroup filetypedetect

autocmd BufNewFile,BufRead *.dic setfiletype zopdic
autocmd BufNewFile,BufRead * if getline(1) =~# '^#ZopDic' && &filetype !=# 'zopdic'
      \ | set filetype=zopdic | endif
