// A maxim's derivation as a tree, from the trace events of its run: the fixed tags
// prepared (each with its own passes), then the maxim's passes, each with the references
// replaced: the tag, the word and the line where the word is written.
import { el } from "./dom.js";

// Groups the events: a preparation holds the passes that name its tag (or, where passes
// name no tag, those that follow it while their numbers rise); any other pass is the
// maxim's own. A load event holds the count events that follow it, the load's own.
function group(events) {
  const root = { children: [] };
  let preparing = null;
  let pass = null;
  for (let i = 0; i < events.length; i++) {
    const ev = events[i];
    switch (ev.kind) {
      case "load": {
        const n = ev.count ?? 0;
        root.children.push({ ev, children: group(events.slice(i + 1, i + 1 + n)).children });
        i += n;
        break;
      }
      case "prepare":
        preparing = { ev, children: [] };
        pass = null;
        root.children.push(preparing);
        break;
      case "pass": {
        const node = { ev, children: [] };
        const last = pass ? pass.ev.pass : 0;
        const ofPreparation = ev.tag !== undefined ? ev.tag === preparing?.ev.tag : ev.pass > last;
        if (preparing && ofPreparation) {
          preparing.children.push(node);
        } else {
          preparing = null;
          root.children.push(node);
        }
        pass = node;
        break;
      }
      case "maxim":
        break;
      default:
        (pass ?? preparing ?? root).children.push({ ev, children: [] });
    }
  }
  return root;
}

export const buildTree = group;

// A text in quotes as the dictionary writes it; a line break, tab or CR that the text
// holds itself is shown as its escape, so that each event stays on its line.
function shown(text) {
  const visible = (text ?? "").replace(/[\n\t\r]/g, (c) => ({ "\n": "\\n", "\t": "\\t", "\r": "\\r" })[c]);
  return `"${visible}"`;
}

// The text a prepare or word event gave.
function word(ev) {
  return ev.word ?? (ev.kind === "prepare" || ev.kind === "word" ? ev.text : undefined);
}

function lineLink(line, goToLine) {
  const b = el("button", "line-link", `line ${line}`);
  b.type = "button";
  b.dataset.line = String(line);
  b.title = `show line ${line} in the editor`;
  b.addEventListener("click", (e) => {
    e.preventDefault();
    goToLine(line);
  });
  return b;
}

function label(node, goToLine) {
  const ev = node.ev;
  const row = el("span", `ev ev-${ev.kind}`);
  if (ev.line) row.dataset.line = String(ev.line);
  if (ev.tag !== undefined) row.dataset.tag = ev.tag;
  if (ev.at !== undefined) row.dataset.event = String(ev.at);  // the maxim's pieces point here
  const text = word(ev);
  if (text !== undefined) row.dataset.word = text;
  if (ev.prepared) row.dataset.prepared = "1";
  const add = (c, t) => row.append(el("span", c, t));
  switch (ev.kind) {
    case "prepare":
      add("what", `prepare +${ev.tag}`);
      if (ev.line) row.append(lineLink(ev.line, goToLine));
      add("text", shown(word(ev)));
      break;
    case "load":
      add("what", "at load");
      add("note", "the fixed tags prepared once as the dictionary loads; each maxim prepares them anew");
      break;
    case "pass":
      add("what", `pass ${ev.pass}`);
      if (node.children.length === 0) add("note", "nothing left to replace");
      break;
    case "word":
      add("ref", `$${ev.tag}`);
      if (ev.prepared) {
        add("note", "prepared");
        add("text", shown(word(ev)));
        if (ev.line) {
          add("note", "from");
          row.append(lineLink(ev.line, goToLine));
        }
      } else {
        if (ev.line) row.append(lineLink(ev.line, goToLine));
        add("text", shown(word(ev)));
      }
      if (ev.count > 1) add("note", `(${ev.count} times)`);
      break;
    case "kept":
      add("ref", `$${ev.tag}`);
      add("note", "kept: a fixed tag, replaced in the maxim");
      break;
    case "message":
      add("message", ev.text);
      if (ev.line) row.append(lineLink(ev.line, goToLine));
      break;
    case "made":
      add("what", "made");
      add("text", shown(ev.text));
      break;
    case "limit":
      add("limit", "stopped here, past the limit of 16 passes: no maxim is made");
      break;
    default:
      add("what", ev.kind);
      if (ev.text) add("text", ev.text);
  }
  return row;
}

function renderNode(node, goToLine, open = node.ev.kind !== "load") {
  const li = el("li");
  if (node.children.length === 0) {
    li.append(label(node, goToLine));
    return li;
  }
  // A button opens and closes the steps below a row: the row itself holds a button to
  // its line, which a <summary> could not hold.
  const row = el("div", "branch");
  const toggle = el("button", "toggle");
  toggle.type = "button";
  toggle.setAttribute("aria-label", "the steps below");
  const ul = el("ul");
  const show = (shown) => {
    toggle.setAttribute("aria-expanded", String(shown));
    toggle.textContent = shown ? "\u25BE" : "\u25B8";
    ul.hidden = !shown;
  };
  toggle.addEventListener("click", () => show(ul.hidden));
  show(open);
  row.append(toggle, label(node, goToLine));
  for (const c of node.children) ul.append(renderNode(c, goToLine));
  li.append(row, ul);
  return li;
}

// The tree as a list; a click on a line number calls goToLine with it.
// Of a long run of passes (one that ran past the limit) only the last ones are open.
export function renderTree(events, goToLine) {
  const ul = el("ul", "tree");
  ul.dataset.testid = "trace";
  const nodes = buildTree(events).children;
  const passes = nodes.filter((n) => n.ev.kind === "pass");
  const shut = passes.length > 6 ? new Set(passes.slice(0, -2)) : new Set();
  // The fixed tags whose prepared text the maxim's own passes took: the preparations of
  // the others are folded, as they made nothing of this maxim.
  const used = new Set();
  const take = (n) => {
    if (n.ev.kind === "word" && n.ev.prepared) used.add(n.ev.tag);
    n.children.forEach(take);
  };
  passes.forEach(take);
  for (const node of nodes) {
    const unused = node.ev.kind === "prepare" && !used.has(node.ev.tag);
    const li = renderNode(node, goToLine, !shut.has(node) && !unused && node.ev.kind !== "load");
    if (unused) {
      li.dataset.unused = "1";
      li.querySelector(".ev").append(el("span", "note", "not used in this maxim"));
    }
    ul.append(li);
  }
  return ul;
}

// The pass in which a run stopped: the last of its own.
export function lastPass(events) {
  const passes = buildTree(events).children.filter((n) => n.ev.kind === "pass");
  return passes.length ? passes.at(-1).ev.pass : 0;
}
