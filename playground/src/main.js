// The playground: a dictionary in an editor, and beside it what the workbench says of it
// (problems, maxims with their derivations, figures), all made in the page by the engine's
// WebAssembly module. The page sends nothing anywhere; a link to share holds the whole
// state in its fragment.
import { EditorState } from "@codemirror/state";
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

const $ = (id) => document.getElementById(id);
const pause = 350;  // ms after the last keystroke before the dictionary is looked at again

let zop = null;
let view = null;
// The file the text came from: its name, encoding, line end, and what open said of it.
let source = { name: "kakugen.dic", encoding: "shift_jis", eol: "\r\n", exact: true, problems: [] };
let timer = 0;
let updates = 0;

// An instance ends where the library would end its process; a new one takes its place.
async function engine(call) {
  try {
    return call(zop);
  } catch (e) {
    if (e && e.status === 1) zop = await createZop();
    throw e;
  }
}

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
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: t } });
}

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
        keymap.of([...defaultKeymap, ...historyKeymap]),
        EditorView.lineWrapping,
        EditorView.updateListener.of((u) => {
          if (u.docChanged) schedule();
        }),
      ],
    }),
  });
}

// ---- what the workbench says ---------------------------------------------------------

function schedule() {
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

function showProblems(problems) {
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

function options() {
  const count = Math.min(Math.max(parseInt($("count").value, 10) || 1, 1), 1000);
  const seed = Number($("seed").value) >>> 0;
  const start = $("start").value.trim();
  return { count, seed, start };
}

function showError(container, e) {
  container.replaceChildren();
  const li = el("li", "failure", e.problems
    ? `Cannot be converted to Shift_JIS: ${e.problems.map((p) => `line ${where(p)}: ${p.message}`).join("; ")}`
    : `${e.message}`);
  container.append(li);
}

function showSample(t) {
  const list = $("maxims");
  const { count, seed, start } = options();
  let result;
  try {
    result = zop.sample(t, { count, seed, start: start || undefined, trace: true });
  } catch (e) {
    showError(list, e);
    return;
  }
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
    const stopped = `no maxim: pass ${lastPass(run.trace ?? [])} still replaced references, past the limit of 16 passes`;
    const m = el("span", "maxim-text", run.maxim ?? stopped);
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

function showStats(t) {
  const table = $("stats");
  table.replaceChildren();
  let rows;
  try {
    rows = statsRows(zop.stats(t));
  } catch (e) {
    rows = [["", e.problems ? "The text does not convert to Shift_JIS (see the problems)" : e.message]];
  }
  for (const [k, v] of rows) {
    const row = el("tr");
    row.append(el("th", "", k), el("td", "", v));
    table.append(row);
  }
}

async function update() {
  clearTimeout(timer);
  const t = text();
  try {
    await engine(() => {
      showProblems(zop.check(t, { name: source.name }));
      showStats(t);
      showSample(t);
    });
  } catch (e) {
    showNotice("error", e && e.status === 1
      ? `The engine stopped: ${e.message}. A new instance has taken its place.`
      : `The engine could not look at this dictionary: ${e.message}`);
  }
  updates += 1;
  document.body.dataset.updates = String(updates);
}

// ---- notices, opening and saving -----------------------------------------------------

function showNotice(kind, title, places = [], actions = [], testid = "notice") {
  const box = $("notice");
  box.replaceChildren();
  box.dataset.testid = testid;
  box.className = `notice ${kind}`;
  box.hidden = false;
  box.append(el("p", "title", title));
  if (places.length) {
    const ul = el("ul");
    for (const p of places) {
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
  }
  const row = el("p", "actions");
  for (const [label, act, id] of [...actions, ["Close", () => { box.hidden = true; }, "close-notice"]]) {
    const b = el("button", "", label);
    b.type = "button";
    b.dataset.testid = id;
    b.addEventListener("click", act);
    row.append(b);
  }
  box.append(row);
}

function lineEnd(t) {
  const crlf = (t.match(/\r\n/g) ?? []).length;
  const lf = (t.match(/\n/g) ?? []).length - crlf;
  return { eol: crlf >= lf && crlf > 0 ? "\r\n" : "\n", mixed: crlf > 0 && lf > 0 };
}

function openBytes(name, bytes) {
  const opened = zop.open(bytes);
  const { eol, mixed } = lineEnd(opened.text);
  const problems = [...opened.problems];
  // A CR alone is part of its line for the library, and a line end for the editor.
  opened.text.split(/\r?\n/).forEach((l, i) => {
    const at = l.indexOf("\r");
    if (at >= 0) {
      problems.push({ line: i + 1, column: [...l.slice(0, at)].length + 1, severity: "warning",
                      message: "a CR inside the line: the library keeps it in the word, the editor takes it for a line end, and a save writes a line end in its place" });
    }
  });
  if (!opened.exact && problems.length === 0) {
    problems.push({ line: 1, severity: "warning", message: "the text does not encode back to the same bytes" });
  }
  problems.sort((a, b) => a.line - b.line || (a.column ?? 0) - (b.column ?? 0));
  if (mixed) {
    problems.push({ line: 1, severity: "warning",
                    message: `the file mixes CR LF and LF line ends; a save writes ${eol === "\r\n" ? "CR LF" : "LF"} throughout` });
  }
  source = { name, encoding: opened.encoding, eol, exact: opened.exact && !mixed, problems };
  setText(opened.text);
  if (!source.exact || problems.length) {
    showNotice("warning",
      `${name} (${opened.encoding === "utf-8" ? "UTF-8" : "Shift_JIS"}) holds bytes that the editor cannot keep as they are; saving it changes them at these places:`,
      problems);
  } else {
    $("notice").hidden = true;
  }
  $("file-name").textContent = `${name} · ${opened.encoding === "utf-8" ? "UTF-8" : "Shift_JIS"}`;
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

function saveShiftJis() {
  let t = text();
  if (source.problems.length) t = t.replaceAll("\uFFFD", geta);
  let output;
  try {
    output = zop.convert(t).output;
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
  const hash = await encodeState({ dic: text(), seed, count, start });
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
  source = { name: "shared.dic", encoding: "utf-8", eol: lineEnd(state.dic).eol, exact: true, problems: [] };
  $("file-name").textContent = "from a shared link";
  setText(state.dic);
  return true;
}

function newSeed() {
  $("seed").value = String(crypto.getRandomValues(new Uint32Array(1))[0]);
}

async function start() {
  view = makeEditor($("editor"));
  zop = await createZop();
  $("open").addEventListener("click", () => $("file").click());
  $("file").addEventListener("change", async () => {
    const f = $("file").files[0];
    if (!f) return;
    openBytes(f.name, new Uint8Array(await f.arrayBuffer()));
    $("file").value = "";
  });
  $("save-sjis").addEventListener("click", saveShiftJis);
  $("save-utf8").addEventListener("click", saveUtf8);
  $("share").addEventListener("click", share);
  $("new-seed").addEventListener("click", () => { newSeed(); update(); });
  for (const id of ["count", "seed", "start"]) $(id).addEventListener("change", update);
  window.addEventListener("hashchange", async () => {
    try {
      if (await restore(location.hash)) await update();
    } catch (e) {
      showNotice("error", `The link could not be read: ${e.message}`);
    }
  });
  let restored = false;
  try {
    restored = await restore(location.hash);
  } catch (e) {
    showNotice("error", `The link could not be read: ${e.message}; the sample dictionary is shown instead.`);
  }
  if (!restored) {
    newSeed();
    const response = await fetch("kakugen.dic");
    openBytes("kakugen.dic", new Uint8Array(await response.arrayBuffer()));
  }
  await update();
  // For tests and the screenshot: the dictionary as the page holds it.
  window.zopPlayground = { text };
  document.body.dataset.ready = "1";
}

start().catch((e) => {
  document.body.dataset.ready = "failed";
  showNotice("error", `The page could not start: ${e.message}`);
});
