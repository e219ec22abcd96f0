// The playground: a dictionary in an editor, and beside it what the workbench says of it
// (problems, maxims with their derivations, figures), all made in the page by the engine's
// WebAssembly module. The page sends nothing anywhere; a link to share holds the whole
// state in its fragment.
import { EditorState, Compartment, Annotation, StateField, StateEffect, Transaction } from "@codemirror/state";
import {
  EditorView, keymap, lineNumbers, highlightActiveLine, highlightActiveLineGutter,
  highlightSpecialChars, drawSelection,
} from "@codemirror/view";
import { defaultKeymap, history, historyKeymap, invertedEffects, isolateHistory } from "@codemirror/commands";
import { setDiagnostics, lintGutter } from "@codemirror/lint";
import { search, searchKeymap, highlightSelectionMatches } from "@codemirror/search";
import { autocompletion, completionKeymap } from "@codemirror/autocomplete";
import { dicLanguage, dicHighlight } from "./dic-language.js";
import { el } from "./dom.js";
import { renderTree, lastPass } from "./trace-tree.js";
import { Lane } from "./lane.js";
import { keep, kept, forget, keptAtMost } from "./storage.js";
import { shownCharacters, largestMaxim } from "./maxims.js";
import { listed, withOpened } from "./listing.js";
import { said } from "./words.js";
import { usageGutter, setUsage } from "./usage.js";
import { showPieces, litLine, lightLine } from "./pointing.js";

const $ = (id) => document.getElementById(id);
// ms after the last keystroke before the dictionary is looked at again: the engine works
// in workers, so the editor never waits for it and a short pause costs the typing nothing.
const pause = 200;
// A job that runs longer than this (a sample whose maxims run away, say) has its worker
// replaced.
const jobLimit = 10000;
// A newer text does not wait longer than this for the sample of an older one.
const patience = 500;
const placesShown = 8;  // of a notice's places, the first ones; the rest are counted

// Bytes of a dictionary file over which the page asks before opening it: up to them
// typing takes the page's thread less than 50 ms a keystroke (bench/playground.sh
// measures it), past them that is not known.
const largeFile = 10 * 1024 * 1024;
// Characters of a link that browsers and chat tools carry whole.
const longestLink = 8000;

let view = null;
// The file the text came from: its name, encoding, line end, and what open said of it;
// bytes, while the author has not changed its text, are the file's own for the engine,
// where the text holds characters the file did not (bytes that are no character);
// saved: the text is the file's, or has been saved to one since it changed.
const sampleSource = { name: "kakugen.dic", encoding: "shift_jis", eol: "\r\n", exact: true, problems: [],
                       opened: [], openedUnlisted: [], bytes: null, label: "kakugen.dic · Shift_JIS", changed: false, saved: true };
let source = sampleSource;
let timer = 0;
let updates = 0;
let generation = 0;  // of the text: work for an older one is dropped
let shownOfAKind = 200;  // problems of a kind listed; "show more" raises it
let lastSample = null;  // the runs shown, with the options they were made with
let pinned = null;  // the sample pinned, to compare the next ones with: { maxims, seed, count, start }

// The checks, figures and samples run in two workers (the check never waits for a
// sample), opening, saving and sharing in a third, each with its own instance.
const workerUrl = new URL("worker.js", import.meta.url);
const current = (g) => g === generation;
const checker = new Lane(workerUrl, jobLimit, current);
const sampler = new Lane(workerUrl, jobLimit, current);
const files = new Lane(workerUrl, 6 * jobLimit, () => true);
const fileJob = (kind, data) => files.run({ kind, data, generation: 0 });
// What the editor does to its text on the page's behalf, not the author's.
const loading = Annotation.define();
const darkness = new Compartment();
const dark = window.matchMedia("(prefers-color-scheme: dark)");

// The text as the engine reads it, made once for each state of the editor's text.
let made = { doc: null, eol: "", text: "" };
function text() {
  const doc = view.state.doc;
  if (made.doc !== doc || made.eol !== source.eol) made = { doc, eol: source.eol, text: doc.toJSON().join(source.eol) };
  return made.text;
}

// The source lives in the editor's state, so that undo after an open brings back the
// file's name, encoding and line end with its text.
const setSource = StateEffect.define();

// Whether the transaction pastes over the whole text: a new text of no file.
function pastedOver(tr) {
  if (!tr.isUserEvent("input.paste") || tr.startState.doc.length === 0) return false;
  let whole = false;
  tr.changes.iterChangedRanges((fromA, toA) => {
    if (fromA === 0 && toA === tr.startState.doc.length) whole = true;
  });
  return whole;
}

const pastedSource = () => ({ name: "dictionary.dic", encoding: "utf-8", eol: "\n", exact: true, problems: [],
                              opened: [], openedUnlisted: [], bytes: null, label: "pasted text, not saved", changed: false, saved: false });

const sourceField = StateField.define({
  create: () => sampleSource,
  update(value, tr) {
    for (const e of tr.effects) if (e.is(setSource)) return e.value;
    if (!tr.docChanged || tr.annotation(loading)) return value;
    if (pastedOver(tr)) return pastedSource();
    // An edit of the author's: the text is no longer the file's.
    if (value.changed && !value.bytes && !value.saved) return value;
    return { ...value, changed: true, bytes: null, saved: false };
  },
});

// Undo and redo bring back the source that a transaction replaced.
const sourceHistory = invertedEffects.of((tr) => {
  const before = tr.startState.field(sourceField);
  return before === tr.state.field(sourceField) ? [] : [setSource.of(before)];
});

// ---- the editor ----------------------------------------------------------------------

function position(line, character) {
  const doc = view.state.doc;
  if (line + 1 > doc.lines) return doc.length;
  const l = doc.line(line + 1);
  return Math.min(l.from + character, l.to);
}

// Where a problem sits in the editor: its range, or else its line (and column).
function span(p) {
  const doc = view.state.doc;
  if (p.range) {
    const from = position(p.range.start.line, p.range.start.character);
    let to = position(p.range.end.line, p.range.end.character);
    if (to <= from) to = Math.min(from + 1, doc.lineAt(from).to);
    return { from, to };
  }
  const l = doc.line(Math.min(Math.max(p.line, 1), doc.lines));
  if (p.column) {
    const from = Math.min(l.from + p.column - 1, l.to);
    return { from, to: Math.min(from + 1, l.to) };
  }
  return { from: l.from, to: l.to };
}

function goTo(from, to = from) {
  view.dispatch({ selection: { anchor: from, head: to }, scrollIntoView: true });
  view.focus();
}

function goToLine(line) {
  const doc = view.state.doc;
  const l = doc.line(Math.min(Math.max(line, 1), doc.lines));
  view.dispatch({
    selection: { anchor: l.from },
    effects: EditorView.scrollIntoView(l.from, { y: "center" }),
  });
  view.focus();
}

// Characters put into the editor in one task: a longer text goes in piece by piece, each
// in a task of its own, so that the page never stops for the whole of it.
const piece = 1 << 18;

// Where the piece of t from at ends: after a line break (so that a CR LF is never cut).
function pieceEnd(t, at) {
  if (at + piece >= t.length) return t.length;
  const lf = t.indexOf("\n", at + piece);
  return lf < 0 ? t.length : lf + 1;
}

const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

// Puts t in place of [from, to) of the text, the first piece in the transaction of first
// (its effects and annotations), the rest after it, at the end of what is put in so far.
// The pieces make one event of the history: undo takes them back together.
async function putText(t, from, to, first) {
  let end = pieceEnd(t, 0);
  view.dispatch({ changes: { from, to, insert: t.slice(0, end) }, ...first });
  const quiet = (first.annotations ?? []).filter((a) => a.type === Transaction.addToHistory);
  for (let at = from + end; end < t.length; ) {
    await nextTask();
    const next = pieceEnd(t, end);
    view.dispatch({ changes: { from: at, insert: t.slice(end, next) },
                    annotations: [loading.of(true), ...quiet] });
    at += next - end;
    end = next;
  }
}

// Replaces the text with t, of the file next (a source): in the history (undo brings the
// text before back, with its file) unless quietly.
function setText(t, next, quietly = false) {
  // An undo takes back the whole replacement, and nothing of the typing before it.
  const annotations = [loading.of(true), isolateHistory.of("before")];
  if (quietly) annotations.push(Transaction.addToHistory.of(false));
  return putText(t, 0, view.state.doc.length, { effects: setSource.of(next), annotations });
}

// A paste of a long text goes in piece by piece, as an open does.
function pasteLong(event, v) {
  const t = event.clipboardData?.getData("text/plain");
  if (!t || t.length <= piece) return false;
  event.preventDefault();
  const { from, to } = v.state.selection.main;
  putText(t, from, to, { annotations: [Transaction.userEvent.of("input.paste"), isolateHistory.of("before")],
                         scrollIntoView: true });
  return true;
}

// The source as it is now, changed in what next says (a save, say), outside the history.
function updateSource(next) {
  view.dispatch({ effects: setSource.of({ ...source, ...next }),
                  annotations: Transaction.addToHistory.of(false) });
}

function showLabel() {
  $("file-name").textContent = source.changed ? `${source.label} · edited` : source.label;
}

// The source of the text has changed (an edit, an open, an undo of either): the label
// says so, and a notice about the bytes of another file goes.
function sourceChanged() {
  showLabel();
  const box = $("notice");
  if (!box.hidden && box.about && box.about !== source.bytesOf) box.hidden = true;
  keepSoon();
}

const editorTheme = EditorView.theme({
  "&": { color: "var(--ink)", backgroundColor: "var(--editor)" },
  ".cm-gutters": { backgroundColor: "var(--panel)", color: "var(--muted)", borderRightColor: "var(--line)" },
  ".cm-activeLine, .cm-activeLineGutter": { backgroundColor: "var(--active-line)" },
  "& .cm-cursor": { borderLeftColor: "var(--ink)" },
  "&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, & .cm-selectionBackground":
    { backgroundColor: "var(--selection)" },
});

function makeEditor(parent) {
  return new EditorView({
    parent,
    state: EditorState.create({
      doc: "",
      extensions: [
        lineNumbers(),
        highlightActiveLineGutter(),
        highlightSpecialChars(),
        history(),
        drawSelection(),
        highlightActiveLine(),
        lintGutter(),
        // Beside each word and tag line, how often the sample used it.
        usageGutter(said),
        dicLanguage,
        dicHighlight,
        editorTheme,
        darkness.of(EditorView.darkTheme.of(dark.matches)),
        // Ctrl-F (Cmd-F) opens the search panel, Ctrl-/ comments lines and uncomments them.
        search({ top: true }),
        highlightSelectionMatches(),
        // After '$', the names of the tags (the language server's completion, in the
        // module); F12 or Ctrl-click on a reference goes to its tag line.
        autocompletion({ override: [completeNames], activateOnTyping: true }),
        keymap.of([{ key: "F12", run: () => { goToDefinition(view.state.selection.main.head); return true; } },
                   { key: "F2", run: () => { askRename(view.state.selection.main.head); return true; } },
                   { key: "Mod-.", run: () => { offerFixes(view.state.selection.main); return true; } },
                   ...completionKeymap, ...searchKeymap, ...defaultKeymap, ...historyKeymap]),
        EditorView.domEventHandlers({
          mousedown: (e, v) => {
            if (!(e.ctrlKey || e.metaKey)) return false;
            const at = v.posAtCoords({ x: e.clientX, y: e.clientY });
            if (at === null) return false;
            e.preventDefault();
            goToDefinition(at);
            return true;
          },
        }),
        EditorView.lineWrapping,
        EditorView.contentAttributes.of({ "aria-label": "dictionary text", lang: "ja", tabindex: "0" }),
        sourceField,
        litLine,
        sourceHistory,
        EditorView.domEventHandlers({ paste: pasteLong }),
        EditorView.updateListener.of((u) => {
          const before = source;
          source = u.state.field(sourceField);
          if (u.docChanged && !u.transactions.some((tr) => tr.annotation(loading))) {
            holdKeeping = false;
            $("hint").hidden = true;
          }
          if (source !== before) sourceChanged();
          if (u.docChanged) {
            schedule();
            keepSoon();
          }
        }),
      ],
    }),
  });
}

// ---- the editing help of the language server's features --------------------------------

// The help runs in the worker of files, on the text as the editor holds it (its line
// ends "\n"), so that its indexes are the editor's.
const helpJob = (kind, at) => files.run({ kind, data: view.state.doc.toString(), options: at, generation: 0 });

async function completeNames(context) {
  const before = context.matchBefore(/\$[A-Za-z0-9_]*/);
  if (!before) return null;
  const found = await helpJob("completions", context.pos);
  if (found === Lane.dropped || context.aborted || found.items.length === 0) return null;
  return { from: found.from, to: found.to,
           options: found.items.map((i) => ({ label: i.name, detail: i.detail, type: "variable" })),
           validFor: /^[A-Za-z0-9_]*$/ };
}

async function goToDefinition(at) {
  const found = await helpJob("definition", at);
  if (found && found !== Lane.dropped) goTo(found.from, found.to);
}

// Replaces the text as the edits say (indexes of the text as the editor holds it).
function applyEdits(edits) {
  view.dispatch({ changes: edits.map((e) => ({ from: e.from, to: e.to, insert: e.text })),
                  userEvent: "input", scrollIntoView: true });
  view.focus();
}

// F2: a new name for the tag at the place, asked for in the notice; the rename is the
// language server's, or its refusal is said.
function askRename(at) {
  const doc = view.state.doc.toString();
  showNotice("warning", said.renameAsk, [], [["Rename", () => rename(), "rename"]], "rename-ask");
  const field = el("input");
  field.dataset.testid = "rename-name";
  field.setAttribute("aria-label", said.renameAsk);
  field.addEventListener("keydown", (e) => { if (e.key === "Enter") rename(); });
  $("notice").append(field);
  field.focus();
  async function rename() {
    const r = await files.run({ kind: "rename", data: doc, options: { at, name: field.value.trim() }, generation: 0 });
    if (r === Lane.dropped) return;
    if (view.state.doc.toString() !== doc) return closeNotice();
    if (r.refusal) {
      showNotice("error", said.renameRefused(r.refusal), [], [], "rename-refused");
      return;
    }
    closeNotice();
    applyEdits(r.edits);
  }
}

// Ctrl-.: the language server's fixes of the problems at the selection, one button each.
async function offerFixes(range) {
  const doc = view.state.doc.toString();
  const fixes = await files.run({ kind: "quickFixes", data: doc, options: { from: range.from, to: range.to }, generation: 0 });
  if (fixes === Lane.dropped || view.state.doc.toString() !== doc) return;
  if (fixes.length === 0) {
    showNotice("warning", said.noFixes, [], [], "fixes");
    return;
  }
  showNotice("warning", said.fixes, [],
             fixes.map((f, i) => [f.title, () => { closeNotice(); applyEdits(f.edits); }, `fix-${i}`]), "fixes");
}

// The outline: each tag line, a click goes there; at most outlineShown, then a count.
const outlineShown = 500;
async function showOutline() {
  const list = $("outline");
  const symbols = await helpJob("outline");
  if (symbols === Lane.dropped) return;
  list.replaceChildren(...symbols.slice(0, outlineShown).map((s) => {
    const li = el("li");
    li.dataset.testid = "outline-tag";
    const b = el("button", "problem-link");
    b.type = "button";
    b.append(el("span", "tag-name", `${s.kind}${s.name}`), el("span", "place", s.detail));
    b.addEventListener("click", () => goTo(s.nameFrom, s.nameTo));
    li.append(b);
    return li;
  }));
  if (symbols.length > outlineShown) list.append(el("li", "more", said.moreTags(symbols.length - outlineShown)));
}

// ---- what the workbench says ---------------------------------------------------------

// A changed text is looked at after the pause; what the engine says meanwhile of the text
// before is dropped, as it no longer holds (its problems would be placed on the new
// text's lines).
function schedule() {
  generation += 1;
  clearTimeout(timer);
  timer = setTimeout(update, pause);
}

// A problem's column: its own, or else where its range begins.
function column(p) {
  if (p.column) return p.column;
  if (!p.range || p.range.start.line !== p.line - 1) return 0;
  const l = view.state.doc.line(Math.min(p.line, view.state.doc.lines));
  return [...l.text.slice(0, p.range.start.character)].length + 1;
}

function where(p) {
  const c = column(p);
  return c ? `${p.line}:${c}` : `${p.line}`;
}

// The text holds U+FFFD where the file held bytes that are no character; the author
// typed none, so a problem of U+FFFD is one of those bytes.
function explained(p) {
  if (!/U\+FFFD/.test(p.message)) return p;
  return { ...p, message: "bytes of the file that are no character (shown as \uFFFD): the library reads the text once they are replaced" };
}

// The problems listed and underlined: at most shownOfAKind of a kind, and for each kind
// with more one row (and one underline, where the first left out is) that counts them.
const rowsATask = 200;

async function showProblems(found) {
  const problems = found.problems.map(explained);
  const unlisted = found.unlisted.map((u) => ({ ...u, problem: explained(u.problem) }));
  const diagnostics = problems.map((p) => ({
    ...span(p), severity: p.severity, message: p.message, source: "zopdic check",
  }));
  const counted = unlisted.map((u) => ({
    ...span(u.problem), severity: u.problem.severity, source: "zopdic check",
    message: said.unlisted(u.hidden, u.problem),
  }));
  view.dispatch(setDiagnostics(view.state, [...diagnostics, ...counted]));
  const list = $("problems");
  list.replaceChildren();
  const all = (severity) => problems.filter((p) => p.severity === severity).length
    + unlisted.filter((u) => u.problem.severity === severity).reduce((n, u) => n + u.hidden, 0);
  const errors = all("error");
  const warnings = all("warning");
  const count = (n, what) => (n === 0 ? [] : [`${figure(n)} ${what}${n === 1 ? "" : "s"}`]);
  $("problem-count").textContent = errors + warnings === 0 ? "no problems"
    : [...count(errors, "error"), ...count(warnings, "warning")].join(", ");
  const row = (p, s, message, testid) => {
    const li = el("li", `problem ${p.severity}`);
    li.dataset.testid = testid;
    li.dataset.line = String(p.line);
    li.dataset.code = p.code;
    if (column(p)) li.dataset.column = String(column(p));
    const b = el("button", "problem-link");
    b.type = "button";
    b.append(el("span", "place", `line ${where(p)}`), el("span", "severity", p.severity),
             el("span", "message", message));
    b.addEventListener("click", () => goTo(s.from, s.to));
    li.append(b);
    list.append(li);
    return li;
  };
  const rows = [
    ...problems.map((p, i) => () => row(p, diagnostics[i], p.message, "diagnostic")),
    ...unlisted.map((u, i) => () => {
      const li = row(u.problem, counted[i], counted[i].message, "unlisted");
      const more = el("button", "more", said.showMore(shownOfAKind));
      more.type = "button";
      more.dataset.testid = "show-more";
      more.addEventListener("click", () => {
        shownOfAKind += 200;
        update();
      });
      li.append(more);
    }),
  ];
  // The rows go in so many to a task; a newer text's problems stop the rest.
  const g = generation;
  for (let i = 0; i < rows.length; i += rowsATask) {
    if (i > 0) {
      await nextTask();
      if (g !== generation) return;
    }
    for (const make of rows.slice(i, i + rowsATask)) make();
  }
}

// A field's whole number from low to high, or null (and the field marked) when it holds
// anything else: what is made is what the field shows.
function wholeNumber(id, low, high) {
  const field = $(id);
  const v = field.value.trim();
  const n = /^[0-9]{1,12}$/.test(v) ? Number(v) : NaN;
  const ok = n >= low && n <= high;
  field.setAttribute("aria-invalid", String(!ok));
  return ok ? n : null;
}

const countBounds = [1, 1000];
const seedBounds = [0, 0xffffffff];

function options() {
  const count = wholeNumber("count", ...countBounds);
  const seed = wholeNumber("seed", ...seedBounds);
  const start = $("start").value.trim();
  $("start").setAttribute("aria-invalid", "false");
  const invalid = [];
  if (count === null) invalid.push(`the count is a whole number from ${countBounds[0]} to ${countBounds[1]}, not "${$("count").value}"`);
  if (seed === null) invalid.push(`the seed is a whole number from ${seedBounds[0]} to ${seedBounds[1]}, not "${$("seed").value}"`);
  return { count, seed, start, invalid };
}

// What a failed job says: the places of a text that does not convert, the library's
// message where it ended its instance, or the job's own.
function failure(e) {
  if (e.problems) {
    const rest = (e.problemCount ?? e.problems.length) - placesShown;
    return `Cannot be converted to Shift_JIS: ${e.problems.slice(0, placesShown).map((p) => `line ${where(p)}: ${explained(p).message}`).join("; ")}${
      rest > 0 ? `; and ${figure(rest)} more place${rest === 1 ? "" : "s"}` : ""}`;
  }
  if (e.status !== undefined) return `The engine stopped: ${e.message}. It starts again with the next change.`;
  if (e.runaway) return `The engine was stopped: ${e.message}. It starts again with the next change.`;
  return e.message;
}

function showError(container, e) {
  container.replaceChildren(el("li", "failure", failure(e)));
}

// A sample that the engine refused for its start tag: the field is marked, and what is
// wrong is said without the engine's name.
function startRefused(e) {
  const m = /^zop-engine: (there is no tag .*|a tag name holds .*)$/.exec(e.message ?? "");
  if (!m) return null;
  $("start").setAttribute("aria-invalid", "true");
  return `No maxims: ${m[1]}.`;
}

// A maxim as zopdic sample prints it: followed by a line break unless it ends in one.
const printed = (maxim) => (maxim.endsWith("\n") ? maxim : `${maxim}\n`);

// The whole maxim of a run (a long one is kept whole in a Blob).
const wholeMaxim = (run) => (run.whole ? run.whole.text() : Promise.resolve(run.maxim));

async function copyText(t, note) {
  try {
    await navigator.clipboard.writeText(t);
    note.textContent = said.copied;
  } catch {
    note.textContent = said.notCopied;
  }
}

function showSample(result, opts) {
  const list = $("maxims");
  list.replaceChildren();
  lastSample = { runs: result.runs, ...opts };
  $("sample-actions").hidden = result.runs.length === 0;
  // A sample with a maxim not kept whole is not copied or downloaded, which would give it cut.
  const notWhole = result.runs.some((run) => run.tooLarge);
  for (const id of ["copy-all", "download-text", "download-json"]) {
    const b = $(id);
    b.dataset.title ??= b.title;
    b.disabled = notWhole;
    b.title = notWhole ? said.sampleNotWhole(largestMaxim) : b.dataset.title;
  }
  const messages = $("sample-messages");
  // The same message again and again (one for each maxim, say) is one line.
  const counted = [];
  for (const m of result.messages) {
    if (counted.length && counted.at(-1)[0] === m) counted.at(-1)[1] += 1;
    else counted.push([m, 1]);
  }
  messages.replaceChildren(...counted.map(([m, n]) => el("li", "message", n > 1 ? `${m} (${n} times)` : m)));
  if (result.result && result.runs.length === 0) {
    list.append(el("li", "failure", `No maxims: the library does not load this dictionary (load result ${result.result})`));
  }
  const comparing = pinned && pinned.seed === opts.seed && pinned.count === opts.count && pinned.start === opts.start;
  showCompared(result.runs, comparing);
  result.runs.forEach((run, i) => {
    const li = el("li", run.maxim === null ? "maxim stopped" : "maxim");
    const d = el("details");
    const s = el("summary");
    const m = el("span", "maxim-text", run.maxim
      ?? `no maxim: pass ${lastPass(run.trace ?? [])} still replaced references, past the limit of 16 passes`);
    m.dataset.testid = "maxim";
    if (run.maxim !== null && run.trace) showPieces(m, run.maxim, run.trace, (ev) => pointAt(d, ev));
    s.append(m);
    d.append(s);
    // The tree is drawn when the maxim is opened.
    d.addEventListener("toggle", () => {
      if (d.open && d.childElementCount === 1) d.append(renderTree(run.trace ?? [], goToLine));
    });
    // The first that stopped shows at once where.
    if (run.maxim === null && !list.querySelector("details[open]")) d.open = true;
    li.append(d);
    // Against the sample pinned, with the same options: a maxim that differs from the
    // pinned one at its place is marked, with what it was.
    const before = comparing ? pinned.maxims[i] : undefined;
    if (before !== undefined && before !== run.maxim) {
      li.classList.add("changed");
      li.dataset.changed = "1";
      const was = el("p", "before", before === null ? "before: no maxim" : `before: ${before}`);
      was.dataset.testid = "before";
      li.append(was);
    }
    // A maxim larger than the page keeps is shown cut, with its whole size, and no more.
    if (run.tooLarge) {
      m.dataset.cut = "1";
      const cut = el("p", "maxim-cut");
      cut.dataset.testid = "maxim-cut";
      cut.append(el("span", "", said.tooLargeMaxim(run.size, shownCharacters, largestMaxim)));
      li.append(cut);
    }
    // A long maxim is shown cut, with its whole size, and copied or saved whole.
    if (run.whole) {
      m.dataset.cut = "1";
      const cut = el("p", "maxim-cut");
      cut.dataset.testid = "maxim-cut";
      const note = el("span", "note");
      const copy = el("button", "", "Copy");
      copy.type = "button";
      copy.dataset.testid = "copy-maxim";
      copy.addEventListener("click", async () => copyText(await run.whole.text(), note));
      const save = el("button", "", "Save");
      save.type = "button";
      save.dataset.testid = "save-maxim";
      save.addEventListener("click", () => download(run.whole, `${baseName()}-maxim-${i + 1}.txt`));
      cut.append(el("span", "", said.cutMaxim(run.size, shownCharacters)), copy, save, note);
      li.append(cut);
    }
    list.append(li);
  });
}

// A part of a maxim pointed at (or null: none): the line of its word lit in the editor,
// and its step in the maxim's tree when the tree is open.
function pointAt(details, ev) {
  for (const row of details.querySelectorAll(".ev.lit")) row.classList.remove("lit");
  const doc = view.state.doc;
  const line = ev?.line && ev.line <= doc.lines ? ev.line : null;
  view.dispatch({
    effects: line === null ? [lightLine.of(null)]
      : [lightLine.of(line), EditorView.scrollIntoView(doc.line(line).from, { y: "nearest" })],
  });
  if (ev) details.querySelector(`.ev[data-event="${ev.at}"]`)?.classList.add("lit");
}

// What the comparison with the pinned sample found, above the maxims.
function showCompared(runs, comparing) {
  const box = $("compared");
  box.hidden = !pinned;
  $("pin").setAttribute("aria-pressed", String(Boolean(pinned)));
  $("pin").textContent = pinned ? "Unpin" : "Pin";
  if (!pinned) return;
  if (!comparing) {
    box.textContent = said.pinnedOtherwise(pinned);
    return;
  }
  const changed = runs.filter((run, i) => pinned.maxims[i] !== run.maxim).length;
  box.textContent = said.compared(changed, runs.length);
}

function togglePin() {
  if (pinned) {
    pinned = null;
  } else if (lastSample) {
    const { runs, seed, count, start } = lastSample;
    pinned = { maxims: runs.map((run) => run.maxim), seed, count, start };
  }
  if (lastSample) update();
}

// The sample shown, whole: as zopdic sample prints it, or as JSON with what made it.
async function sampleText() {
  const maxims = await Promise.all(lastSample.runs.map(wholeMaxim));
  return maxims.filter((m) => m !== null).map(printed).join("");
}

async function sampleJson() {
  const { runs, seed, count, start } = lastSample;
  const maxims = await Promise.all(runs.map(wholeMaxim));
  return `${JSON.stringify({ dictionary: source.name, seed, count, start: start || "Main", maxims }, null, 2)}\n`;
}

const sampleName = (ext) => `${baseName()}-seed${lastSample.seed}-n${lastSample.count}.${ext}`;

function figure(v) {
  return typeof v === "number" ? v.toLocaleString("en-US") : String(v);
}

// The figures as zopdic stats shows them, each on its line.
function statsRows(f) {
  const rows = [];
  if (f.loadResult) rows.push(["load result", `${f.loadResult}: the library does not load this dictionary`]);
  rows.push(["tags", `${figure(f.tags)} (${figure(f.plain)} plain, ${figure(f.fixed)} fixed, ${figure(f.repeatable)} repeatable)`]);
  if (f.namesDeclaredAgain) rows.push(["names declared again", figure(f.namesDeclaredAgain)]);
  if (f.invalidTagLines) rows.push(["invalid tag lines", figure(f.invalidTagLines)]);
  rows.push(["words", figure(f.words)]);
  rows.push(["references", `${figure(f.references)} (to ${figure(f.differentNames)} different names, ${figure(f.toUndeclaredTags)} to undeclared tags)`]);
  rows.push(["deepest chain from Main", typeof f.deepestChainFromMain === "number" ? `${figure(f.deepestChainFromMain)} tag${f.deepestChainFromMain === 1 ? "" : "s"}` : f.deepestChainFromMain]);
  rows.push(["tags reached from Main", typeof f.tagsReachedFromMain === "number" ? `${figure(f.tagsReachedFromMain)} of ${figure(f.tagsInUse ?? f.tags)}` : f.tagsReachedFromMain]);
  rows.push(["passes a maxim needs", typeof f.passesAMaximNeeds === "number" ? `at most ${figure(f.passesAMaximNeeds)} (the limit is 16)` : f.passesAMaximNeeds]);
  rows.push(["different maxims", f.differentMaxims]);
  return rows.filter(([, v]) => v !== undefined && !String(v).includes("undefined"));
}

function showStats(stats, e) {
  const table = $("stats");
  table.replaceChildren();
  const rows = stats ? statsRows(stats)
    : [["", e.problems ? "The text does not convert to Shift_JIS (see the problems)" : failure(e)]];
  for (const [k, v] of rows) {
    const row = el("tr");
    row.append(el("th", "", k), el("td", "", v));
    table.append(row);
  }
}

// The usage of the sample: its marks beside the text, and the words it never used listed
// (the first unusedShown of them, each a click away from its line). null: no usage.
const unusedShown = 200;
function showUsage(u) {
  view.dispatch({ effects: setUsage.of(u && u.made ? u : null), annotations: Transaction.addToHistory.of(false) });
  const box = $("usage");
  const list = $("unused");
  list.replaceChildren();
  if (!u) {
    box.textContent = "";
    return;
  }
  if (!u.made) {
    box.textContent = said.usageNone;
    return;
  }
  box.textContent = said.usageSummary(u.unused.length, u.made);
  const doc = view.state.doc;
  for (const line of u.unused.subarray(0, unusedShown)) {
    if (line > doc.lines) break;
    const li = el("li");
    li.dataset.testid = "unused-word";
    li.dataset.line = String(line);
    const b = el("button", "problem-link");
    b.type = "button";
    b.append(el("span", "place", `line ${line}`), el("span", "message", doc.line(line).text));
    b.addEventListener("click", () => goToLine(line));
    li.append(b);
    list.append(li);
  }
  if (u.unused.length > unusedShown) list.append(el("li", "more", said.moreUnused(u.unused.length - unusedShown)));
}

// Runs a job for this generation of the text; resolves to { value } or { error }, or to
// null when a newer text has come meanwhile.
async function job(lane, kind, data, options, wait) {
  const g = generation;
  let answer;
  try {
    const value = await lane.run({ kind, data, options, generation: g }, wait);
    answer = value === Lane.dropped ? null : { value };
  } catch (error) {
    answer = { error };
  }
  return g === generation ? answer : null;
}

// The engine looks at the text: the check first, then the figures, then the sample.
// Each part is shown as it comes; the part of an older text is dropped.
async function update() {
  clearTimeout(timer);
  generation += 1;
  // The file's own bytes while the text is the file's, else the text.
  const data = source.bytes && !source.changed ? source.bytes : text();
  const opts = options();
  const checked = await job(checker, "checkListed", data, { name: source.name, shown: shownOfAKind });
  if (!checked) return;
  // The library reads the file's bytes as they are; what they hold that is no character
  // is named where it is, as open found it, once where the check names it too.
  if (checked.value) {
    const found = checked.value;
    if (data === source.bytes) {
      const both = withOpened(source.opened, found.problems);
      found.problems = both.problems;
      const opened = listed(both.opened, shownOfAKind);
      found.problems.unshift(...opened.problems);
      found.unlisted.unshift(...opened.unlisted, ...(source.openedUnlisted ?? []));
    }
    const g = generation;
    await showProblems(found);
    if (g !== generation) return;
  } else {
    $("problem-count").textContent = "";
    showError($("problems"), checked.error);
  }

  const stats = await job(sampler, "stats", data, undefined, patience);
  if (!stats) return;
  showStats(stats.value, stats.error);

  if (opts.invalid.length) {
    showUsage(null);
    $("sample-messages").replaceChildren();
    $("sample-actions").hidden = true;
    $("maxims").replaceChildren(...opts.invalid.map((m) => el("li", "failure", `No maxims: ${m}.`)));
  } else {
    const sampled = await job(sampler, "sample", data,
                              { count: opts.count, seed: opts.seed, start: opts.start || undefined, trace: true },
                              patience);
    if (!sampled) return;
    if (sampled.value) {
      showSample(sampled.value, opts);
      // Then how often that sample (the same count, seed and start) used each word.
      const used = await job(sampler, "usage", data, { count: opts.count, seed: opts.seed, start: opts.start || undefined },
                             patience);
      if (!used) return;
      showUsage(used.value ?? null);
    } else {
      showUsage(null);
      $("sample-messages").replaceChildren();
      $("sample-actions").hidden = true;
      const refused = startRefused(sampled.error);
      if (refused) $("maxims").replaceChildren(el("li", "failure", refused));
      else showError($("maxims"), sampled.error);
    }
  }
  if ($("outline-section").open) await showOutline();
  updates += 1;
  document.body.dataset.updates = String(updates);
}

// ---- notices, opening and saving -----------------------------------------------------

// A notice above the editor: Close first, then its other actions, its title, and the
// first of its places (a click goes there) with a count of the others. The box is of a
// bounded height, so that the editor keeps its room. about: the file (a source's bytesOf)
// whose bytes the notice is about, for it to go when the text is no longer that file's.
function showNotice(kind, title, places = [], actions = [], testid = "notice", about = null,
                    total = places.length) {
  const box = $("notice");
  box.replaceChildren();
  box.dataset.testid = testid;
  box.className = `notice ${kind}`;
  box.hidden = false;
  box.about = about;
  const row = el("p", "actions");
  for (const [label, act, id] of [["Close", () => { box.hidden = true; }, "close-notice"], ...actions]) {
    const b = el("button", "", label);
    b.type = "button";
    b.dataset.testid = id;
    b.addEventListener("click", act);
    row.append(b);
  }
  box.append(row, el("p", "title", title));
  if (places.length) {
    const ul = el("ul");
    for (const p of places.slice(0, placesShown)) {
      const li = el("li");
      const b = el("button", "problem-link");
      b.type = "button";
      b.append(el("span", "place", `line ${where(p)}`), el("span", "message", p.message));
      b.addEventListener("click", () => {
        const s = span(p);
        goTo(s.from, s.to);
      });
      li.append(b);
      ul.append(li);
    }
    box.append(ul);
    const rest = total - placesShown;
    if (rest > 0) {
      const more = el("p", "more", `and ${figure(rest)} more place${rest === 1 ? "" : "s"} like these`);
      more.dataset.testid = "more-places";
      box.append(more);
    }
  }
}

const closeNotice = () => { $("notice").hidden = true; };

// Runs replace (an open, the sample) at once where the text is saved; else asks first.
function unsavedFirst(what, replace) {
  if (source.saved) {
    replace();
    return;
  }
  showNotice("warning", said.unsaved(what), [],
             [[`${what} anyway`, () => { closeNotice(); replace(); }, "replace-anyway"],
              ["Save .dic (Shift_JIS)", () => { closeNotice(); saveShiftJis(); }, "ask-save-sjis"],
              ["Save as UTF-8", () => { closeNotice(); saveUtf8(); }, "ask-save-utf8"]],
             "ask-unsaved");
}

// A Tracery (.json) or polygen (.grm) grammar, brought over by the module's importGrammar
// in the worker: its dictionary in the editor, which the page checks as any text (and no
// file holds yet), and the import's notes, placed in the grammar, in the notice.
async function openGrammar(name, bytes) {
  const imported = await fileJob("importGrammar", bytes);
  if (imported === Lane.dropped) return;
  const { summary, notes } = imported;
  const next = { name: `${name.replace(/\.[^.]*$/, "")}.txt`, encoding: "utf-8", eol: "\n", exact: true,
                 problems: [], places: 0, bytes: null, opened: [], openedUnlisted: [],
                 label: `${name} · imported from ${summary.format}`, changed: false, saved: false,
                 bytesOf: {} };
  shownOfAKind = 200;
  await setText(imported.dictionary, next);
  const counts = `${summary.symbols} symbols → ${summary.tags} tags, ${summary.rules} rules → ${summary.words} words`;
  showNotice(notes.length ? "warning" : "info",
    notes.length ? `${name}: ${counts}; what did not come across exactly:` : `${name}: ${counts}, all exactly`,
    [], [], "imported");
  if (notes.length) {
    const ul = el("ul");
    for (const n of notes) {
      const place = n.line ? `${name}:${n.line}:${n.column}` : name;
      ul.append(el("li", "", `${place}: ${n.code.replace("import-", "")}: ${n.message}`));
    }
    $("notice").append(ul);
  }
}

// Shows a file that the worker opened: what the editor would change of it is the
// module's judgement, as the language server's (each CR alone, mixed line ends, bytes
// that do not come back). quietly: outside the history (the page's first text).
async function showOpened(name, bytes, opened, quietly = false) {
  const { lineEnd: eol, problems } = opened;
  const encoding = opened.encoding === "utf-8" ? "UTF-8" : "Shift_JIS";
  const next = { name, encoding: opened.encoding, eol, exact: opened.exact, problems, places: opened.places,
                 bytes: opened.encoding === "utf-8" || opened.exact ? null : bytes, opened: problems,
                 openedUnlisted: opened.unlisted, label: `${name} · ${encoding}`, changed: false, saved: true,
                 bytesOf: {} };
  shownOfAKind = 200;
  await setText(opened.text, next, quietly);
  if (!next.exact || problems.length) {
    showNotice("warning",
      `${name} (${encoding}) holds bytes that the editor cannot keep as they are; saving it changes them at these places:`,
      problems, [], "notice", next.bytesOf, opened.places);
  } else {
    closeNotice();
  }
  if (bytes.length > largeFile) {
    showNotice("warning", said.typesSlowly(name, bytes.length), [], [], "types-slowly", next.bytesOf);
  }
}

// Opens the bytes of a file: in the worker, and then, where they are no text or so many
// that typing slows, only once the author has said so.
async function openBytes(name, bytes, quietly = false) {
  if (/\.(json|grm)$/i.test(name)) return openGrammar(name, bytes);
  $("file-name").textContent = said.opening(name);
  let opened;
  try {
    opened = await fileJob("open", bytes);
  } finally {
    showLabel();
  }
  if (opened === Lane.dropped) return;
  const go = () => showOpened(name, bytes, opened, quietly);
  if (opened.binary) {
    showNotice("error", said.binary(name, opened.binary.message), [],
               [["Open anyway", () => { closeNotice(); go(); }, "open-anyway"]], "open-binary");
  } else if (bytes.length > largeFile) {
    showNotice("warning", said.large(name, bytes.length), [],
               [["Open anyway", () => { closeNotice(); go(); }, "open-anyway"]], "open-large");
  } else {
    await go();
  }
}

function download(data, name) {
  const blob = data instanceof Blob ? data : new Blob([data], { type: "application/octet-stream" });
  const url = URL.createObjectURL(blob);
  const a = el("a");
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

function baseName() {
  return source.name.replace(/\.[^.]*$/, "") || "kakugen";
}

// A file that open could not hold exactly is saved only once the author has seen what
// changes.
function withConsent(what, substitute, save) {
  if (source.exact && source.problems.length === 0) {
    save();
    return;
  }
  showNotice("warning", `Saving ${what} changes ${source.name} at these places, where the editor could not hold its bytes as they were; ${substitute}:`,
             source.problems, [["Save anyway", () => { closeNotice(); save(); }, "save-anyway"]], "notice", null,
             source.places ?? source.problems.length);
}

// What open gave as U+FFFD (bytes that are no character) is written as the geta mark,
// Shift_JIS's own sign for a character it cannot show.
const geta = "\u3013";

// Downloads the bytes as the file name; the text is then saved.
function saveAs(bytes, name) {
  download(bytes, name);
  updateSource({ saved: true });
}

async function saveShiftJis() {
  let t = text();
  if (source.problems.length) t = t.replaceAll("\uFFFD", geta);
  let output;
  try {
    output = await fileJob("convert", t);
  } catch (e) {
    if (!e.problems) throw e;
    const places = e.problems.filter((p) => p.severity === "error");
    const n = places.length < e.problems.length ? places.length : e.problemCount ?? places.length;
    showNotice("error", `Not saved: ${n === 1 ? "a character has" : `${figure(n)} characters have`} no Shift_JIS form. Replace ${n === 1 ? "it" : "them"}, or save as UTF-8:`,
               places, [], "save-blocked", null, n);
    return;
  }
  withConsent("as Shift_JIS", `each \uFFFD is written as ${geta} (0x81 0xAC)`, () => saveAs(output, `${baseName()}.dic`));
}

function saveUtf8() {
  const bytes = new TextEncoder().encode(text());
  withConsent("as UTF-8", "each \uFFFD is written as it is, U+FFFD", () => saveAs(bytes, `${baseName()}.txt`));
}

// ---- keeping the work in the browser ----------------------------------------------------

let keepTimer = 0;
let toldTooLarge = false;
// While the page shows a link over work that is kept, the work stays kept as it was
// until the author changes the link's text.
let holdKeeping = false;

// The text and its source are kept at the next pause (within a second of the last change).
function keepSoon() {
  clearTimeout(keepTimer);
  keepTimer = setTimeout(keepNow, 2 * pause);
}

async function keepNow() {
  if (holdKeeping) return;
  const t = text();
  if (t.length > keptAtMost) {
    await forget();
    if (!toldTooLarge) {
      toldTooLarge = true;
      showNotice("warning", said.tooLargeToKeep(t.length), [], [], "not-kept");
    }
    return;
  }
  const { bytesOf, ...kept } = source;
  try {
    await keep({ ...kept, text: t, seed: $("seed").value, count: $("count").value,
                 start: $("start").value, hash: location.hash });
    document.body.dataset.kept = String(Number(document.body.dataset.kept ?? 0) + 1);
  } catch (e) {
    if (!toldTooLarge) {
      toldTooLarge = true;
      showNotice("warning", said.notKept(e?.message ?? String(e)), [], [], "not-kept");
    }
  }
}

// Shows a record kept: its text, its file, and the fields as they were.
async function showKept(record) {
  const { text: t, seed, count, start, hash, ...rest } = record;
  $("seed").value = seed;
  $("count").value = count;
  $("start").value = start;
  await setText(t, { ...rest, bytesOf: {} }, true);
}

async function loadSample() {
  const response = await fetch("kakugen.dic");
  await openBytes("kakugen.dic", new Uint8Array(await response.arrayBuffer()));
}

// ---- sharing -------------------------------------------------------------------------

async function share() {
  const { count, seed, start } = options();
  const note = $("share-note");
  note.textContent = said.sharing;
  let hash;
  try {
    hash = await fileJob("share", { dic: text(), seed: seed ?? 0, count: count ?? 10, start });
  } catch (e) {
    note.textContent = "";
    showNotice("error", `No link: ${e.message}`);
    return;
  }
  const href = location.href.replace(/#.*$/, "") + hash;
  // A link longer than links travel is offered as it is, but files first; it goes in the
  // address bar and the field only when the author takes it.
  const take = async () => {
    window.history.replaceState(null, "", hash);
    const link = $("share-link");
    link.value = location.href;
    link.hidden = false;
    link.select();
    await copyText(location.href, note);
  };
  if (href.length > longestLink) {
    note.textContent = "";
    showNotice("warning", said.longLink(href.length, longestLink), [],
               [["Save .dic (Shift_JIS)", () => { closeNotice(); saveShiftJis(); }, "long-save-sjis"],
                ["Save as UTF-8", () => { closeNotice(); saveUtf8(); }, "long-save-utf8"],
                ["Copy the link anyway", () => { closeNotice(); take(); }, "long-copy"]], "link-long");
    return;
  }
  await take();
}

// Shows the state a link holds; false for a fragment that holds none, and throws for one
// that is damaged.
async function restore(hash, quietly = false) {
  const state = await fileJob("follow", hash);
  if (!state) return false;
  $("seed").value = String(state.seed);
  $("count").value = String(state.count);
  $("start").value = state.start;
  await setText(state.dic, { name: "shared.dic", encoding: "utf-8", eol: state.lineEnd, exact: true, problems: [],
                       opened: [], openedUnlisted: [], bytes: null, label: "from a shared link", changed: false, saved: true },
          quietly);
  return true;
}

// In words for the person who followed the link: what the fragment held is not used.
function linkUnread(instead) {
  showNotice("error", `This link could not be read: it may have been cut short or changed on the way. ${instead}`,
             [], [], "link-unread");
}

function newSeed() {
  $("seed").value = String(crypto.getRandomValues(new Uint32Array(1))[0]);
}

async function start() {
  view = makeEditor($("editor"));
  dark.addEventListener("change", () => {
    view.dispatch({ effects: darkness.reconfigure(EditorView.darkTheme.of(dark.matches)) });
  });
  $("open").addEventListener("click", () => unsavedFirst("Open", () => $("file").click()));
  $("file").addEventListener("change", async () => {
    const f = $("file").files[0];
    if (!f) return;
    try {
      await openBytes(f.name, new Uint8Array(await f.arrayBuffer()));
      $("hint").hidden = true;
    } catch (e) {
      showNotice("error", `${f.name} could not be opened: ${e.message}`);
    }
    $("file").value = "";
  });
  $("load-sample").addEventListener("click", () => unsavedFirst("Show the sample", () => {
    loadSample().catch((e) => showNotice("error", `The sample could not be opened: ${e.message}`));
  }));
  $("save-sjis").addEventListener("click", saveShiftJis);
  $("save-utf8").addEventListener("click", saveUtf8);
  $("share").addEventListener("click", share);
  $("new-seed").addEventListener("click", () => { newSeed(); update(); });
  $("pin").addEventListener("click", togglePin);
  $("outline-section").addEventListener("toggle", () => { if ($("outline-section").open) showOutline(); });
  $("copy-all").addEventListener("click", async () => copyText(await sampleText(), $("sample-note")));
  $("download-text").addEventListener("click", async () => download(new Blob([await sampleText()]), sampleName("txt")));
  $("download-json").addEventListener("click", async () => download(new Blob([await sampleJson()]), sampleName("json")));
  for (const id of ["count", "seed", "start"]) {
    $(id).addEventListener("change", () => {
      update();
      keepSoon();
    });
  }
  // Leaving the page with changes that no file holds asks first (the text is kept in the
  // browser as well, but the author may not come back to this browser).
  window.addEventListener("beforeunload", (e) => {
    if (source.saved) return;
    e.preventDefault();
    e.returnValue = "";
  });
  window.addEventListener("hashchange", async () => {
    let restored = false;
    try {
      restored = await restore(location.hash);
    } catch {
      linkUnread("The page keeps the dictionary it had.");
    }
    if (restored) await update();
  });
  // What the page shows first: a link followed (unless the text kept is that link's,
  // edited since), else the text kept, else the sample.
  const record = await kept();
  let restored = false;
  let unread = false;
  if (!(record && record.hash === location.hash)) {
    try {
      restored = await restore(location.hash, true);
    } catch {
      unread = true;
    }
  }
  if (restored && record && !record.saved) {
    holdKeeping = true;
    showNotice("warning", said.linkOverKept(record.label), [],
               [["Back to the kept text", () => { closeNotice(); holdKeeping = false; showKept(record); }, "back-to-kept"]],
               "link-over-kept");
  } else if (!restored && record) {
    await showKept(record);
  } else if (!restored) {
    newSeed();
    const response = await fetch("kakugen.dic");
    await openBytes("kakugen.dic", new Uint8Array(await response.arrayBuffer()), true);
  }
  if (unread) linkUnread(record ? "The text kept in this browser is shown instead." : "The sample dictionary is shown instead.");
  await update();
  // For tests and the screenshot: the dictionary as the page holds it.
  window.zopPlayground = { text, pause };
  document.body.dataset.ready = "1";
}

start().catch((e) => {
  document.body.dataset.ready = "failed";
  showNotice("error", `The page could not start: ${e.message}`);
});
