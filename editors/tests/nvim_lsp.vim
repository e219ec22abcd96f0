" The Neovim file type plugin's side of the language server, with a stand-in server:
" one server for every dictionary buffer, the mappings while a buffer is a dictionary
" (set again when its file type is), the lenses asked for when the buffer is entered,
" the cursor rests or insert mode ends, a key that runs the lens, and nothing started
" without a program to start.
"
" Set before this script runs: g:args (the stand-in server), g:workdir, g:runtime,
" g:result.

if !executable('node')
  call writefile(['skipped: node is not installed (Debian: apt-get install nodejs)'], g:result)
  77cquit!
endif
let &runtimepath = g:runtime . ',' . &runtimepath
filetype plugin on
let s:log = g:workdir . '/server.log'
let g:zopdic_lsp = 1
let g:zopdic_lsp_cmd = ['node', g:args[0], s:log]

let s:failures = []
function! s:Check(what, got, want) abort
  if a:got !=# a:want
    call add(s:failures, printf('%s: "%s", not "%s"', a:what, a:got, a:want))
  endif
endfunction

function! s:Clients() abort
  return luaeval('#vim.lsp.get_active_clients()')
endfunction

" Waits up to twenty seconds for condition to hold (a loaded machine starts node
" slowly); returns whether it does.
function! s:WaitFor(condition) abort
  for s:i in range(400)
    if a:condition()
      return 1
    endif
    sleep 50m
  endfor
  return 0
endfunction

function! s:Count(pattern) abort
  return filereadable(s:log) ? len(filter(readfile(s:log), {_, l -> l =~# a:pattern})) : 0
endfunction

function! s:ServerGot(pattern) abort
  return s:WaitFor({-> filereadable(s:log)
        \ && !empty(filter(readfile(s:log), {_, l -> l =~# a:pattern}))})
endfunction

call writefile(['#ZopDic 1.00', '*Main', 'a word'], g:workdir . '/first.dic')
call writefile(['#ZopDic 1.00', '*Main', 'ソ'], g:workdir . '/mine.txt')
execute 'edit' fnameescape(g:workdir . '/first.dic')
call s:Check('didOpen of first.dic', s:ServerGot('^textDocument/didOpen .*first\.dic$'), 1)
execute 'edit' fnameescape(g:workdir . '/mine.txt')
call s:Check('didOpen of mine.txt', s:ServerGot('^textDocument/didOpen .*mine\.txt$'), 1)
call s:Check('servers for two dictionaries', s:Clients(), 1)

" The lenses of first.dic, asked for again on each of these in its buffer. Neovim 0.7
" asks for a buffer's lenses only once the answer before has come, so each answer is
" waited for: the stand-in server's lens is titled with the times it was asked for.
let s:first = bufnr(g:workdir . '/first.dic')
let s:mine = bufnr('%')
execute 'buffer' s:first
let s:lenses = '^textDocument/codeLens .*first\.dic$'
function! s:Shown() abort
  return luaeval('(vim.lsp.codelens.get(' . s:first . ')[1] or {command = {title = ""}}).command.title')
endfunction
" Whether every lens asked for so far has been answered and shown, and no other is asked
" for in the next 300 ms: a request still in flight when an event comes would make
" Neovim 0.7 drop the event's own, and one that comes late would be taken for it.
function! s:Settled() abort
  let l:asked = s:Count(s:lenses)
  if l:asked == 0 || s:Shown() !=# 'lens ' . l:asked
    return 0
  endif
  sleep 300m
  return s:Count(s:lenses) == l:asked
endfunction
call s:Check('the lens shown', s:WaitFor(function('s:Settled')), 1)
let s:events = [
      \ ['entering the buffer', 'buffer ' . s:mine . ' | buffer ' . s:first],
      \ ['the cursor resting', 'doautocmd CursorHold'],
      \ ['leaving insert mode', "call feedkeys(\"i\\<Esc>\", 'xt')"],
      \ ]
for [s:what, s:command] in s:events
  call s:WaitFor(function('s:Settled'))
  let s:asked = s:Count(s:lenses)
  execute s:command
  call s:Check('the lens asked for on ' . s:what,
        \ s:WaitFor({-> s:Shown() ==# 'lens ' . (s:asked + 1)}), 1)
endfor
call cursor(1, 1)
execute "normal \\l"
call s:Check('the lens run by its key', s:ServerGot('^workspace/executeCommand fake\.lens$'), 1)
execute 'buffer' s:mine
call s:Check('gd in a dictionary', maparg('gd', 'n') !=# '', 1)
set filetype=zopdic
call s:Check('gd once the file type is set again', maparg('gd', 'n') !=# '', 1)
call s:Check('the tag function', &tagfunc, 'v:lua.vim.lsp.tagfunc')
call s:Check('the lenses followed once the file type is set again',
      \ exists('#zopdic_lens#BufEnter#<buffer>'), 1)
set filetype=text
call s:Check('gd once the buffer is no dictionary', maparg('gd', 'n'), '')
call s:Check('the lens key once the buffer is no dictionary', maparg('<LocalLeader>l', 'n'), '')
call s:Check('the lenses followed once the buffer is no dictionary',
      \ exists('#zopdic_lens#BufEnter#<buffer>'), 0)
call s:Check('the tag function once the buffer is no dictionary', &tagfunc, '')

" A program that is not there: a warning, and no server.
let g:zopdic_lsp_cmd = [g:workdir . '/no-such-program', 'lsp']
lua vim.lsp.stop_client(vim.lsp.get_active_clients())
call s:Check('the server stopped', s:WaitFor({-> s:Clients() == 0}), 1)
call writefile(['#ZopDic 1.00'], g:workdir . '/second.dic')
execute 'edit' fnameescape(g:workdir . '/second.dic')
call s:Check('servers without the program', s:Clients(), 0)
call s:Check('a warning without the program', execute('messages') =~# 'no-such-program not found', 1)
call s:Check('the file type without the program', &filetype, 'zopdic')

call writefile(s:failures + [printf('%d failures', len(s:failures))], g:result)
execute empty(s:failures) ? 'qall!' : 'cquit!'
