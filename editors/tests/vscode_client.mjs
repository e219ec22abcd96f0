// Runs the extension as VS Code would: vscode_client.mjs CASE EXTENSION ZOPDIC WORKDIR [LANGUAGE]
// Each case activates the extension on one system with or without the user setting
// zopdic.server.path, and knows the program its client must start:
//   setting  this system; EXTENSION is the bundle dist/extension.js (with
//            vscode-languageclient inside); the setting is ZOPDIC, and so the program.
//   path     this system; the same bundle, in a folder that holds a bin/zopdic.exe
//            as the package for Windows does; no setting, and ZOPDIC's folder on PATH:
//            the program is `zopdic`, found there.
//   bundled  Windows; EXTENSION is the folder unpacked from the package for Windows;
//            no setting: the program is the bin/zopdic.exe the package carries.
//   chosen   Windows; the same folder; the setting is ZOPDIC (another zopdic.exe),
//            which the user's choice makes the program.
//   names    this system; the bundle as for setting, with the setting: files opened by
//            name as VS Code opens them (the stand-in follows VS Code's order of a
//            user's association, a registered name, then firstLine, and its re-apply
//            of files.encoding on a change of language) must end in the language and
//            encoding their bytes show, and the server must read each dictionary rightly.
//   missing  this system; the bundle as for setting; no zopdic on PATH and no setting:
//            one notification says what to install or set, and no program starts; then
//            the setting names a file that is no program, and then ZOPDIC, each taken
//            at once: the client starts ZOPDIC.
// The bundle is loaded with the stand-in vscode module beside this script. Its client
// must start the program, send it a document with a misspelt reference and put the
// server's diagnostic in its collection; after the author's fix the collection must
// empty, the sample lens's command must write its maxims to the extension's output
// channel, one a line with the seed, and deactivating must end the server quietly.
// LANGUAGE is VS Code's display language, en unless given: with ja, the extension's own
// texts (its notification, the sample's lines) come from its Japanese bundle, each one.
import assert from 'node:assert/strict';
import childProcess from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const [kind, extensionArg, zopdic, workdir, language = 'en'] = process.argv.slice(2);
const cases = {
  setting: { win32: false, setting: true, program: () => zopdic },
  path: { win32: false, setting: false, program: () => 'zopdic' },
  bundled: { win32: true, setting: false, program: (root) => path.join(root, 'bin', 'zopdic.exe') },
  chosen: { win32: true, setting: true, program: () => zopdic },
  missing: { win32: false, setting: false, program: () => zopdic },
  names: { win32: false, setting: true, program: () => zopdic },
};
const run = cases[kind];
assert.ok(run, `no case ${kind}: ${Object.keys(cases).join(', ')}`);
const here = path.dirname(fileURLToPath(import.meta.url));

fs.rmSync(workdir, { recursive: true, force: true });
fs.mkdirSync(workdir, { recursive: true });
// The extension's folder, with a node_modules that holds only the stand-in.
let root;
if (run.win32) {
  root = path.resolve(extensionArg);
} else {
  root = path.join(workdir, 'extension');
  fs.mkdirSync(path.join(root, 'dist'), { recursive: true });
  fs.copyFileSync(extensionArg, path.join(root, 'dist', 'extension.js'));
  // The manifest and the bundles of the extension's texts, from the folder of the bundle.
  const source = path.dirname(path.dirname(extensionArg));
  fs.copyFileSync(path.join(source, 'package.json'), path.join(root, 'package.json'));
  fs.cpSync(path.join(source, 'l10n'), path.join(root, 'l10n'), { recursive: true });
}
if (kind === 'missing') {
  // Only folders without a zopdic: the extension finds none.
  fs.mkdirSync(path.join(workdir, 'empty'));
  process.env.PATH = path.join(workdir, 'empty');
}
if (kind === 'path') {
  fs.mkdirSync(path.join(root, 'bin'));
  fs.writeFileSync(path.join(root, 'bin', 'zopdic.exe'), 'not a program for this system\n');
  process.env.PATH = `${path.dirname(zopdic)}${path.delimiter}${process.env.PATH}`;
}
const expected = run.program(root);
fs.mkdirSync(path.join(root, 'node_modules', 'vscode'), { recursive: true });
fs.copyFileSync(path.join(here, 'vscode_standin.cjs'),
  path.join(root, 'node_modules', 'vscode', 'index.js'));
const require = createRequire(path.join(root, 'dist', 'extension.js'));
const vscode = require('vscode');
const { standin } = vscode;
standin.language = language;
standin.extensionPath = root;
// The extension's own texts in each language.
const texts = {
  en: {
    missing: [/install zopdic/, /set zopdic\.server\.path/],
    sample: (name, seed) => `sample of ${name} (seed ${seed}):`,
  },
  ja: {
    missing: [/zopdic をインストール/, /zopdic\.server\.path に zopdic プログラムを指定してください/],
    sample: (name, seed) => `${name} のサンプル（シード ${seed}）:`,
  },
}[language];
assert.ok(texts, `no texts for the language ${language}`);

// The programs the client starts. Linux runs no .exe itself: one is run by wine, which
// stands in for Windows' own loader; the client sees the process as it would on
// Windows, and nothing else changes.
const spawned = [];
const spawn = childProcess.spawn;
childProcess.spawn = (command, argv, options) => {
  spawned.push(command);
  return command.endsWith('.exe') ? spawn('wine', [command, ...argv], options)
    : spawn(command, argv, options);
};
// The extension and its client as on Windows: both read the system from process.platform.
if (run.win32) Object.defineProperty(process, 'platform', { value: 'win32' });

// Files by name: each ends in the language and encoding that VS Code shows, as its
// bytes have it, and the server reads its dictionary text, with no advice to reopen it.
if (kind === 'names') {
  const sources = createRequire(path.join(here, '..', 'vscode', 'package.json'));
  standin.iconv = sources('iconv-lite');
  standin.useExtension(JSON.parse(fs.readFileSync(path.join(here, '..', 'vscode', 'package.json'))));
  standin.settings['zopdic.server.path'] = zopdic;
  const dictionary = '#ZopDic 1.00\n*Main\n猫と$Gone\n';
  const sjis = standin.iconv.encode(dictionary, 'shiftjis');
  const files = [
    // name, bytes, language and encoding it ends with, a dictionary
    ['mine.txt', Buffer.from(dictionary), 'zopdic-utf8', 'utf8', true],
    ['old.txt', sjis, 'zopdic', 'shiftjis', true],
    ['kakugen.dic', sjis, 'zopdic', 'shiftjis', true],
    ['notes.txt', Buffer.from('メモ\n'), 'plaintext', 'utf8', false],
    ['mine.dic', Buffer.from(dictionary), 'zopdic-utf8', 'utf8', true],
  ];
  // A user's association makes *.dic dictionaries, which the extension's default reads
  // as Shift_JIS: the UTF-8 mine.dic comes back as UTF-8.
  standin.settings['files.associations'] = { '*.dic': 'zopdic' };
  for (const [name, bytes] of files) {
    fs.writeFileSync(path.join(workdir, name), bytes);
    standin.openFile(path.join(workdir, name));
  }
  const extension = require('./extension.js');
  await extension.activate({ subscriptions: [], extensionPath: root, extensionUri: vscode.Uri.file(root) });
  const heard = (d) => standin.collections.some((c) => c.get(d.uri).some((x) => x.message.includes('$Gone')));
  const guard = setTimeout(() => {
    console.error(`names: no diagnostics within a minute\n${JSON.stringify(standin.messages)}`);
    process.exit(1);
  }, 60000);
  for (const [name, , language, encoding, isDictionary] of files) {
    const d = standin.documentOf(path.join(workdir, name));
    assert.deepEqual([name, d.languageId, d.encoding], [name, language, encoding]);
    if (!isDictionary) continue;
    assert.equal(d.text, dictionary, `${name} reads as other characters`);
    await new Promise((resolve) => {
      const look = () => (heard(d) ? resolve() : setTimeout(look, 20));
      look();
    });
    const all = standin.collections.flatMap((c) => c.get(d.uri));
    assert.ok(!all.some((x) => /did not read this file/.test(x.message)), `${name}: ${JSON.stringify(all)}`);
  }
  await extension.deactivate();
  clearTimeout(guard);
  console.log(`names: ${files.map(([n, , l, e]) => `${n} ${l} ${e}`).join(', ')}`);
  process.exit(0);
}

const text = '#ZopDic 1.00\n*Main\n$Thnig\n*Thing\nx\n';
const file = path.join(workdir, 'typo.dic');
fs.writeFileSync(file, text);
// On Windows the file is on a drive: wine's Z: is the root of this system, and VS Code
// writes a drive in its URIs with the letter in lower case and the colon escaped.
const uri = run.win32 ? `file:///z%3A${pathToFileURL(file).pathname}` : pathToFileURL(file).href;
const document = {
  uri: vscode.Uri.parse(uri),
  fileName: run.win32 ? `z:${file.replaceAll('/', '\\')}` : file,
  languageId: 'zopdic',
  version: 1,
  isUntitled: false,
  isClosed: false,
  isDirty: false,
  eol: 1,
  text,
  getText() { return this.text; },
  get lineCount() { return this.text.split('\n').length; },
};
standin.documents.push(document);
if (run.setting) standin.settings['zopdic.server.path'] = zopdic;

// Resolves with the document's diagnostics once `ready` holds for them.
function diagnostics(ready) {
  return new Promise((resolve) => {
    const look = () => {
      const list = standin.collections.flatMap((c) => c.get(document.uri));
      if (!ready(list)) return false;
      resolve(list);
      return true;
    };
    if (look()) return;
    const d = standin.diagnosticsChanged.event(() => look() && d.dispose());
  });
}

// What the client said, for when something is missing.
function report() {
  return `\nshown: ${JSON.stringify(standin.messages)}\noutput:\n${standin.output.join('')}` +
    `\nnames the stand-in lacks: ${[...standin.unknown].join(' ') || 'none'}`;
}
// A client whose server fails may leave a promise of its own rejected: say what the
// client said then.
process.on('unhandledRejection', (error) => {
  console.error(`the client failed: ${error?.message ?? error}\nstarted: ${spawned.join(' ')}` +
    report());
  process.exit(1);
});
// A client that never starts must end the test rather than hang it.
const guard = setTimeout(() => {
  console.error(`no diagnostics came within a minute${report()}`);
  process.exit(1);
}, 60000);

// The user changes zopdic.server.path to program, as VS Code tells an extension of it.
function setProgram(program) {
  standin.settings['zopdic.server.path'] = program;
  const changed = ['zopdic', 'zopdic.server', 'zopdic.server.path'];
  standin.workspaceEvents.onDidChangeConfiguration.fire({
    affectsConfiguration: (section) => changed.includes(section),
  });
}

// Resolves once `ready` holds, looked at every 20 ms.
function until(ready) {
  return new Promise((resolve) => {
    const look = () => (ready() ? resolve() : setTimeout(look, 20));
    look();
  });
}

const extension = require('./extension.js');
const context = { subscriptions: [], extensionPath: root, extensionUri: vscode.Uri.file(root) };
await extension.activate(context);
if (kind === 'missing') {
  assert.deepEqual(spawned, [], 'a program was started');
  assert.equal(standin.messages.length, 1, `not one notification${report()}`);
  const [severity, shown] = standin.messages[0];
  assert.equal(severity, 'error');
  for (const text of texts.missing) assert.match(shown, text);
  // A file that is no program: the client cannot start it and says so once.
  const notProgram = path.join(workdir, 'not-a-program');
  fs.writeFileSync(notProgram, 'not a program\n', { mode: 0o644 });
  setProgram(notProgram);
  await until(() => spawned.length === 1 && standin.messages.length === 2);
  assert.deepEqual(spawned, [notProgram]);
  // The program itself: the client starts it at once.
  standin.messages.length = 0;
  setProgram(zopdic);
  await until(() => spawned.length === 2);
}
assert.deepEqual(spawned.slice(-1), [expected], 'the client started another program');
assert.deepEqual(standin.messages, [], `the extension showed an error${report()}`);

const found = await diagnostics((list) => list.length > 0);
const typo = found.find((d) => d.message.includes('$Thnig'));
assert.ok(typo, `no diagnostic for $Thnig among ${JSON.stringify(found)}${report()}`);
// The server's own text is in the language the client asked for, its own concern.
if (language === 'en') assert.match(typo.message, /did you mean \$Thing\?/);
assert.equal(typo.severity, vscode.DiagnosticSeverity.Warning);
assert.deepEqual([typo.range.start, typo.range.end],
  [new vscode.Position(2, 0), new vscode.Position(2, 6)]);
// The server's capabilities became the editor's features for zopdic documents.
const features = standin.registered.map(([name]) => name);
for (const name of ['languages.registerDefinitionProvider', 'languages.registerHoverProvider',
  'languages.registerCompletionItemProvider', 'languages.registerRenameProvider']) {
  assert.ok(features.includes(name), `no ${name} among ${features.join(' ')}`);
}

// The author mends the reference; the client sends the change and the problem goes.
const at = text.indexOf('Thnig');
document.text = text.replace('Thnig', 'Thing');
document.version = 2;
standin.workspaceEvents.onDidChangeTextDocument.fire({
  document,
  reason: undefined,
  contentChanges: [{ range: new vscode.Range(2, 1, 2, 6), rangeOffset: at, rangeLength: 5,
    text: 'Thing' }],
});
const mended = await diagnostics((list) => !list.some((d) => d.message.includes('$Thnig')));
assert.deepEqual(mended, [], `problems are left after the fix${report()}`);

// The author clicks the sample lens: VS Code runs the command with the lens's arguments.
const sample = standin.registered.find(([name, command]) =>
  name === 'commands.registerCommand' && command === 'zopdic.sample');
assert.ok(sample, `no command zopdic.sample among ${JSON.stringify(standin.registered.map(([name, command]) => [name, typeof command === "string" ? command : ""]))}${report()}`);
const answer = await sample[2](document.uri.toString());
assert.deepEqual(answer.maxims, ['x', 'x', 'x']);
assert.match(answer.seed, /^[0-9]+$/);
const written = standin.output.filter((t) => t.startsWith('[zopdic samples] '))
  .map((t) => t.slice('[zopdic samples] '.length)).join('');
assert.equal(written, `${texts.sample('typo.dic', answer.seed)}\nx\nx\nx\n\n`);
assert.deepEqual(standin.messages, [], `the sample was also notified${report()}`);

await extension.deactivate();
clearTimeout(guard);
assert.deepEqual(standin.messages, [], `the client showed a message${report()}`);
assert.deepEqual([...standin.untranslated], [], `texts without their ${language} form`);
console.log(`${kind} (${language}): the client started ${expected}, which reported "${typo.message}"`);
