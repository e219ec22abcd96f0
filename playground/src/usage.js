// How often the current sample used each word and each tag: the module's usage(), made in
// the worker into sorted arrays of lines (which the page's thread looks lines up in by
// halving, so a dictionary of many words costs it nothing until a line is drawn), and
// drawn in a gutter of the editor beside each word and tag line.
import { StateField, StateEffect } from "@codemirror/state";
import { gutter, GutterMarker } from "@codemirror/view";

// In the worker: the module's usage as arrays by line, each in file order.
export function usageByLine(u) {
  return {
    result: u.result, maxims: u.maxims, made: u.made, messages: u.messages,
    wordLines: Uint32Array.from(u.words, (w) => w.line),
    wordCounts: Float64Array.from(u.words, (w) => w.count),
    unused: Uint32Array.from(u.unused),
    tagLines: Uint32Array.from(u.tags, (t) => t.line),
    tagCounts: Float64Array.from(u.tags, (t) => t.count),
    tagUsed: Uint32Array.from(u.tags, (t) => t.used),
    tagWords: Uint32Array.from(u.tags, (t) => t.words),
  };
}

// The index of line in lines (sorted), or -1.
function find(lines, line) {
  let lo = 0;
  let hi = lines.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (lines[mid] < line) lo = mid + 1;
    else hi = mid;
  }
  return lo < lines.length && lines[lo] === line ? lo : -1;
}

// A count as the gutter shows it, in at most four characters.
const short = (n) => (n < 10000 ? String(n) : n < 1e6 ? `${Math.floor(n / 1000)}k` : `${Math.floor(n / 1e6)}M`);

class UseMark extends GutterMarker {
  constructor(text, kind, title) {
    super();
    this.text = text;
    this.kind = kind;
    this.title = title;
  }

  eq(other) {
    return other.text === this.text && other.kind === this.kind && other.title === this.title;
  }

  toDOM() {
    const s = document.createElement("span");
    s.className = `use-${this.kind}`;
    s.textContent = this.text;
    s.title = this.title;
    if (this.kind !== "spacer") {
      s.dataset.testid = "use-mark";
      s.dataset.kind = this.kind;
    }
    return s;
  }
}

// The mark of line (1-based) in the usage u, or null; said: the page's words for its title.
function markOf(u, line, said) {
  let i = find(u.wordLines, line);
  if (i >= 0) return new UseMark(short(u.wordCounts[i]), "word", said.usedWord(u.wordCounts[i], u.made));
  if (find(u.unused, line) >= 0) return new UseMark("0", "unused", said.unusedWord(u.made));
  i = find(u.tagLines, line);
  if (i >= 0) {
    return new UseMark(short(u.tagCounts[i]), u.tagUsed[i] < u.tagWords[i] ? "tag-part" : "tag",
                       said.usedTag(u.tagCounts[i], u.tagUsed[i], u.tagWords[i], u.made));
  }
  return null;
}

// The usage shown, with the number of lines of the text it was made of: an edit that adds
// or takes lines puts the marks beside other lines, so they go until the next usage.
export const setUsage = StateEffect.define();
const usageField = StateField.define({
  create: () => null,
  update(value, tr) {
    for (const e of tr.effects) if (e.is(setUsage)) return e.value && { usage: e.value, lines: tr.state.doc.lines };
    if (value && tr.docChanged && tr.state.doc.lines !== value.lines) return null;
    return value;
  },
});

// The gutter of the marks; said: the page's words for their titles.
export function usageGutter(said) {
  return [
    usageField,
    gutter({
      class: "cm-usage-gutter",
      lineMarker(view, block) {
        const shown = view.state.field(usageField);
        return shown ? markOf(shown.usage, view.state.doc.lineAt(block.from).number, said) : null;
      },
      lineMarkerChange: (update) => update.startState.field(usageField) !== update.state.field(usageField),
      initialSpacer: () => new UseMark("0000", "spacer", ""),
    }),
  ];
}
