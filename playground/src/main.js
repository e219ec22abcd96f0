// The playground: a dictionary in an editor, and beside it what the workbench says of it
// (problems, maxims with their derivations, figures), all made in the page by the engine's
// WebAssembly module. The page sends nothing anywhere; a link to share holds the whole
// state in its fragment.
import { EditorState, Compartment, Annotation } from "@codemirror/state";
import {
  EditorView, keymap, lineNumbers, highlightActiveLine, highlightActiveLineGutter,
  highlightSpecialChars, drawSelection,
} from "@codemirror/view";
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { setDiagnostics, lintGutter } from "@codemirror/lint";
import { createZop } from "zop-engine";
import { dicLanguage, dicHighlight } from "./dic-language.js";
import { el } from "./dom.js";
import { renderTree, lastPass } from "./trace-tree.js";
import { encodeState, decodeState } from "./share.js";
import { keeper } from "./instance.js";
import { Lane } from "./lane.js";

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

let view = null;
// The file the text came from: its name, encoding, line end, and what open said of it;
// bytes, while the author has not changed its text, are the file's own for the engine,
// where the text holds characters the file did not (bytes that are no character).
let source = { name: "kakugen.dic", encoding: "shift_jis", eol: "\r\n", exact: true, problems: [],
               bytes: null, label: "kakugen.dic · Shift_JIS", changed: false };
let timer = 0;
let updates = 0;
let generation = 0;  // of the text: work for an older one is dropped

// Open and save run in the page on an instance of their own, which nothing else uses;
// the checks, figures and samples run in two workers (the check never waits for a
// sample), each with its own instance.
const files = keeper(createZop);
const workerUrl = new URL("worker.js", import.meta.url);
const current = (g) => g === generation;
const checker = new Lane(workerUrl, jobLimit, current);
const sampler = new Lane(workerUrl, jobLimit, current);
// What the editor does to its text on the page's behalf, not the author's.
const loading = Annotation.define();
const darkness = new Compartment();
const dark = window.matchMedia("(prefers-color-scheme: dark)");

function text() {
  return view.state.doc.toJSON().join(source.eol);
}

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

function setText(t) {
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: t },
                  annotations: loading.of(true) });
}

function showLabel() {
  $("file-name").textContent = source.changed ? `${source.label} · edited` : source.label;
}

// An edit of the author's: the text is no longer the file's, and a paste over the whole
// text is a new text of no file.
function authorChanged(u) {
  const replaced = u.transactions.some((tr) => {
    if (!tr.isUserEvent("input.paste") || tr.startState.doc.length === 0) return false;
    let whole = false;
    tr.changes.iterChangedRanges((fromA, toA) => {
      if (fromA === 0 && toA === tr.startState.doc.length) whole = true;
    });
    return whole;
  });
  if (replaced) {
    source = { name: "dictionary.dic", encoding: "utf-8", eol: "\n", exact: true, problems: [],
               bytes: null, label: "pasted text, not saved", changed: false };
  } else {
    source.changed = true;
    source.bytes = null;
  }
  $("hint").hidden = true;
  showLabel();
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
        dicLanguage,
        dicHighlight,
        editorTheme,
        darkness.of(EditorView.darkTheme.of(dark.matches)),
        keymap.of([...defaultKeymap, ...historyKeymap]),
        EditorView.lineWrapping,
        EditorView.contentAttributes.of({ "aria-label": "dictionary text" }),
        EditorView.updateListener.of((u) => {
          if (!u.docChanged) return;
          if (!u.transactions.some((tr) => tr.annotation(loading))) authorChanged(u);
          schedule();
        }),
      ],
    }),
  });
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

function showProblems(found) {
  const problems = found.map(explained);
  const diagnostics = problems.map((p) => ({
    ...span(p), severity: p.severity, message: p.message, source: "zopdic check",
  }));
  view.dispatch(setDiagnostics(view.state, diagnostics));
  const list = $("problems");
  list.replaceChildren();
  const errors = problems.filter((p) => p.severity === "error").length;
  const count = (n, what) => (n === 0 ? [] : [`${n} ${what}${n === 1 ? "" : "s"}`]);
  $("problem-count").textContent = problems.length === 0 ? "no problems"
    : [...count(errors, "error"), ...count(problems.length - errors, "warning")].join(", ");
  problems.forEach((p, i) => {
    const li = el("li", `problem ${p.severity}`);
    li.dataset.testid = "diagnostic";
    li.dataset.line = String(p.line);
    if (column(p)) li.dataset.column = String(column(p));
    const b = el("button", "problem-link");
    b.type = "button";
    b.append(el("span", "place", `line ${where(p)}`), el("span", "severity", p.severity),
             el("span", "message", p.message));
    b.addEventListener("click", () => {
      const s = diagnostics[i];
      goTo(s.from, s.to);
    });
    li.append(b);
    list.append(li);
  });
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
  const invalid = [];
  if (count === null) invalid.push(`the count is a whole number from ${countBounds[0]} to ${countBounds[1]}, not "${$("count").value}"`);
  if (seed === null) invalid.push(`the seed is a whole number from ${seedBounds[0]} to ${seedBounds[1]}, not "${$("seed").value}"`);
  return { count, seed, start, invalid };
}

// What a failed job says: the places of a text that does not convert, the library's
// message where it ended its instance, or the job's own.
function failure(e) {
  if (e.problems) {
    return `Cannot be converted to Shift_JIS: ${e.problems.map((p) => `line ${where(p)}: ${explained(p).message}`).join("; ")}`;
  }
  if (e.status !== undefined) return `The engine stopped: ${e.message}. It starts again with the next change.`;
  if (e.runaway) return `The engine was stopped: ${e.message}. It starts again with the next change.`;
  return e.message;
}

function showError(container, e) {
  container.replaceChildren(el("li", "failure", failure(e)));
}

function showSample(result) {
  const list = $("maxims");
  list.replaceChildren();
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
  result.runs.forEach((run) => {
    const li = el("li", run.maxim === null ? "maxim stopped" : "maxim");
    const d = el("details");
    const s = el("summary");
    const m = el("span", "maxim-text", run.maxim
      ?? `no maxim: pass ${lastPass(run.trace ?? [])} still replaced references, past the limit of 16 passes`);
    m.dataset.testid = "maxim";
    s.append(m);
    d.append(s);
    // The tree is drawn when the maxim is opened.
    d.addEventListener("toggle", () => {
      if (d.open && d.childElementCount === 1) d.append(renderTree(run.trace ?? [], goToLine));
    });
    // The first that stopped shows at once where.
    if (run.maxim === null && !list.querySelector("details[open]")) d.open = true;
    li.append(d);
    list.append(li);
  });
}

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
  const checked = await job(checker, "check", data, { name: source.name });
  if (!checked) return;
  // The library reads the file's bytes as they are; what they hold that is no character
  // is named where it is, as open found it.
  if (checked.value) showProblems(data === source.bytes ? [...source.opened, ...checked.value] : checked.value);
  else {
    $("problem-count").textContent = "";
    showError($("problems"), checked.error);
  }

  const stats = await job(sampler, "stats", data, undefined, patience);
  if (!stats) return;
  showStats(stats.value, stats.error);

  if (opts.invalid.length) {
    $("sample-messages").replaceChildren();
    $("maxims").replaceChildren(...opts.invalid.map((m) => el("li", "failure", `No maxims: ${m}.`)));
  } else {
    const sampled = await job(sampler, "sample", data,
                              { count: opts.count, seed: opts.seed, start: opts.start || undefined, trace: true },
                              patience);
    if (!sampled) return;
    if (sampled.value) showSample(sampled.value);
    else {
      $("sample-messages").replaceChildren();
      showError($("maxims"), sampled.error);
    }
  }
  updates += 1;
  document.body.dataset.updates = String(updates);
}

// ---- notices, opening and saving -----------------------------------------------------

// A notice above the editor: Close first, then its other actions, its title, and the
// first of its places (a click goes there) with a count of the others. The box is of a
// bounded height, so that the editor keeps its room.
function showNotice(kind, title, places = [], actions = [], testid = "notice") {
  const box = $("notice");
  box.replaceChildren();
  box.dataset.testid = testid;
  box.className = `notice ${kind}`;
  box.hidden = false;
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
    const rest = places.length - placesShown;
    if (rest > 0) {
      const more = el("p", "more", `and ${rest} more place${rest === 1 ? "" : "s"} like these`);
      more.dataset.testid = "more-places";
      box.append(more);
    }
  }
}

// A Tracery (.json) or polygen (.grm) grammar, brought over by the module's
// importGrammar: its dictionary in the editor, which the page checks as any text, and the
// import's notes, placed in the grammar, in the notice.
async function openGrammar(name, bytes) {
  const imported = await files((zop) => zop.importGrammar(bytes));
  const { summary, notes } = imported;
  source = { name: `${name.replace(/\.[^.]*$/, "")}.txt`, encoding: "utf-8", eol: "\n", exact: true,
             problems: [], bytes: null, label: `${name} · imported from ${summary.format}`, changed: false };
  setText(imported.dictionary);
  showLabel();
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

// What the editor would change of the file is the module's judgement, as the language
// server's: each CR alone, mixed line ends, and bytes that do not come back.
async function openBytes(name, bytes) {
  if (/\.(json|grm)$/i.test(name)) return openGrammar(name, bytes);
  const opened = await files((zop) => zop.open(bytes));
  const { lineEnd: eol, problems } = opened;
  const encoding = opened.encoding === "utf-8" ? "UTF-8" : "Shift_JIS";
  source = { name, encoding: opened.encoding, eol, exact: opened.exact, problems,
             bytes: opened.encoding === "utf-8" || opened.exact ? null : bytes, opened: opened.problems,
             label: `${name} · ${encoding}`, changed: false };
  setText(opened.text);
  showLabel();
  if (!source.exact || problems.length) {
    showNotice("warning",
      `${name} (${encoding}) holds bytes that the editor cannot keep as they are; saving it changes them at these places:`,
      problems);
  } else {
    $("notice").hidden = true;
  }
}

function download(bytes, name) {
  const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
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
             source.problems, [["Save anyway", () => { $("notice").hidden = true; save(); }, "save-anyway"]]);
}

// What open gave as U+FFFD (bytes that are no character) is written as the geta mark,
// Shift_JIS's own sign for a character it cannot show.
const geta = "\u3013";

async function saveShiftJis() {
  let t = text();
  if (source.problems.length) t = t.replaceAll("\uFFFD", geta);
  let output;
  try {
    output = await files((zop) => zop.convert(t).output);
  } catch (e) {
    if (!e.problems) throw e;
    const places = e.problems.filter((p) => p.severity === "error");
    showNotice("error", `Not saved: ${places.length === 1 ? "a character has" : `${places.length} characters have`} no Shift_JIS form. Replace ${places.length === 1 ? "it" : "them"}, or save as UTF-8:`,
               places, [], "save-blocked");
    return;
  }
  withConsent("as Shift_JIS", `each \uFFFD is written as ${geta} (0x81 0xAC)`, () => download(output, `${baseName()}.dic`));
}

function saveUtf8() {
  const bytes = new TextEncoder().encode(text());
  withConsent("as UTF-8", "each \uFFFD is written as it is, U+FFFD", () => download(bytes, `${baseName()}.txt`));
}

// ---- sharing -------------------------------------------------------------------------

async function share() {
  const { count, seed, start } = options();
  const hash = await encodeState({ dic: text(), seed: seed ?? 0, count: count ?? 10, start });
  window.history.replaceState(null, "", hash);
  const link = $("share-link");
  link.value = location.href;
  link.hidden = false;
  link.select();
  try {
    await navigator.clipboard.writeText(location.href);
    $("share-note").textContent = "link copied";
  } catch {
    $("share-note").textContent = "copy the link";
  }
}

async function restore(hash) {
  const state = await decodeState(hash);
  if (!state) return false;
  $("seed").value = String(state.seed);
  $("count").value = String(state.count);
  $("start").value = state.start;
  const { lineEnd: eol } = await files((zop) => zop.open(new TextEncoder().encode(state.dic)));
  source = { name: "shared.dic", encoding: "utf-8", eol, exact: true, problems: [],
             bytes: null, label: "from a shared link", changed: false };
  setText(state.dic);
  showLabel();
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
  $("open").addEventListener("click", () => $("file").click());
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
  $("save-sjis").addEventListener("click", saveShiftJis);
  $("save-utf8").addEventListener("click", saveUtf8);
  $("share").addEventListener("click", share);
  $("new-seed").addEventListener("click", () => { newSeed(); update(); });
  for (const id of ["count", "seed", "start"]) $(id).addEventListener("change", update);
  window.addEventListener("hashchange", async () => {
    let restored = false;
    try {
      restored = await restore(location.hash);
    } catch {
      linkUnread("The page keeps the dictionary it had.");
    }
    if (restored) await update();
  });
  let restored = false;
  let unread = false;
  try {
    restored = await restore(location.hash);
  } catch {
    unread = true;
  }
  if (!restored) {
    newSeed();
    const response = await fetch("kakugen.dic");
    await openBytes("kakugen.dic", new Uint8Array(await response.arrayBuffer()));
  }
  if (unread) linkUnread("The sample dictionary is shown instead.");
  await update();
  // For tests and the screenshot: the dictionary as the page holds it.
  window.zopPlayground = { text, pause };
  document.body.dataset.ready = "1";
}

start().catch((e) => {
  document.body.dataset.ready = "failed";
  showNotice("error", `The page could not start: ${e.message}`);
});
