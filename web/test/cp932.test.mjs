// The module's code page 932 against the native build's: every byte pair from Shift_JIS
// and every character to it, converted by both, with the same output and the same
// report of every place that does not convert.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { engine, native, skip } from './helpers.mjs';

const zop = skip ? null : await engine();
const dec = new TextDecoder();
const dir = mkdtempSync(join(tmpdir(), 'zop-cp932-'));
after(() => rmSync(dir, { recursive: true, force: true }));

// What the native zopdic convert makes of bytes: its output, or the places it reports.
function nativeConvert(bytes, toUtf8) {
  writeFileSync(join(dir, 'in'), bytes);
  const r = native(['convert', ...(toUtf8 ? ['--to-utf8'] : []), 'in'], { cwd: dir });
  const problems = dec.decode(r.stderr).split('\n').filter((l) => l.startsWith('in:')).map((l) => {
    const [, line, column, severity, message] = /^in:(\d+):(\d+): (error|warning): (.*)$/.exec(l);
    return { line: Number(line), column: Number(column), severity, message };
  });
  return { status: r.status, output: new Uint8Array(r.stdout), problems };
}

function moduleConvert(z, bytes, toUtf8) {
  try {
    const r = z.convert(bytes, { toUtf8 });
    const output = toUtf8 ? new TextEncoder().encode(r.output) : r.output;
    return { status: 0, output, problems: r.warnings };
  } catch (e) {
    if (!(e instanceof zop.ConvertError)) throw e;
    return { status: 1, output: new Uint8Array(0), problems: e.problems };
  }
}

// What zopdic prints of them.
const strip = (problems) => problems.map(({ line, column, severity, message }) => ({ line, column, severity, message }));

// Lines converted by both: first all of them, for the reports, then those without a
// problem, for the output. lines are Uint8Arrays without their line feed.
function agree(z, lines, toUtf8) {
  const join = (ls) => {
    const out = new Uint8Array(ls.reduce((n, l) => n + l.length + 1, 0));
    let at = 0;
    for (const l of ls) {
      out.set(l, at);
      out[at + l.length] = 10;
      at += l.length + 1;
    }
    return out;
  };
  const all = join(lines);
  const n = nativeConvert(all, toUtf8);
  const m = moduleConvert(z, all, toUtf8);
  assert.equal(m.problems.length, n.problems.length);
  assert.deepEqual(strip(m.problems), n.problems);
  assert.equal(m.status, n.status);
  const bad = new Set(n.problems.filter((p) => p.severity === 'error').map((p) => p.line));
  const good = join(lines.filter((_, i) => !bad.has(i + 1)));
  const n2 = nativeConvert(good, toUtf8);
  const m2 = moduleConvert(z, good, toUtf8);
  assert.equal(n2.status, 0);
  assert.equal(m2.status, 0);
  assert.deepEqual(m2.output, n2.output);
  return bad.size;
}

test('every byte pair from Shift_JIS', { skip }, async () => {
  const z = await zop.createZop();
  const lines = [];
  for (let a = 0; a < 256; a++) {
    if (a === 10) continue;
    lines.push(new Uint8Array([a]));
    for (let b = 0; b < 256; b++) if (b !== 10) lines.push(new Uint8Array([a, b]));
  }
  const refused = agree(z, lines, true);
  assert.ok(refused > 1000 && refused < lines.length - 9000, `${refused} lines refused`);
});

test('every character to Shift_JIS', { skip }, async () => {
  const z = await zop.createZop();
  const enc = new TextEncoder();
  for (let plane = 0; plane <= 16; plane++) {
    const lines = [];
    for (let cp = plane << 16; cp < (plane + 1) << 16; cp++) {
      if (cp === 10 || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
      lines.push(enc.encode(String.fromCodePoint(cp)));
    }
    agree(z, lines, false);
  }
});
