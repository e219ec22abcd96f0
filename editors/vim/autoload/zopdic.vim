" Functions of the zopdic file type: folding, and writing a file that holds bytes that
" are no character.

" Folding: a fold for each tag, from its tag line to the line before the next one.
" A line that begins with * + or - is a tag line unless the word line before it ends
" in a backslash and so goes on into it; word lines before the first tag line never
" go on.
function! zopdic#FoldLevel(lnum) abort
  return zopdic#IsTagLine(a:lnum) ? '>1' : '='
endfunction

function! zopdic#IsTagLine(lnum) abort
  if getline(a:lnum) !~# '^[*+-]'
    return 0
  endif
  " The lines just before it that end in a backslash, from the nearest back: once one
  " is a word line (and not before the first tag line), the words go on into this line.
  let l:line = a:lnum - 1
  while l:line >= 1
    let l:text = getline(l:line)
    if l:text !~# '\\$' || l:text =~# '^#'
      return 1
    endif
    if l:text !~# '^[*+-]'
      return l:line < s:FirstTagLine()
    endif
    let l:line -= 1
  endwhile
  return 1
endfunction

" The first line that begins with * + or -, which is always a tag line; kept for the
" buffer's text as it is.
function! s:FirstTagLine() abort
  if get(b:, 'zopdic_first_tag', [-1, 0])[0] != b:changedtick
    let l:first = 0
    for l:line in range(1, line('$'))
      if getline(l:line) =~# '^[*+-]'
        let l:first = l:line
        break
      endif
    endfor
    let b:zopdic_first_tag = [b:changedtick, l:first]
  endif
  return b:zopdic_first_tag[1]
endfunction

" A buffer read with ++bad=keep holds the bytes of its file that are no character
" as they are; Vim's own write would turn each into a question mark, or refuse. The
" buffer is written instead by zopdic#Write(), which keeps them, and is no longer
" read-only on their account.
function! zopdic#KeepBytes() abort
  setlocal noreadonly
  augroup zopdic_keep_bytes
    autocmd! * <buffer>
    autocmd BufWriteCmd <buffer> call zopdic#Write()
  augroup END
endfunction

" One line in the file's encoding: each character converted, and each byte that is no
" character written as it is. Returns [bytes, 0], or ['', column] of a character that
" the encoding has no form for. iconv() gives a question mark for what it cannot
" convert, so a conversion counts only when it converts back.
function! s:Encode(text, encoding) abort
  if a:encoding ==# '' || a:encoding ==# &encoding || a:text =~# '^[\x01-\x7f]*$'
    return [a:text, 0]
  endif
  let l:whole = iconv(a:text, &encoding, a:encoding)
  if iconv(l:whole, a:encoding, &encoding) ==# a:text
    return [l:whole, 0]
  endif
  let l:bytes = ''
  let l:column = 1
  for l:char in split(a:text, '\zs')
    if len(l:char) == 1 && char2nr(l:char) >= 0x80
      let l:bytes .= l:char
    else
      let l:converted = iconv(l:char, &encoding, a:encoding)
      if iconv(l:converted, a:encoding, &encoding) !=# l:char
        return ['', l:column]
      endif
      let l:bytes .= l:converted
    endif
    let l:column += len(l:char)
  endfor
  return [l:bytes, 0]
endfunction

" Writes the lines of the write command ('[ to '], the whole buffer for :w) to its
" file, with the buffer's encoding and line ends.
function! zopdic#Write() abort
  let l:buffer = str2nr(expand('<abuf>'))
  let l:file = expand('<afile>')
  let l:first = line("'[")
  let l:last = line("']")
  let l:encoding = v:cmdarg =~# '++enc=' ? matchstr(v:cmdarg, '++enc=\zs\S\+')
        \ : getbufvar(l:buffer, '&fileencoding')
  let l:format = v:cmdarg =~# '++ff=' ? matchstr(v:cmdarg, '++ff=\zs\S\+')
        \ : getbufvar(l:buffer, '&fileformat')
  let l:lines = []
  let l:number = l:first
  for l:text in getbufline(l:buffer, l:first, l:last)
    let [l:bytes, l:column] = s:Encode(l:text, l:encoding)
    if l:column > 0
      echohl ErrorMsg
      echomsg zopdic#Message('not written', l:file, l:number, l:column, l:encoding)
      echohl None
      return
    endif
    call add(l:lines, l:bytes)
    let l:number += 1
  endfor
  " The end of the last line, as Vim writes it.
  let l:whole = l:first == 1 && l:last == line('$')
  let l:end = !l:whole || getbufvar(l:buffer, '&endofline')
        \ || !getbufvar(l:buffer, '&binary') && getbufvar(l:buffer, '&fixendofline')
  let l:count = len(l:lines)
  if l:format ==# 'mac'
    let l:lines = [join(l:lines, "\r") . (l:end ? "\r" : '')]
  else
    if l:format ==# 'dos'
      call map(l:lines, {i, l -> i < len(l:lines) - 1 || l:end ? l . "\r" : l})
    endif
    if l:end
      call add(l:lines, '')
    endif
  endif
  if writefile(l:lines, l:file, 'b') != 0
    echohl ErrorMsg
    echomsg zopdic#Message('could not be written', l:file)
    echohl None
    return
  endif
  if l:whole && fnamemodify(l:file, ':p') ==# fnamemodify(bufname(l:buffer), ':p')
    call setbufvar(l:buffer, '&modified', 0)
  endif
  echo zopdic#Message('written', fnamemodify(l:file, ':~:.'), l:count, getfsize(l:file))
endfunction

" The plugin's own messages, in Japanese when Vim's messages are (v:lang, which
" :language messages sets, begins with ja, as in ja_JP.UTF-8 or Japanese_Japan.932) and
" in English otherwise. zopdic#Message(key, ...) is the message key with printf's
" arguments, which each language takes in the same order; an unknown key is an error.
let s:messages = {
      \ 'not written': ['"%s" not written: line %d, column %d has no %s form',
      \   '"%s" は書き込みませんでした: %d 行 %d 列の文字は %s で表せません'],
      \ 'could not be written': ['"%s" could not be written', '"%s" を書き込めませんでした'],
      \ 'written': ['"%s" %dL, %dB written', '"%s" %dL, %dB 書込み'],
      \ 'no server': ['zopdic: %s not found; set g:zopdic_lsp_cmd to the zopdic language '
      \   . 'server command, or g:zopdic_lsp to 0',
      \   'zopdic: %s が見つかりません。g:zopdic_lsp_cmd に zopdic 言語サーバーのコマンドを'
      \   . '設定するか、g:zopdic_lsp を 0 にしてください'],
      \ }

function! zopdic#Message(key, ...) abort
  let l:japanese = v:lang =~? '^ja'
  return call('printf', [s:messages[a:key][l:japanese]] + a:000)
endfunction
