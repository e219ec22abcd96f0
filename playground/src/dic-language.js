// Highlighting of the dictionary format, line by line as the loader reads it: the header,
// comments, tag lines (*Name, +Name, -Name), each kind a class of its own, and word lines
// with their $Name references, escapes and a continuing backslash at the end. A line
// after one that continues is word text whatever it begins with, unless it is a comment
// or empty. It gives the parts of a line the meanings that the Vim syntax and the
// TextMate grammar give them, over the same fixtures.
import { StreamLanguage, HighlightStyle, syntaxHighlighting } from "@codemirror/language";
import { tags as t } from "@lezer/highlight";

const nameChar = /[A-Za-z0-9_]/;
const validTag = /^[*+-][A-Za-z0-9_]+$/;
const tagKinds = { "*": "tagPlain", "+": "tagFixed", "-": "tagRepeatable" };

function startState() {
  return { line: 0, continued: false, seenTag: false, loose: false };
}

function copyState(s) {
  return { ...s };
}

// The first token of a line classifies it: the header, a comment, a tag line (all of it
// one token, of its kind or invalid), or a word line, whose tokens follow.
function lineStart(stream, state) {
  state.line += 1;
  const continuing = state.continued;
  state.continued = false;
  const first = stream.peek();
  if (state.line === 1) {
    stream.skipToEnd();
    return stream.string.startsWith("#ZopDic 1.00") ? "header" : "invalid";
  }
  if (first === "#") {
    stream.skipToEnd();
    return "comment";
  }
  if (!continuing && first in tagKinds) {
    state.seenTag = true;
    stream.skipToEnd();
    return validTag.test(stream.string) ? tagKinds[first] : "invalid";
  }
  // A word line before the first tag line belongs to no tag: it is read and left out,
  // and never goes on into the next line.
  state.loose = !state.seenTag;
  state.continued = !state.loose && stream.string.endsWith("\\");
  return null;
}

// Word text, with its references ($ and the name characters after it, a lone $ too),
// escapes (a backslash and the character after it; before a $ the backslash alone, as
// references are replaced before escapes are read) and the backslash that continues it.
function token(stream, state) {
  if (stream.sol()) {
    const kind = lineStart(stream, state);
    if (kind) return kind;
  }
  const word = state.loose ? "ignored" : "word";
  const c = stream.next();
  if (c === "$") {
    stream.eatWhile(nameChar);
    return `${word} reference`;
  }
  if (c === "\\") {
    if (stream.eol()) return state.loose ? word : `${word} continuation`;
    if (stream.peek() !== "$") stream.next();
    return `${word} escape`;
  }
  while (!stream.eol() && stream.peek() !== "$" && stream.peek() !== "\\") stream.next();
  return word;
}

function blankLine(state) {
  state.line += 1;
  state.continued = false;
}

// The stream parser itself, for tests that run it over text without an editor.
export const dicParser = {
  name: "zopdic",
  startState,
  copyState,
  token,
  blankLine,
  // A comment is a line that begins with '#' (the editor's comment toggling writes "# ").
  languageData: { commentTokens: { line: "#" } },
  tokenTable: {
    header: t.processingInstruction,
    comment: t.lineComment,
    ignored: t.comment,
    tagPlain: t.definition(t.variableName),
    tagFixed: t.definition(t.constant(t.variableName)),
    tagRepeatable: t.definition(t.special(t.variableName)),
    word: t.content,
    reference: t.variableName,
    escape: t.escape,
    continuation: t.special(t.escape),
    invalid: t.invalid,
  },
};

export const dicLanguage = StreamLanguage.define(dicParser);

// The colours are the page's, light or dark as the page is.
export const dicHighlight = syntaxHighlighting(
  HighlightStyle.define([
    { tag: t.processingInstruction, color: "var(--hl-header)", fontWeight: "bold" },
    { tag: t.lineComment, color: "var(--hl-comment)" },
    { tag: t.comment, color: "var(--hl-ignored)", textDecoration: "line-through" },
    { tag: t.definition(t.variableName), color: "var(--hl-tag)", fontWeight: "bold" },
    { tag: t.definition(t.constant(t.variableName)), color: "var(--hl-fixed)", fontWeight: "bold" },
    { tag: t.definition(t.special(t.variableName)), color: "var(--hl-repeatable)", fontWeight: "bold" },
    { tag: t.variableName, color: "var(--hl-reference)" },
    { tag: t.escape, color: "var(--hl-escape)", fontWeight: "bold" },
    { tag: t.special(t.escape), color: "var(--hl-continuation)", fontWeight: "bold" },
    { tag: t.invalid, color: "var(--hl-invalid)", textDecoration: "underline wavy" },
  ]),
);
