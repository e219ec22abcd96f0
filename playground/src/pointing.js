// Pointing at a part of a maxim: the maxim as pieces, each the text that one word of the
// dictionary made (from the trace's ranges), and the editor's line of that word lit.
import { StateField, StateEffect } from "@codemirror/state";
import { EditorView, Decoration } from "@codemirror/view";
import { el } from "./dom.js";

// Lights the line given (from 1), or none with null.
export const lightLine = StateEffect.define();

const litDecoration = Decoration.line({ class: "cm-lit-line" });

export const litLine = StateField.define({
  create: () => Decoration.none,
  update(value, tr) {
    value = value.map(tr.changes);
    for (const e of tr.effects) {
      if (!e.is(lightLine)) continue;
      const line = e.value;
      if (line === null || line < 1 || line > tr.state.doc.lines) return Decoration.none;
      return Decoration.set([litDecoration.range(tr.state.doc.line(line).from)]);
    }
    return value;
  },
  provide: (f) => EditorView.decorations.from(f),
});

// The run's events of its maxim (those after the load's), each with its index as `at`.
function maximEvents(trace) {
  const start = trace[0]?.kind === "load" ? 1 + (trace[0].count ?? 0) : 0;
  trace.forEach((ev, i) => { ev.at = i; });
  return trace.slice(start);
}

// The maxim's text (as shown, perhaps cut) as pieces [text, event or null] in order.
export function pieces(text, trace) {
  const owner = new Array(text.length).fill(null);
  for (const ev of maximEvents(trace ?? [])) {
    if (!ev.out) continue;
    for (const [b, e] of ev.out) for (let i = b; i < Math.min(e, text.length); i++) owner[i] = ev;
  }
  const out = [];
  for (let i = 0; i < text.length;) {
    let j = i + 1;
    while (j < text.length && owner[j] === owner[i]) j++;
    out.push([text.slice(i, j), owner[i]]);
    i = j;
  }
  return out;
}

// Fills the element with the maxim's pieces; pointing at one (hover or focus) calls
// point(event) and lights the pieces of the same word; leaving it calls point(null).
export function showPieces(element, text, trace, point) {
  const parts = pieces(text, trace);
  if (!parts.some(([, ev]) => ev)) {
    element.textContent = text;
    return;
  }
  element.replaceChildren();
  const light = (ev, on) => {
    for (const s of element.querySelectorAll(`.piece[data-event="${ev.at}"]`)) s.classList.toggle("lit", on);
  };
  for (const [t, ev] of parts) {
    if (!ev) {
      element.append(t);
      continue;
    }
    const s = el("span", "piece", t);
    s.dataset.event = String(ev.at);
    if (ev.line) s.dataset.line = String(ev.line);
    s.tabIndex = 0;
    s.title = ev.line ? `$${ev.tag}: line ${ev.line}` : `$${ev.tag}`;
    const on = () => { light(ev, true); point(ev); };
    const off = () => { light(ev, false); point(null); };
    s.addEventListener("mouseenter", on);
    s.addEventListener("focus", on);
    s.addEventListener("mouseleave", off);
    s.addEventListener("blur", off);
    element.append(s);
  }
}
