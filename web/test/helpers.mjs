// helpers.mjs -- what the module's tests share: the package as built, the native zopdic
// for the golden runs, and the dictionaries of the fixtures.
import { spawnSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

export const packageDir = process.env.ZOP_PACKAGE_DIR ?? '';
export const zopdic = process.env.ZOPDIC ?? '';
export const kakugen = process.env.KAKUGEN ?? '';
export const sourceDir = process.env.ZOP_SOURCE_DIR ?? '';

// Why the tests cannot run here, or false.
export const skip = !existsSync(join(packageDir, 'node.js')) || !existsSync(join(packageDir, 'zop-module.wasm'))
  ? `the module is not built in '${packageDir}' (it needs emscripten's emcc: cmake --workflow --preset wasm)`
  : !existsSync(zopdic) ? `the native zopdic is not built at '${zopdic}'` : false;
if (skip) console.log(`SKIP: ${skip}`);

export async function engine() {
  return import(pathToFileURL(join(packageDir, 'node.js')).href);
}

// Runs the native zopdic; stdout and stderr as bytes.
export function native(args, options = {}, program = zopdic) {
  const r = spawnSync(program, args, { maxBuffer: 1 << 30, ...options });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

export const engineData = join(sourceDir, 'tests', 'data');
export const zopdicData = join(engineData, 'zopdic');
export const sampleDic = join(sourceDir, 'kakugen.dic');

function dicFiles(dir) {
  return readdirSync(dir).filter((n) => n.endsWith('.dic')).sort().map((n) => join(dir, n));
}

// Every fixture of zopdic and of the engine, and the sample dictionary.
export function everyDictionary() {
  return [...dicFiles(zopdicData), ...dicFiles(engineData), sampleDic];
}

export const read = (path) => new Uint8Array(readFileSync(path));

// What zopdic sample writes of the runs: each maxim made, with a line break unless it
// ends in one.
export function sampleText(runs) {
  return runs.filter((r) => r.maxim !== null)
    .map((r) => (r.maxim.endsWith('\n') ? r.maxim : `${r.maxim}\n`)).join('');
}
