// open(): a file as an editor opens it, its encoding recognised as zopdic check
// recognises it.
import assert from 'node:assert/strict';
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
    // A byte that is no character, and a lead byte that the line ends after.
    [bytes('#ZopDic 1.00\n*Main\na', [0x80], 'b', [0x82], '\n'), '#ZopDic 1.00\n*Main\na\uFFFDb\uFFFD\n', false,
      [{ line: 3, column: 2, severity: 'error', code: 'not-shift-jis' },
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
