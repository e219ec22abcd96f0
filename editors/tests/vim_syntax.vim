" Checks the Vim syntax against the assertions of the grammar's test fixtures, and the
" folds against the syntax: a fold starts at each line the syntax reads as a tag line.
" Each fixture's first line names the comment token of its assertion lines; the lines
" that remain once the first line and the assertions are taken out are written as
" Shift_JIS to a .dic file, which Vim opens through the file type detection. At every
" character an assertion covers, the highlight group must be the one that the table
" below gives for the assertion's innermost scope.
"
" Set before this script runs: g:args (the fixtures), g:workdir, g:runtime, g:result.

let s:groups = {
      \ 'keyword.other.header.zopdic': 'PreProc',
      \ 'comment.line.number-sign.zopdic': 'Comment',
      \ 'entity.name.tag.plain.zopdic': 'Statement',
      \ 'entity.name.tag.fixed.zopdic': 'PreProc',
      \ 'entity.name.tag.repeatable.zopdic': 'Type',
      \ 'invalid.illegal.tag.zopdic': 'Error',
      \ 'variable.other.reference.zopdic': 'Identifier',
      \ 'constant.character.escape.zopdic': 'SpecialChar',
      \ 'constant.character.escape.continuation.zopdic': 'Special',
      \ 'string.unquoted.word.zopdic': 'String',
      \ }

" One assertion line: a list of [from, to, scopes], columns counted from 0, to excluded.
function! s:ParseAssertion(text, token) abort
  let l:rest = a:text[len(a:token):]
  let l:ranges = []
  let l:arrow = matchlist(l:rest, '^\(\s*\)<\(\~*\)\(-\+\)\(.*\)$')
  if !empty(l:arrow)
    call add(l:ranges, [len(l:arrow[2]), len(l:arrow[2]) + len(l:arrow[3])])
    let l:scopes = l:arrow[4]
  else
    let l:carets = matchstr(l:rest, '^[ \t^]*')
    let l:scopes = l:rest[len(l:carets):]
    let l:start = match(l:carets, '\^')
    while l:start >= 0
      let l:end = matchend(l:carets, '\^\+', l:start)
      call add(l:ranges, [len(a:token) + l:start, len(a:token) + l:end])
      let l:start = match(l:carets, '\^', l:end)
    endwhile
  endif
  let l:required = split(split(l:scopes, '\s-\s\|\s-$\|^-\s')[0])
  return map(l:ranges, {_, r -> r + [l:required]})
endfunction

" The fixture as [source lines, assertions], an assertion being [line, from, to, scopes]
" with the line counted from 1 in the source lines.
function! s:ParseFixture(path) abort
  let l:lines = readfile(a:path)
  let l:token = matchstr(l:lines[0], '^\S\+\ze\s\+SYNTAX\s\+TEST\s')
  let l:source = []
  let l:assertions = []
  for l:text in l:lines[1:]
    if strpart(l:text, 0, len(l:token)) ==# l:token
          \ && l:text[len(l:token):] =~# '^\s*\(\^\|<\~*-\+\)'
      for l:a in s:ParseAssertion(l:text, l:token)
        call add(l:assertions, [len(l:source)] + l:a)
      endfor
    else
      call add(l:source, l:text)
    endif
  endfor
  return [l:source, l:assertions]
endfunction

function! s:Expected(scopes) abort
  let l:known = filter(copy(a:scopes), {_, s -> has_key(s:groups, s)})
  return empty(l:known) ? '' : s:groups[l:known[-1]]
endfunction

let &runtimepath = g:runtime . ',' . &runtimepath
filetype plugin on
syntax on

let s:failures = []

" Parts that must look different in the editor's default colours, light and dark: the
" groups of the two, as the syntax links them.
let s:unlike = [
      \ ['a fixed tag and a word', 'zopdicTagFixed', 'zopdicWord'],
      \ ['a plain tag and a reference', 'zopdicTagPlain', 'zopdicReference'],
      \ ['a plain tag and a fixed tag', 'zopdicTagPlain', 'zopdicTagFixed'],
      \ ['a plain tag and a repeatable tag', 'zopdicTagPlain', 'zopdicTagRepeatable'],
      \ ['a fixed tag and a repeatable tag', 'zopdicTagFixed', 'zopdicTagRepeatable'],
      \ ['a repeatable tag and a word', 'zopdicTagRepeatable', 'zopdicWord'],
      \ ]
function! s:Looks(group) abort
  let l:id = synIDtrans(hlID(a:group))
  let l:looks = []
  for l:mode in ['cterm', 'gui']
    for l:what in ['fg', 'bg', 'bold', 'italic', 'underline', 'reverse']
      call add(l:looks, synIDattr(l:id, l:what, l:mode))
    endfor
  endfor
  return synIDattr(l:id, 'name') . ' ' . string(l:looks)
endfunction
call writefile(['#ZopDic 1.00'], g:workdir . '/colours.dic')
execute 'edit' fnameescape(g:workdir . '/colours.dic')
for s:background in ['light', 'dark']
  execute 'set background=' . s:background
  for [s:what, s:one, s:other] in s:unlike
    if s:Looks(s:one) ==# s:Looks(s:other)
      call add(s:failures, printf('%s look alike with a %s background: %s', s:what,
            \ s:background, s:Looks(s:one)))
    endif
  endfor
endfor
bwipeout!

" The table's groups get attributes of their own, so that synIDtrans() stops at them
" instead of following the default links (Function to Identifier, and so on).
for s:group in uniq(sort(values(s:groups)))
  execute 'highlight' s:group 'NONE'
  execute 'highlight' s:group 'cterm=bold'
endfor

let s:checked = 0
for s:fixture in g:args
  let [s:source, s:assertions] = s:ParseFixture(s:fixture)
  let s:name = fnamemodify(s:fixture, ':t')
  let s:dic = g:workdir . '/' . s:name
  call writefile(map(copy(s:source), {_, l -> iconv(l, 'utf-8', 'cp932')}), s:dic)
  execute 'edit' fnameescape(s:dic)
  if &filetype !=# 'zopdic' || &fileencoding !=# 'cp932'
    call add(s:failures, s:name . ': read with filetype "' . &filetype . '" and encoding "'
          \ . &fileencoding . '", not zopdic and cp932')
  endif
  for [s:line, s:from, s:to, s:scopes] in s:assertions
    let s:want = s:Expected(s:scopes)
    if s:want ==# ''
      continue
    endif
    let s:text = getline(s:line)
    for s:char in range(s:from, s:to - 1)
      let s:col = byteidx(s:text, s:char) + 1
      let s:got = s:col > 0 && s:col <= len(s:text)
            \ ? synIDattr(synIDtrans(synID(s:line, s:col, 1)), 'name') : '(past the end)'
      let s:checked += 1
      if s:got !=# s:want
        call add(s:failures, printf('%s:%d:%d: %s, not %s (for %s), in: %s', s:name, s:line,
              \ s:char + 1, s:got, s:want, join(s:scopes), s:text))
      endif
    endfor
  endfor
  " The folds start at the lines that the syntax reads as tag lines.
  setlocal foldminlines=0
  normal! zM
  for s:line in range(1, line('$'))
    let s:tag = synIDattr(synID(s:line, 1, 1), 'name') =~# '^zopdicTag'
    if s:tag != (foldclosed(s:line) == s:line)
      call add(s:failures, printf('%s:%d: %s, in: %s', s:name, s:line, s:tag
            \ ? 'a tag line where no fold starts' : 'a fold starts at no tag line', getline(s:line)))
    endif
  endfor
  bwipeout!
endfor

call writefile(s:failures + [printf('%d characters checked, %d failed', s:checked,
      \ len(s:failures))], g:result)
execute empty(s:failures) ? 'qall!' : 'cquit!'
