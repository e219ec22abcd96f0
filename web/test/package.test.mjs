// The npm package as a user gets it: packed, installed offline into an empty folder,
// and imported by name to print a maxim.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { packageDir, sampleDic, skip } from './helpers.mjs';

test('npm pack gives a tarball that installs offline and prints a maxim', { skip }, () => {
  const dir = mkdtempSync(join(tmpdir(), 'zop-npm-'));
  try {
    const env = { ...process.env, npm_config_cache: join(dir, 'cache'), npm_config_update_notifier: 'false' };
    const npm = (args, cwd) => execFileSync('npm', args, { cwd, env, encoding: 'utf8' });
    npm(['pack', '--pack-destination', dir, packageDir], dir);
    const tarball = readdirSync(dir).find((n) => n.endsWith('.tgz'));
    assert.match(tarball, /^zop-engine-\d+\.\d+\.\d+\.tgz$/);
    const listed = npm(['pack', '--dry-run', '--json', packageDir], dir);
    const files = JSON.parse(listed)[0].files.map((f) => f.path).sort();
    assert.deepEqual(files, ['README.md', 'index.d.ts', 'index.js', 'package.json', 'zop-module.mjs',
      'zop-module.wasm']);

    const app = join(dir, 'app');
    execFileSync('mkdir', ['-p', app]);
    npm(['install', '--offline', '--no-audit', '--no-fund', join(dir, tarball)], app);
    writeFileSync(join(app, 'maxim.mjs'), [
      "import { createZop } from 'zop-engine';",
      "import { readFile } from 'node:fs/promises';",
      'const zop = await createZop();',
      'zop.load(new Uint8Array(await readFile(process.argv[2])));',
      'console.log(zop.make());',
    ].join('\n'));
    const maxim = execFileSync(process.execPath, ['maxim.mjs', sampleDic], { cwd: app, encoding: 'utf8' });
    assert.ok(maxim.trim().length > 0);
    assert.doesNotMatch(maxim, /\uFFFD|null/);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
