// The npm package as a user gets it: packed, installed offline into an empty folder, and
// used by name from an ES module and from CommonJS; and the package's source folder,
// which has no module to pack.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { packageDir, sampleDic, skip, sourceDir } from './helpers.mjs';

const npmEnv = (dir) => ({ ...process.env, npm_config_cache: join(dir, 'cache'), npm_config_update_notifier: 'false' });

test('npm pack gives a tarball that installs offline and makes maxims from import and require', { skip }, () => {
  const dir = mkdtempSync(join(tmpdir(), 'zop-npm-'));
  try {
    const env = npmEnv(dir);
    const npm = (args, cwd) => execFileSync('npm', args, { cwd, env, encoding: 'utf8' });
    npm(['pack', '--pack-destination', dir, packageDir], dir);
    const tarball = readdirSync(dir).find((n) => n.endsWith('.tgz'));
    assert.match(tarball, /^zop-engine-\d+\.\d+\.\d+\.tgz$/);
    const listed = npm(['pack', '--dry-run', '--json', packageDir], dir);
    const files = JSON.parse(listed)[0].files.map((f) => f.path).sort();
    assert.deepEqual(files, ['README.md', 'index.d.ts', 'index.js', 'node.js', 'package.json', 'zop-module.mjs',
      'zop-module.wasm', 'zop.js']);

    const app = join(dir, 'app');
    mkdirSync(app);
    npm(['install', '--offline', '--no-audit', '--no-fund', join(dir, tarball)], app);
    // As the README shows it: the maxim keeps the dictionary's line break.
    writeFileSync(join(app, 'maxim.mjs'), [
      "import { createZop } from 'zop-engine';",
      "import { readFile } from 'node:fs/promises';",
      'const zop = await createZop();',
      'zop.load(new Uint8Array(await readFile(process.argv[2])));',
      'process.stdout.write(zop.make());',
    ].join('\n'));
    const maxim = execFileSync(process.execPath, ['maxim.mjs', sampleDic], { cwd: app, encoding: 'utf8' });
    assert.match(maxim, /[^\n]\n$/);  // one line break at the end, not two
    assert.doesNotMatch(maxim, /\uFFFD/);

    // require() of an ES module, where this Node does it without a flag.
    writeFileSync(join(app, 'maxim.cjs'), [
      "const { createZop, ConvertError } = require('zop-engine');",
      "const { readFileSync } = require('node:fs');",
      'createZop().then((zop) => {',
      '  zop.load(new Uint8Array(readFileSync(process.argv[2])));',
      "  process.stdout.write(zop.make() + ' ' + typeof ConvertError);",
      '});',
    ].join('\n'));
    if (process.features.require_module) {
      const r = spawnSync(process.execPath, ['maxim.cjs', sampleDic], { cwd: app, encoding: 'utf8' });
      assert.equal(r.status, 0, r.stderr);
      assert.match(r.stdout, /[^\n]\n function$/);
    } else {
      console.log(`SKIP: node ${process.version} has no require() of ES modules without a flag`);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('npm pack of the source folder fails and names the command that builds the package', { skip }, () => {
  const dir = mkdtempSync(join(tmpdir(), 'zop-npm-'));
  try {
    const r = spawnSync('npm', ['pack', '--pack-destination', dir, join(sourceDir, 'web')],
      { cwd: dir, env: npmEnv(dir), encoding: 'utf8' });
    assert.notEqual(r.status, 0);
    assert.match(r.stderr, /zop-module\.wasm is missing.*cmake --workflow --preset wasm && npm pack build-wasm\/web\/package/);
    assert.deepEqual(readdirSync(dir).filter((n) => n.endsWith('.tgz')), []);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
