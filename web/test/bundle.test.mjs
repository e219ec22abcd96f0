// The npm package in a page bundled by esbuild, as the README tells a browser user to do:
// the packed tarball installed offline, `esbuild --bundle` with nothing left external,
// the module's .wasm copied beside the bundle, and the page run in headless Chromium from
// a server on 127.0.0.1. esbuild and puppeteer-core are those of the playground
// (`npm ci` in playground/).
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';

import { native, packageDir, sampleDic, sampleText, skip as moduleSkip, sourceDir } from './helpers.mjs';

const playground = join(sourceDir, 'playground');
const esbuild = join(playground, 'node_modules', '.bin', 'esbuild');
const browser = await import(pathToFileURL(join(playground, 'browser.mjs')).href);

async function why() {
  if (moduleSkip) return moduleSkip;
  if (!existsSync(esbuild)) return `esbuild is not installed (run npm ci in playground/): ${esbuild}`;
  return browser.missing();
}
const skip = (await why()) ?? false;
if (skip) console.log(`SKIP: ${skip}`);

// The page: a sample for a seed, and a maxim from load and make.
const page = [
  "import { createZop } from 'zop-engine';",
  'try {',
  '  const zop = await createZop();',
  "  const dic = new Uint8Array(await (await fetch('kakugen.dic')).arrayBuffer());",
  '  const { runs } = zop.sample(dic, { seed: 1, count: 5 });',
  '  zop.load(dic);',
  '  window.result = { sample: runs.map((r) => r.maxim), maxim: zop.make() };',
  '} catch (e) {',
  '  window.result = { error: String(e) };',
  '}',
].join('\n');

let dir, server, chromium;
before(async () => {
  if (skip) return;
  dir = mkdtempSync(join(tmpdir(), 'zop-bundle-'));
  const env = { ...process.env, npm_config_cache: join(dir, 'cache'), npm_config_update_notifier: 'false' };
  execFileSync('npm', ['pack', '--pack-destination', dir, packageDir], { cwd: dir, env, stdio: 'ignore' });
  const tarball = readdirSync(dir).find((n) => n.endsWith('.tgz'));
  const app = join(dir, 'app');
  mkdirSync(app);
  execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', join(dir, tarball)],
    { cwd: app, env, stdio: 'ignore' });
  writeFileSync(join(app, 'app.js'), page);
  const built = spawnSync(esbuild, ['app.js', '--bundle', '--format=esm', '--outdir=dist'],
    { cwd: app, encoding: 'utf8' });
  assert.equal(built.status, 0, built.stderr);
  // The copy step: esbuild leaves the module's .wasm where it was.
  copyFileSync(join(app, 'node_modules', 'zop-engine', 'zop-module.wasm'), join(app, 'dist', 'zop-module.wasm'));
  writeFileSync(join(app, 'dist', 'index.html'),
    '<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,"><script type="module" src="app.js"></script>\n');
  copyFileSync(sampleDic, join(app, 'dist', 'kakugen.dic'));
  // The same package in esbuild's default format, an IIFE: no ES module, and so no
  // import.meta.url to find the .wasm by.
  writeFileSync(join(app, 'iife.js'), "import { createZop } from 'zop-engine';\n" +
    'createZop().then(() => { window.result = {}; }, (e) => { window.result = { error: String(e) }; });\n');
  const iife = spawnSync(esbuild, ['iife.js', '--bundle', '--outdir=dist'], { cwd: app, encoding: 'utf8' });
  assert.equal(iife.status, 0, iife.stderr);
  writeFileSync(join(app, 'dist', 'iife.html'),
    '<!doctype html><meta charset="utf-8"><link rel="icon" href="data:,"><script src="iife.js"></script>\n');
  server = await browser.serve(join(app, 'dist'));
  chromium = await browser.launch();
});

after(async () => {
  await chromium?.close();
  await server?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

test('a page bundled by esbuild makes the maxims of the native zopdic in Chromium', { skip }, async () => {
  const tab = await chromium.browser.newPage();
  const failures = [];
  tab.on('pageerror', (e) => failures.push(String(e)));
  tab.on('response', (r) => { if (r.status() >= 400) failures.push(`${r.status()} ${r.url()}`); });
  await tab.goto(server.url);
  await tab.waitForFunction(() => window.result, { timeout: 30000 });
  const result = await tab.evaluate(() => window.result);
  assert.deepEqual(failures, []);
  assert.equal(result.error, undefined);
  const golden = native(['sample', '--seed', '1', '-n', '5', sampleDic]);
  assert.equal(sampleText(result.sample.map((maxim) => ({ maxim }))), new TextDecoder().decode(golden.stdout));
  assert.ok(result.maxim.length > 0);
  assert.doesNotMatch(result.maxim, /\uFFFD/);
});

test("a bundle in esbuild's default format says at createZop what to do", { skip }, async () => {
  const tab = await chromium.browser.newPage();
  await tab.goto(`${server.url}iife.html`);
  await tab.waitForFunction(() => window.result, { timeout: 30000 });
  const { error } = await tab.evaluate(() => window.result);
  assert.match(error, /^Error: zop-engine: cannot locate zop-module\.wasm: import\.meta\.url is (undefined|'').*esbuild --format=esm/);
});
