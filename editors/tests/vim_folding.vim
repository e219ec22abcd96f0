" Folding in Vim and Neovim: a fold for each tag, from its tag line to the line before
" the next tag line, where a word line that ends in a backslash goes on into the line
" after it whatever that begins with; every fold open when the file is opened.
"
" Set before this script runs: g:workdir, g:runtime, g:result.

let &runtimepath = g:runtime . ',' . &runtimepath
filetype plugin on
" A fold of one line can be closed too, so that every fold shows in foldclosed().
set foldminlines=0

" what the buffer shows, its lines, and its folds as [first, last]
let s:cases = [
      \ ['tags and their words',
      \   ['#ZopDic 1.00', '# a comment', '*Main', '$Who', '+Who', 'I', 'you', '-Verb', 'go'],
      \   [[3, 4], [5, 7], [8, 9]]],
      \ ['a comment and an empty line stay in the fold before them',
      \   ['#ZopDic 1.00', '*Main', 'a', '', '# the next tag', '*Next', 'b'],
      \   [[2, 5], [6, 7]]],
      \ ['a word going on into a line that begins with *',
      \   ['#ZopDic 1.00', '*Main', 'a \', '*no tag', '*Next', 'b'], [[2, 4], [5, 6]]],
      \ ['a word going on through several lines like tag lines',
      \   ['#ZopDic 1.00', '*Main', 'a \', '+b \', '-c', '*Next', 'd'], [[2, 5], [6, 7]]],
      \ ['an escaped backslash at the end goes on too',
      \   ['#ZopDic 1.00', '*Main', 'a \\', '+Still', '-Tag', 'b'], [[2, 4], [5, 6]]],
      \ ['a comment line and an empty line end the word',
      \   ['#ZopDic 1.00', '*Main', 'a \', '# c', '+Tag', 'b \', '', '-Tag'],
      \   [[2, 4], [5, 7], [8, 8]]],
      \ ['a tag line that ends in a backslash does not go on',
      \   ['#ZopDic 1.00', '*Main\', '*Next', 'a'], [[2, 2], [3, 4]]],
      \ ['words before the first tag line never go on',
      \   ['#ZopDic 1.00', 'loose \', '*Main', 'a'], [[3, 4]]],
      \ ['no tag line', ['#ZopDic 1.00', 'a', 'b'], []],
      \ ]

let s:failures = []
function! s:Check(name, what, got, want) abort
  if a:got !=# a:want
    call add(s:failures, printf('%s: %s is %s, not %s', a:name, a:what, a:got, a:want))
  endif
endfunction

" The folds of the current window as [first, last], with every fold closed.
function! s:Folds() abort
  normal! zM
  let l:folds = []
  let l:line = 1
  while l:line <= line('$')
    if foldclosed(l:line) == l:line
      call add(l:folds, [l:line, foldclosedend(l:line)])
      let l:line = foldclosedend(l:line)
    endif
    let l:line += 1
  endwhile
  return string(l:folds)
endfunction

let s:path = g:workdir . '/folds.dic'
for [s:name, s:lines, s:folds] in s:cases
  call writefile(s:lines, s:path)
  execute 'edit' fnameescape(s:path)
  call s:Check(s:name, 'the file type', &filetype, 'zopdic')
  call s:Check(s:name, 'the lines folded on opening',
        \ string(filter(range(1, line('$')), {_, l -> foldclosed(l) != -1})), '[]')
  call s:Check(s:name, 'the folds', s:Folds(), string(s:folds))
  bwipeout!
endfor

" The folds follow an edit: a backslash added at the end of a word joins the next tag
" line to it.
call writefile(['#ZopDic 1.00', '*Main', 'a', '*Next', 'b'], s:path)
execute 'edit' fnameescape(s:path)
call setline(3, 'a \')
call s:Check('a backslash added', 'the folds', s:Folds(), string([[2, 5]]))
bwipeout!

call writefile(s:failures + [printf('%d failures', len(s:failures))], g:result)
execute empty(s:failures) ? 'qall!' : 'cquit!'
