// open(): a file as an editor opens it, its encoding recognised as zopdic check
// recognises it.
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { engine, native, read, sampleDic, skip, zopdicData } from './helpers.mjs';

const zop = skip ? null : await engine();
const dec = new TextDecoder();
const bytes = (...parts) => new Uint8Array(parts.flatMap((p) => (typeof p === 'string' ? [...new TextEncoder().encode(p)] : p)));

test('Shift_JIS and UTF-8 files open as their text', { skip }, async () => {
  const z = await zop.createZop();
  const sjis = z.open(read(sampleDic));
  assert.equal(sjis.encoding, 'shift_jis');
  assert.equal(sjis.exact, true);
  assert.equal(sjis.lineEnd, '\r\n');
  assert.deepEqual(sjis.problems, []);
  assert.equal(sjis.text, dec.decode(native(['convert', '--to-utf8', sampleDic]).stdout));

  const path = join(zopdicData, 'utf8.dic');
  const utf8 = z.open(read(path));
  assert.deepEqual([utf8.encoding, utf8.exact, utf8.lineEnd, utf8.problems], ['utf-8', true, '\n', []]);
  assert.equal(utf8.text, dec.decode(read(path)));
});

test('bytes that are no character, and characters that encode back otherwise', { skip }, async () => {
  const z = await zop.createZop();
  const cases = [
    // A byte that is no character, as Windows reads it, and a lead byte that the line ends after.
    [bytes('#ZopDic 1.00\n*Main\na', [0x80], 'b', [0x82], '\n'), '#ZopDic 1.00\n*Main\na\u0080b\uFFFD\n', false,
      [{ line: 3, column: 2, severity: 'warning', code: 'stray-byte' },
        { line: 3, column: 4, severity: 'error', code: 'broken-character' }]],
    // NEC's copy of an IBM extension: the same character, whose own bytes are IBM's.
    [bytes('#ZopDic 1.00\n*Main\n', [0xED, 0x40], '\n'), '#ZopDic 1.00\n*Main\n\u7E8A\n', false,
      [{ line: 3, column: 1, severity: 'warning', code: 'changes-back' }]],
    [bytes('#ZopDic 1.00\n*Main\n', [0x82, 0xA0], '\n'), '#ZopDic 1.00\n*Main\nあ\n', true, []],
    // An IBM extension, whose second byte the library reads apart: exact all the same.
    [bytes('#ZopDic 1.00\n*Main\n', [0xFA, 0x5C], '\n'), '#ZopDic 1.00\n*Main\n\u7E8A\n', true,
      [{ line: 3, column: 1, severity: 'warning', code: 'read-apart' }]],
    // A CR alone, which an editor takes for a line end and saves as one.
    [bytes('#ZopDic 1.00\n*Main\na\rb\n'), '#ZopDic 1.00\n*Main\na\rb\n', false,
      [{ line: 3, column: 2, severity: 'warning', code: 'carriage-return-in-line' }]],
    // CR LF and LF in one file: a save writes the more common throughout.
    [bytes('#ZopDic 1.00\r\n*Main\r\nx\n'), '#ZopDic 1.00\r\n*Main\r\nx\n', false,
      [{ line: 3, column: 2, severity: 'warning', code: 'mixed-line-ends' }]],
  ];
  for (const [data, text, exact, places] of cases) {
    const r = z.open(data);
    assert.equal(r.encoding, 'shift_jis');
    assert.equal(r.text, text);
    assert.equal(r.exact, exact);
    assert.deepEqual(r.problems.map((p) => ({ line: p.line, column: p.column, severity: p.severity, code: p.code })), places);
  }
});

// The bytes that are no character but that the library reads: check warns at each as the
// native zopdic does, open shows what Windows reads, and convert goes to UTF-8 and back.
test('bytes that are no character, through check, open and convert', { skip }, async () => {
  const z = await zop.createZop();
  const rows = [
    [0x80, '\u0080', 'the byte 0x80 is no character of Shift_JIS'],
    [0xA0, '\uF8F0', 'the byte 0xA0 is no character of Shift_JIS'],
    [0xFD, '\uF8F1', 'the byte 0xFD is no character of Shift_JIS'],
    [0xFE, '\uF8F2', 'the byte 0xFE is no character of Shift_JIS'],
    [0xFF, '\uF8F3', 'the byte 0xFF is no character of Shift_JIS'],
  ];
  for (const [byte, windows, told] of rows) {
    const label = `0x${byte.toString(16)}`;
    const data = bytes('#ZopDic 1.00\n*Main\na', [byte], ' ', [0x90, 0x9D], '\n');
    const checked = z.check(data).filter((p) => p.code === 'stray-byte');
    assert.equal(checked.length, 1, label);
    assert.deepEqual([checked[0].line, checked[0].column, checked[0].severity], [3, 2, 'warning'], label);
    assert.ok(checked[0].message.startsWith(told), label);
    const path = join(mkdtempSync(join(tmpdir(), 'zop-stray-')), 'in.dic');
    writeFileSync(path, data);
    const nativeLine = dec.decode(native(['check', path]).stdout).split('\n')[0];
    assert.equal(nativeLine, `${path}:3:2: warning: ${checked[0].message}`, label);
    assert.equal(z.open(data).text, `#ZopDic 1.00\n*Main\na${windows} 雀\n`, label);
    const utf8 = z.convert(data, { toUtf8: true });
    assert.equal(utf8.output, `#ZopDic 1.00\n*Main\na${windows} 雀\n`, label);
    assert.deepEqual(z.convert(utf8.output).output, data, label);
  }
});

// Half a surrogate pair in a string is told as what it was, not as U+FFFD.
test('half a surrogate pair in the string passed', { skip }, async () => {
  const z = await zop.createZop();
  for (const [text, half] of [['#ZopDic 1.00\n*Main\nx\uD800y\n', 'a high surrogate'],
    ['#ZopDic 1.00\n*Main\nx\uDC00y\n', 'a low surrogate']]) {
    const p = z.check(text).find((q) => q.line === 3 && q.column === 2);
    assert.ok(p, half);
    assert.equal(p.code, 'not-utf8');
    assert.ok(p.message.startsWith(`half a character stands here in the string passed: ${half}`), p.message);
    assert.throws(() => z.convert(text), (e) => e.problems.some((q) => q.message === p.message), half);
  }
  // A whole pair stays the character it makes.
  assert.ok(z.check('#ZopDic 1.00\n*Main\n\uD83D\uDE00\n').some((q) => q.message.startsWith('U+1F600')));
});
