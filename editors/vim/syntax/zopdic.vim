" Syntax of the dictionaries of the zop maxim engine.
" Every line is classified by its first character: # a comment, * + - a tag line,
" anything else a word line. A word line that ends in a backslash goes on into the
" next line whatever that line begins with, unless it is a comment or empty.

if exists('b:current_syntax')
  finish
endif
let s:cpo_save = &cpo
set cpo&vim

syntax case match

syntax match zopdicComment "^#.*"
syntax match zopdicHeader "\%1l^#ZopDic 1\.00.*"
" Word lines before the first tag line belong to no tag: they are read and left out,
" and never go on into the next line.
syntax region zopdicPreamble start="\%1l\%(#ZopDic 1\.00\)\@=" end="^\ze[*+-]"
      \ contains=zopdicHeader,zopdicComment,zopdicLooseWord
syntax match zopdicLooseWord "^[^#*+-].*" contained contains=zopdicReference,zopdicEscape

" A tag line is its kind and a name of ASCII letters, digits and underscores, with
" nothing after it; anything else on a tag line makes it invalid.
syntax match zopdicTagInvalid "^[*+-].*"
syntax match zopdicTagPlain "^\*[A-Za-z0-9_]\+$"
syntax match zopdicTagFixed "^+[A-Za-z0-9_]\+$"
syntax match zopdicTagRepeatable "^-[A-Za-z0-9_]\+$"

" A word starts on any other line and ends at the end of a line that does not end in
" a backslash, or before a comment line or an empty line.
syntax region zopdicWord start="^[^#*+-]\@=" end="\\\@<!$" end="^\ze#" end="^$"
      \ contains=zopdicReference,zopdicEscape,zopdicContinuation
" A reference is a dollar sign and the longest run of name characters after it.
syntax match zopdicReference "\$[A-Za-z0-9_]*" contained
" An escape is a backslash and the character after it; a backslash that ends the line
" with no character left to escape continues the word. References are replaced before
" escapes are read, so a backslash before a dollar sign escapes what the reference
" gives, and the reference stays one.
syntax match zopdicEscape "\\\%([^$]\|\$\@=\)" contained
syntax match zopdicContinuation "\\$" contained

" Continued words span lines: start far enough back to see where they begin.
syntax sync minlines=100

highlight default link zopdicHeader PreProc
highlight default link zopdicComment Comment
" The tags look different from the words (Constant) and the references (Identifier)
" in the default colours, and from each other.
highlight default link zopdicTagPlain Statement
highlight default link zopdicTagFixed PreProc
highlight default link zopdicTagRepeatable Type
highlight default link zopdicTagInvalid Error
highlight default link zopdicReference Identifier
highlight default link zopdicEscape SpecialChar
highlight default link zopdicContinuation Special
highlight default link zopdicWord String
highlight default link zopdicLooseWord String

let b:current_syntax = 'zopdic'
let &cpo = s:cpo_save
unlet s:cpo_save
