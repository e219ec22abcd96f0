// Checks a packaged extension: vsix_check.mjs VSIX NODE_MODULES [ZOPDIC_EXE]
// The .vsix must hold the manifest, the grammar and the licence; the manifest must
// give dictionaries Shift_JIS as their encoding, and each of its %key% texts must be in
// English and Japanese (package.nls.json, package.nls.ja.json), the Japanese bundle of
// the extension's own texts must be where its "l10n" says, for a VS Code that reads it
// (1.73 or later); its one bundled script must load
// on its own (with a stand-in for the vscode module, which only VS Code provides) and
// export activate and deactivate. With ZOPDIC_EXE it must be the package for Windows
// on x64 and carry that program as bin/zopdic.exe; without, the package for any
// system, with no program in it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const [vsix, nodeModules, server] = process.argv.slice(2);
const require = createRequire(path.join(nodeModules, 'index.js'));
const yauzl = require('yauzl');

function readEntries(file) {
  return new Promise((resolve, reject) => {
    const entries = new Map();
    yauzl.open(file, { lazyEntries: true }, (error, zip) => {
      if (error) return reject(error);
      zip.on('entry', (entry) => {
        zip.openReadStream(entry, (e, stream) => {
          if (e) return reject(e);
          const chunks = [];
          stream.on('data', (c) => chunks.push(c));
          stream.on('end', () => {
            entries.set(entry.fileName, Buffer.concat(chunks));
            zip.readEntry();
          });
        });
      });
      zip.on('end', () => resolve(entries));
      zip.on('error', reject);
      zip.readEntry();
    });
  });
}

const entries = await readEntries(vsix);
for (const name of ['extension/package.json', 'extension/dist/extension.js',
  'extension/syntaxes/zopdic.tmLanguage.json', 'extension/language-configuration.json',
  'extension/LICENSE.txt']) {
  assert.ok(entries.has(name), `${vsix} has no ${name}`);
}
assert.ok(![...entries.keys()].some((n) => n.includes('node_modules/')),
  'the bundle is the whole client: no node_modules in the package');
const manifest = JSON.parse(entries.get('extension/package.json'));
assert.equal(manifest.license, 'MIT');
// The manifest's texts in each language, as VS Code puts them in: every %key% of the
// manifest has its text in every package.nls file, and those have no other keys.
const keys = new Set();
JSON.stringify(manifest, (k, v) => {
  if (typeof v === 'string' && /^%.+%$/.test(v)) keys.add(v.slice(1, -1));
  return v;
});
assert.ok(keys.size > 0, 'the manifest has no %key% texts');
for (const name of ['extension/package.nls.json', 'extension/package.nls.ja.json']) {
  assert.ok(entries.has(name), `${vsix} has no ${name}`);
  const texts = JSON.parse(entries.get(name));
  assert.deepEqual(Object.keys(texts).sort(), [...keys].sort(), `the keys of ${name}`);
  for (const [key, text] of Object.entries(texts)) {
    assert.ok(typeof text === 'string' && text !== '', `${name}: ${key} has no text`);
  }
}
// vscode.l10n, which reads the bundles, came with VS Code 1.73: the lowest VS Code that
// the extension asks for must have it.
const lowest = /^[\^~>=]*(\d+)\.(\d+)/.exec(manifest.engines.vscode);
assert.ok(lowest && (+lowest[1] > 1 || +lowest[2] >= 73),
  `engines.vscode ${manifest.engines.vscode} allows a VS Code without vscode.l10n (1.73)`);
const ja = `extension/${path.posix.normalize(manifest.l10n)}/bundle.l10n.ja.json`;
assert.ok(entries.has(ja), `${vsix} has no ${ja}, the bundle of the extension's texts`);
assert.ok(Object.keys(JSON.parse(entries.get(ja))).length > 0, `${ja} is empty`);
// Files known as dictionaries by their names are read and written as Shift_JIS.
assert.deepEqual(manifest.contributes.configurationDefaults,
  { '[zopdic]': { 'files.encoding': 'shiftjis' } });
assert.match(entries.get('extension/LICENSE.txt').toString(), /^MIT License/);

// The platform the gallery and VS Code take the package for, and the program it carries.
const target = /<Identity [^>]*TargetPlatform="([^"]*)"/.exec(entries.get('extension.vsixmanifest'));
const programs = [...entries.keys()].filter((n) => n.startsWith('extension/bin/'));
if (server) {
  assert.equal(target?.[1], 'win32-x64', 'the package is not the one for win32-x64');
  assert.deepEqual(programs, ['extension/bin/zopdic.exe']);
  assert.ok(entries.get('extension/bin/zopdic.exe').equals(fs.readFileSync(server)),
    `bin/zopdic.exe is not ${server}`);
} else {
  assert.equal(target, null, `the package is for ${target?.[1]} alone`);
  assert.deepEqual(programs, [], 'the package for every system carries a program');
}

const unpacked = fs.mkdtempSync(path.join(path.dirname(vsix), 'unpacked-'));
fs.writeFileSync(path.join(unpacked, 'extension.js'), entries.get('extension/dist/extension.js'));
fs.mkdirSync(path.join(unpacked, 'node_modules', 'vscode'), { recursive: true });
// Whatever the client takes from vscode while it loads is a class that gives more of
// the same.
fs.writeFileSync(path.join(unpacked, 'node_modules', 'vscode', 'index.js'),
  'const stub = () => new Proxy(class {}, { get: (t, k) => (k in t ? t[k] : stub()) });\n' +
  'module.exports = stub();\n');
let loaded;
try {
  loaded = createRequire(path.join(unpacked, 'x.js'))('./extension.js');
} catch (error) {
  assert.fail(`the bundled client does not load: ${error.message}`);
}
assert.equal(typeof loaded.activate, 'function');
assert.equal(typeof loaded.deactivate, 'function');
console.log(`${path.basename(vsix)}: ${entries.size} files, the client loads` +
  (server ? ', bin/zopdic.exe for win32-x64' : ', for any system'));
