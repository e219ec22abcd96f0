// Packages the extension: node pack.mjs [OUT.vsix [ZOPDIC_EXE]]
// With ZOPDIC_EXE, the package is the one for Windows on x64 (vsce's target win32-x64),
// carrying that program as bin/zopdic.exe; without it, the package for every other
// system, with no program. Each is made from a copy of this folder, so that a program
// left in the folder never slips into the other package, and the licence's text goes
// in where the folder has a link to it. OUT is zopdic-VERSION.vsix unless given.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

if (process.argv.length > 4) {
  console.error('usage: node pack.mjs [OUT.vsix [ZOPDIC_EXE]]');
  process.exit(2);
}
const here = path.dirname(fileURLToPath(import.meta.url));
const { version } = JSON.parse(fs.readFileSync(path.join(here, 'package.json'), 'utf8'));
const [out = `zopdic-${version}.vsix`, server] = process.argv.slice(2);
const vsce = path.join(here, 'node_modules', '.bin', 'vsce');
if (!fs.existsSync(vsce)) {
  console.error(`pack.mjs: ${vsce} is missing: run npm ci in ${here}`);
  process.exit(1);
}
if (server && !fs.statSync(server, { throwIfNoEntry: false })?.isFile()) {
  console.error(`pack.mjs: ${server}: no such program`);
  process.exit(1);
}

// What a build or an earlier package left in the folder stays out of the copy.
const left = new Set(['node_modules', 'dist', 'bin']);
const stage = fs.mkdtempSync(path.join(os.tmpdir(), 'zopdic-vsix-'));
let status = 1;
try {
  fs.cpSync(here, stage, {
    recursive: true,
    dereference: true,
    filter: (from) => {
      const name = path.relative(here, from);
      return !left.has(name.split(path.sep)[0]) && !name.endsWith('.vsix');
    },
  });
  fs.symlinkSync(path.join(here, 'node_modules'), path.join(stage, 'node_modules'));
  const args = ['package', '--no-dependencies', '--allow-missing-repository',
    '--out', path.resolve(out)];
  if (server) {
    fs.mkdirSync(path.join(stage, 'bin'));
    fs.copyFileSync(server, path.join(stage, 'bin', 'zopdic.exe'));
    args.push('--target', 'win32-x64');
  }
  const run = spawnSync(vsce, args, { cwd: stage, stdio: ['ignore', 'inherit', 'inherit'] });
  status = run.status ?? 1;
} finally {
  fs.rmSync(stage, { recursive: true, force: true });
}
process.exit(status);
