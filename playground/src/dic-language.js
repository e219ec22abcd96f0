// Highlighting of the dictionary format, line by line as the loader reads it: the header,
// comments, tag lines (*Name, +Name, -Name) with their names, and word lines with their
// $Name references, escapes and a continuing backslash at the end. A line after one that
// continues is word text whatever it begins with, unless it is a comment or empty.
import { StreamLanguage, HighlightStyle, syntaxHighlighting } from "@codemirror/language";
import { tags as t } from "@lezer/highlight";

const nameChar = /[A-Za-z0-9_]/;

function startState() {
  return { line: 0, continued: false, seenTag: false, tagLine: false };
}

function copyState(s) {
  return { ...s };
}

// A word line goes on into the next line when it ends in a backslash.
function endsInBackslash(stream) {
  return stream.string.endsWith("\\");
}

function token(stream, state) {
  if (stream.sol()) {
    state.line += 1;
    const continuing = state.continued;
    state.continued = false;
    state.tagLine = false;
    const first = stream.peek();
    if (state.line === 1) {
      stream.skipToEnd();
      return stream.string.startsWith("#ZopDic 1.00") ? "header" : "invalid";
    }
    if (first === "#") {
      stream.skipToEnd();
      return "comment";
    }
    if (!continuing && (first === "*" || first === "+" || first === "-")) {
      state.seenTag = true;
      state.tagLine = true;
      stream.next();
      return "sigil";
    }
    state.continued = endsInBackslash(stream);
    if (!state.seenTag && !continuing) {
      stream.skipToEnd();
      return "ignored";
    }
  }
  if (state.tagLine) {
    if (stream.match(/^[A-Za-z0-9_]+$/)) return "tagName";
    stream.skipToEnd();
    return "invalid";
  }
  const c = stream.next();
  if (c === "$") {
    if (stream.eatWhile(nameChar)) return "reference";
    return null;
  }
  if (c === "\\") {
    if (stream.eol()) return "continuation";
    // Any other backslash takes the next character; a pair that ends the line also
    // continues it.
    stream.next();
    return stream.eol() && state.continued ? "continuation" : "escape";
  }
  while (!stream.eol()) {
    const n = stream.peek();
    if (n === "$" || n === "\\") break;
    stream.next();
  }
  return null;
}

function blankLine(state) {
  state.line += 1;
  state.continued = false;
}

export const dicLanguage = StreamLanguage.define({
  name: "zopdic",
  startState,
  copyState,
  token,
  blankLine,
  tokenTable: {
    header: t.processingInstruction,
    comment: t.lineComment,
    ignored: t.comment,
    sigil: t.keyword,
    tagName: t.definition(t.variableName),
    reference: t.variableName,
    escape: t.escape,
    continuation: t.special(t.escape),
    invalid: t.invalid,
  },
});

// The colours are the page's, light or dark as the page is.
export const dicHighlight = syntaxHighlighting(
  HighlightStyle.define([
    { tag: t.processingInstruction, color: "var(--hl-header)", fontWeight: "bold" },
    { tag: t.lineComment, color: "var(--hl-comment)", fontStyle: "italic" },
    { tag: t.comment, color: "var(--hl-ignored)", textDecoration: "line-through" },
    { tag: t.keyword, color: "var(--hl-tag)", fontWeight: "bold" },
    { tag: t.definition(t.variableName), color: "var(--hl-tag)", fontWeight: "bold" },
    { tag: t.variableName, color: "var(--hl-reference)" },
    { tag: t.escape, color: "var(--hl-escape)", fontWeight: "bold" },
    { tag: t.special(t.escape), color: "var(--hl-continuation)", fontWeight: "bold" },
    { tag: t.invalid, color: "var(--hl-invalid)", textDecoration: "underline wavy" },
  ]),
);
