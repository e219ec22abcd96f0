// A stand-in for the vscode module, which only VS Code provides, for running the
// bundled extension and its language client under node. It has what they use while a
// server starts, opens a document and reports its problems: documents, settings,
// events, the types the client converts positions and diagnostics to, and diagnostic
// collections. Whatever else they register is kept in `standin.registered` and never
// called, the events the stand-in does not fire itself never come, and a name it does
// not know is noted in `standin.unknown`.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const url = require('node:url');

const standin = {
  settings: {},          // 'section.key' -> value, for workspace.getConfiguration
  documents: [],         // the open documents, as workspace.textDocuments
  collections: [],       // the diagnostic collections made
  registered: [],        // [namespace.function, document selector] of each registration
  messages: [],          // [severity, text] of what window.show*Message was asked to show
  output: [],            // the text written to output channels
  unknown: new Set(),    // names asked for that the stand-in does not have
  diagnosticsChanged: null,  // set below: an EventEmitter fired with a collection's uri
  language: 'en',        // VS Code's display language, env.language
  extensionPath: null,   // the extension's folder, whose l10n bundle l10n.t reads
  untranslated: new Set(),  // messages l10n.t was given that the bundle lacks
};

class Disposable {
  constructor(callOnDispose) { this._callOnDispose = callOnDispose; }
  static from(...disposables) {
    return new Disposable(() => disposables.forEach((d) => d && d.dispose && d.dispose()));
  }
  dispose() {
    const f = this._callOnDispose;
    this._callOnDispose = undefined;
    if (f) f();
  }
}

class EventEmitter {
  constructor() {
    this._listeners = new Set();
    this.event = (listener, thisArgs, disposables) => {
      const entry = { listener, thisArgs };
      this._listeners.add(entry);
      const d = new Disposable(() => this._listeners.delete(entry));
      if (Array.isArray(disposables)) disposables.push(d);
      return d;
    };
  }
  fire(value) {
    for (const { listener, thisArgs } of [...this._listeners]) listener.call(thisArgs, value);
  }
  dispose() { this._listeners.clear(); }
}
standin.diagnosticsChanged = new EventEmitter();

// A URI keeps the text it was made from, which is what the client sends and the
// server answers with; but a file's Windows drive is written as VS Code writes it, the
// letter in lower case and the colon escaped, whichever way it came.
class Uri {
  constructor(text) {
    const m = /^([A-Za-z][A-Za-z0-9+.-]*):(?:\/\/([^/?#]*))?([^?#]*)(?:\?([^#]*))?(?:#(.*))?$/.exec(text);
    if (!m) throw new Error(`not a URI: ${text}`);
    const drive = m[1] === 'file' && !m[4] && m[5] === undefined &&
      /^\/([A-Za-z])(?::|%3[Aa])(\/.*)?$/.exec(m[3]);
    const rawPath = drive ? `/${drive[1].toLowerCase()}%3A${drive[2] || ''}` : m[3];
    this._text = drive ? `file://${m[2] || ''}${rawPath}` : text;
    this.scheme = m[1];
    this.authority = m[2] || '';
    this.path = decodeURIComponent(rawPath);
    this.query = m[4] || '';
    this.fragment = m[5] || '';
  }
  static parse(text) { return new Uri(text); }
  static file(path) { return new Uri(url.pathToFileURL(path).href); }
  get fsPath() { return this.scheme === 'file' ? url.fileURLToPath(this._text) : this.path; }
  toString() { return this._text; }
  toJSON() { return this._text; }
}

class Position {
  constructor(line, character) { this.line = line; this.character = character; }
  isEqual(other) { return this.line === other.line && this.character === other.character; }
  isBefore(other) {
    return this.line < other.line || (this.line === other.line && this.character < other.character);
  }
}

class Range {
  constructor(a, b, c, d) {
    if (typeof a === 'number') {
      a = new Position(a, b);
      b = new Position(c, d);
    }
    [this.start, this.end] = b.isBefore(a) ? [b, a] : [a, b];
  }
  get isEmpty() { return this.start.isEqual(this.end); }
}

class Location {
  constructor(uri, rangeOrPosition) {
    this.uri = uri;
    this.range = rangeOrPosition instanceof Position
      ? new Range(rangeOrPosition, rangeOrPosition) : rangeOrPosition;
  }
}

const DiagnosticSeverity = { Error: 0, Warning: 1, Information: 2, Hint: 3 };
const DiagnosticTag = { Unnecessary: 1, Deprecated: 2 };

class Diagnostic {
  constructor(range, message, severity = DiagnosticSeverity.Error) {
    this.range = range;
    this.message = message;
    this.severity = severity;
  }
}

class DiagnosticRelatedInformation {
  constructor(location, message) { this.location = location; this.message = message; }
}

class DiagnosticCollection {
  constructor(name) {
    this.name = name;
    this._entries = new Map();  // uri text -> [uri, diagnostics]
  }
  set(uriOrEntries, diagnostics) {
    const entries = Array.isArray(uriOrEntries) ? uriOrEntries : [[uriOrEntries, diagnostics]];
    for (const [uri, list] of entries) {
      if (list === undefined || list === null) this._entries.delete(uri.toString());
      else this._entries.set(uri.toString(), [uri, [...list]]);
      standin.diagnosticsChanged.fire(uri);
    }
  }
  delete(uri) {
    this._entries.delete(uri.toString());
    standin.diagnosticsChanged.fire(uri);
  }
  clear() {
    const uris = [...this._entries.values()].map(([uri]) => uri);
    this._entries.clear();
    uris.forEach((uri) => standin.diagnosticsChanged.fire(uri));
  }
  get(uri) {
    const entry = this._entries.get(uri.toString());
    return entry ? entry[1] : [];
  }
  has(uri) { return this._entries.has(uri.toString()); }
  forEach(callback) { for (const [uri, list] of this._entries.values()) callback(uri, list, this); }
  dispose() { this._entries.clear(); }
}

// How well a document selector fits a document, as VS Code scores it: 0 when no
// filter fits, more the more a filter names.
function match(selector, document) {
  if (Array.isArray(selector)) return Math.max(0, ...selector.map((s) => match(s, document)));
  if (typeof selector === 'string') return selector === document.languageId ? 10 : 0;
  if (!selector) return 0;
  if (selector.notebookType !== undefined || selector.pattern !== undefined) return 0;
  if (selector.language !== undefined && selector.language !== document.languageId) return 0;
  if (selector.scheme !== undefined && selector.scheme !== document.uri.scheme) return 0;
  return selector.language !== undefined ? 10 : 5;
}

// A namespace that takes any registration or listener it does not have.
function namespace(name, members) {
  return new Proxy(members, {
    get(target, key) {
      if (key in target || typeof key !== 'string') return target[key];
      if (/^register/.test(key)) {
        return (selector, ...rest) => {
          standin.registered.push([`${name}.${key}`, selector, ...rest]);
          return new Disposable();
        };
      }
      if (/^on[A-Z]/.test(key)) return new EventEmitter().event;
      standin.unknown.add(`${name}.${key}`);
      return undefined;
    },
  });
}

const workspaceEvents = {};
for (const e of ['onDidOpenTextDocument', 'onDidCloseTextDocument', 'onDidChangeTextDocument',
  'onWillSaveTextDocument', 'onDidSaveTextDocument', 'onDidChangeConfiguration']) {
  workspaceEvents[e] = new EventEmitter();
}
standin.workspaceEvents = workspaceEvents;

const workspace = namespace('workspace', {
  get textDocuments() { return [...standin.documents]; },
  notebookDocuments: [],
  workspaceFolders: undefined,
  getConfiguration(section) {
    const full = (key) => (section ? `${section}.${key}` : key);
    return {
      get: (key, fallback) => (full(key) in standin.settings ? standin.settings[full(key)] : fallback),
      has: (key) => full(key) in standin.settings,
      inspect: (key) => ({ key: full(key), globalValue: standin.settings[full(key)] }),
      update: () => Promise.resolve(),
    };
  },
  createFileSystemWatcher() {
    const none = new EventEmitter().event;
    return { onDidCreate: none, onDidChange: none, onDidDelete: none, dispose() {} };
  },
  applyEdit: () => Promise.resolve(false),
  ...Object.fromEntries(Object.entries(workspaceEvents).map(([k, v]) => [k, v.event])),
});

function show(severity) {
  return (text) => {
    standin.messages.push([severity, text]);
    return Promise.resolve(undefined);
  };
}

const window = namespace('window', {
  activeTextEditor: undefined,
  visibleTextEditors: [],
  tabGroups: { all: [], onDidChangeTabs: new EventEmitter().event,
    onDidChangeTabGroups: new EventEmitter().event },
  createOutputChannel(name) {
    const write = (text) => standin.output.push(`[${name}] ${text}`);
    return { name, append: write, appendLine: (t) => write(`${t}\n`), replace: write,
      clear() {}, show() {}, hide() {}, dispose() {} };
  },
  showErrorMessage: show('error'),
  showWarningMessage: show('warning'),
  showInformationMessage: show('information'),
  withProgress: (options, task) => task({ report() {} }, new CancellationTokenSource().token),
});

// Files opened by name as VS Code opens them, for an extension whose package.json is
// given to standin.useExtension.
//
// The language, by the order of VS Code's languagesAssociations.ts
// (src/vs/editor/common/services/languagesAssociations.ts, getAssociations): a user's
// files.associations first, then a language's registered filenames and extensions (the
// built-in Plain Text has `.txt`), and only where neither names one, a firstLine that
// matches the text as read; else Plain Text.
//
// The encoding, chosen before the text is read (textFileEditorModel.ts resolves the
// file with the encoding of its resource, src/vs/workbench/services/textfile/): the
// language's files.encoding where the file's name gives a language (a configurationDefaults
// of `[language]`), else files.encoding, UTF-8; the bytes decoded as VS Code decodes them,
// by iconv-lite. A language found by firstLine changes nothing, since the model is made
// with it.
//
// A later change of language (languages.setTextDocumentLanguage) closes the document and
// opens it again in the extension host, and re-applies the new language's files.encoding
// when the document is clean and its encoding was not chosen by hand
// (TextFileEditorModel's onMaybeShouldChangeEncoding, for microsoft/vscode#127936).
standin.contributions = { languages: [], encodings: {} };
standin.useExtension = (packageJson) => {
  const contributes = packageJson.contributes || {};
  standin.contributions.languages = [
    { id: 'plaintext', extensions: ['.txt'] }, ...(contributes.languages || [])];
  for (const [key, value] of Object.entries(contributes.configurationDefaults || {})) {
    const m = /^\[(.*)\]$/.exec(key);
    if (m && value['files.encoding']) standin.contributions.encodings[m[1]] = value['files.encoding'];
  }
};

// A glob of files.associations as VS Code matches it on a file's name: `*` and `?`.
function globMatches(glob, name) {
  const re = new RegExp(`^${glob.replace(/[.+^${}()|[\]\\]/g, '\\$&').replace(/\*/g, '.*').replace(/\?/g, '.')}$`);
  return re.test(name);
}

// The language that a file's name gives, or undefined.
function languageByName(fsPath) {
  const name = require('node:path').basename(fsPath);
  const associations = standin.settings['files.associations'] || {};
  for (const [glob, id] of Object.entries(associations)) if (globMatches(glob, name)) return id;
  const lower = name.toLowerCase();
  for (const l of standin.contributions.languages) {
    if ((l.filenames || []).includes(name)) return l.id;
  }
  for (const l of standin.contributions.languages) {
    if ((l.extensions || []).some((e) => lower.endsWith(e.toLowerCase()))) return l.id;
  }
  return undefined;
}

function encodingOf(languageId) {
  return standin.contributions.encodings[languageId] || standin.settings['files.encoding'] || 'utf8';
}

function decode(bytes, encoding) {
  return standin.iconv.decode(Buffer.from(bytes), encoding === 'shiftjis' ? 'shiftjis' : 'utf8');
}

function makeDocument(fsPath, languageId, encoding, version) {
  const bytes = require('node:fs').readFileSync(fsPath);
  return {
    uri: Uri.file(fsPath),
    fileName: fsPath,
    languageId,
    encoding,  // the stand-in's own: what VS Code reads and saves the file as
    version,
    isUntitled: false,
    isClosed: false,
    isDirty: false,
    eol: 1,
    text: decode(bytes, encoding),
    getText() { return this.text; },
    lineAt(line) { return { text: this.text.split(/\r?\n/)[line] ?? '' }; },
    get lineCount() { return this.text.split('\n').length; },
  };
}

// Opens the file at fsPath as VS Code does when the user opens it.
standin.openFile = (fsPath) => {
  const named = languageByName(fsPath);
  const encoding = named ? encodingOf(named) : encodingOf(undefined);
  const document = makeDocument(fsPath, named || 'plaintext', encoding, 1);
  if (!named) {
    const firstLine = document.lineAt(0).text;
    const l = standin.contributions.languages.find((x) => x.firstLine && new RegExp(x.firstLine).test(firstLine));
    if (l) document.languageId = l.id;
  }
  standin.documents.push(document);
  workspaceEvents.onDidOpenTextDocument.fire(document);
  return document;
};

// The document now open for the file at fsPath.
standin.documentOf = (fsPath) => standin.documents.find((d) => d.fileName === fsPath);

function setTextDocumentLanguage(document, languageId) {
  const at = standin.documents.indexOf(document);
  if (at < 0) return Promise.reject(new Error('the document is not open'));
  const wanted = encodingOf(languageId);
  const encoding = !document.isDirty && wanted !== document.encoding ? wanted : document.encoding;
  const next = makeDocument(document.fileName, languageId, encoding, document.version + 1);
  document.isClosed = true;
  standin.documents.splice(at, 1);
  workspaceEvents.onDidCloseTextDocument.fire(document);
  standin.documents.push(next);
  workspaceEvents.onDidOpenTextDocument.fire(next);
  return Promise.resolve(next);
}

const languages = namespace('languages', {
  setTextDocumentLanguage,
  match,
  createDiagnosticCollection(name) {
    const c = new DiagnosticCollection(name);
    standin.collections.push(c);
    return c;
  },
});

const commands = namespace('commands', {
  executeCommand: () => Promise.resolve(undefined),
});

class CancellationTokenSource {
  constructor() {
    const emitter = new EventEmitter();
    this.token = { isCancellationRequested: false, onCancellationRequested: emitter.event };
    this._emitter = emitter;
  }
  cancel() {
    if (this.token.isCancellationRequested) return;
    this.token.isCancellationRequested = true;
    this._emitter.fire();
  }
  dispose() { this._emitter.dispose(); }
}

class CancellationError extends Error {}

// vscode.l10n as VS Code gives it to an extension: the bundle of the folder that the
// extension's package.json names in "l10n", bundle.l10n.LANGUAGE.json for the display
// language (or for its part before the '-'), read at the first message. A message
// that the bundle lacks stays as it is, and outside English is noted as untranslated.
// Arguments fill {0}, {1}, ...
let bundle;
function loadBundle() {
  if (bundle !== undefined) return bundle;
  bundle = null;
  if (standin.language === 'en' || !standin.extensionPath) return bundle;
  const manifest = JSON.parse(fs.readFileSync(path.join(standin.extensionPath, 'package.json'), 'utf8'));
  if (!manifest.l10n) return bundle;
  for (const language of [standin.language, standin.language.split('-')[0]]) {
    const file = path.join(standin.extensionPath, manifest.l10n, `bundle.l10n.${language}.json`);
    if (fs.existsSync(file)) {
      bundle = JSON.parse(fs.readFileSync(file, 'utf8'));
      standin.bundleFile = file;
      break;
    }
  }
  return bundle;
}
const l10n = {
  t(first, ...rest) {
    const message = typeof first === 'string' ? first : first.message;
    const args = typeof first === 'string' ? rest : first.args || [];
    const found = loadBundle();
    let text = found && message in found ? found[message] : undefined;
    if (text === undefined) {
      if (standin.language !== 'en') standin.untranslated.add(message);
      text = message;
    }
    return text.replace(/\{([^}]+)\}/g, (all, name) => (name in args ? String(args[name]) : all));
  },
  get bundle() { return loadBundle() || undefined; },
  get uri() { return standin.bundleFile ? Uri.file(standin.bundleFile) : undefined; },
};

const known = {
  standin,
  version: '1.82.0',
  env: {
    appName: 'Visual Studio Code',
    get language() { return standin.language; },
    openExternal: () => Promise.resolve(false),
  },
  workspace, window, languages, commands, l10n,
  Disposable, EventEmitter, Uri, Position, Range, Location,
  Diagnostic, DiagnosticSeverity, DiagnosticTag, DiagnosticRelatedInformation,
  CancellationTokenSource, CancellationError,
};

// The client names more types than a start uses (the classes of completion items,
// code lenses and the like, and enumerations); each such name is a function of its
// own, noted as unknown, which can be extended, called or looked into and gives itself.
module.exports = new Proxy(known, {
  get(target, key) {
    if (key in target || typeof key !== 'string') return target[key];
    standin.unknown.add(key);
    const generic = new Proxy(function Unknown() {}, {
      get: (t, k) => (k in t ? t[k] : generic),
      apply: () => generic,
    });
    target[key] = generic;
    return generic;
  },
});
