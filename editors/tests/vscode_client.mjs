// Runs the bundled extension as VS Code would: vscode_client.mjs BUNDLE ZOPDIC WORKDIR
// BUNDLE (dist/extension.js, with vscode-languageclient inside) is loaded with the
// stand-in vscode module beside this script, and activated with the user setting
// zopdic.server.path set to ZOPDIC. Its client then starts the server, sends it a
// document with a misspelt reference and must put the server's diagnostic in its
// collection; after the author's fix the collection must empty, and deactivating
// must end the server.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const [bundle, zopdic, workdir] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));

// The extension beside a node_modules that holds only the stand-in.
fs.rmSync(workdir, { recursive: true, force: true });
fs.mkdirSync(path.join(workdir, 'node_modules', 'vscode'), { recursive: true });
fs.copyFileSync(bundle, path.join(workdir, 'extension.js'));
fs.copyFileSync(path.join(here, 'vscode_standin.cjs'),
  path.join(workdir, 'node_modules', 'vscode', 'index.js'));
const require = createRequire(path.join(workdir, 'extension.js'));
const vscode = require('vscode');
const { standin } = vscode;

const text = '#ZopDic 1.00\n*Main\n$Thnig\n*Thing\nx\n';
const file = path.join(workdir, 'typo.dic');
fs.writeFileSync(file, text);
const document = {
  uri: vscode.Uri.parse(pathToFileURL(file).href),
  fileName: file,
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
standin.settings['zopdic.server.path'] = zopdic;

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
// A client that never starts must end the test rather than hang it.
const guard = setTimeout(() => {
  console.error(`no diagnostics came within a minute${report()}`);
  process.exit(1);
}, 60000);

const extension = require('./extension.js');
const context = { subscriptions: [], extensionPath: workdir, extensionUri: vscode.Uri.file(workdir) };
await extension.activate(context);
assert.deepEqual(standin.messages, [], `the extension showed an error${report()}`);

const found = await diagnostics((list) => list.length > 0);
const typo = found.find((d) => d.message.includes('$Thnig'));
assert.ok(typo, `no diagnostic for $Thnig among ${JSON.stringify(found)}${report()}`);
assert.match(typo.message, /did you mean \$Thing\?/);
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

await extension.deactivate();
clearTimeout(guard);
assert.deepEqual(standin.messages, [], `the client showed a message${report()}`);
console.log(`the client started ${path.basename(zopdic)}, which reported "${typo.message}"`);
