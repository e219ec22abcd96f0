// The module against the native workbench: the same maxims for the same seed, loads,
// several instances, the ends of an instance, and dictionaries given as text.
import assert from 'node:assert/strict';
import { writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { engine, everyDictionary, native, read, sampleDic, sampleText, skip, zopdicData } from './helpers.mjs';

const zop = skip ? null : await engine();
const enc = new TextEncoder();
const dec = new TextDecoder();

test('same maxims for the same seed as the native zopdic sample', { skip }, async () => {
  for (const path of everyDictionary()) {
    for (const [seed, count] of [[0, 3], [12345, 20], [0xFFFFFFFF, 5]]) {
      const golden = native(['sample', '--seed', String(seed), '-n', String(count), path]);
      const z = await zop.createZop({ memory: 256 << 20 });
      if (dec.decode(golden.stderr).includes('the library would end the process')) {
        assert.throws(() => z.sample(read(path), { seed, count }), (e) => e.status === 1, path);
        continue;
      }
      const r = z.sample(read(path), { seed, count });
      if (r.result !== 0) {
        assert.equal(golden.status, 1, path);
        assert.equal(golden.stdout.length, 0, path);
        continue;
      }
      assert.equal(r.runs.length, count, path);
      assert.equal(sampleText(r.runs), dec.decode(golden.stdout), `${path} seed ${seed}`);
      assert.equal(golden.status, r.runs.some((run) => run.maxim === null) ? 1 : 0, path);
      const traced = z.sample(read(path), { seed, count, trace: true });
      assert.deepEqual(traced.runs.map((run) => run.maxim), r.runs.map((run) => run.maxim), path);
    }
  }
});

test('a sample from another start tag', { skip }, async () => {
  const z = await zop.createZop();
  const golden = native(['sample', '--seed', '7', '-n', '4', '--start', 'Verb', join(zopdicData, '..', 'worked.dic')]);
  const r = z.sample(read(join(zopdicData, '..', 'worked.dic')), { seed: 7, count: 4, start: 'Verb' });
  assert.equal(sampleText(r.runs), dec.decode(golden.stdout));
  assert.throws(() => z.sample(read(sampleDic), { start: 'NoSuchTag' }), /there is no tag NoSuchTag/);
});

test('a start tag is refused where zopdic sample refuses its name', { skip }, async () => {
  const z = await zop.createZop();
  const worked = join(zopdicData, '..', 'worked.dic');
  for (const [label, start] of [['a hyphen', 'a-b'], ['a space at the end', 'Verb '],
    ['a katakana', '\u30a2'], ['a NUL', 'Ve\0rb'], ['not a string', 5]]) {
    assert.throws(() => z.sample(read(worked), { start }),
      (e) => e instanceof RangeError && /a tag name holds only ASCII letters, digits and underscores/.test(e.message), label);
    if (typeof start === 'string' && !start.includes('\0')) {
      assert.equal(native(['sample', '--start', start, worked]).status, 2, label);
    }
  }
  assert.equal(z.sample(read(worked), { start: '', count: 1, seed: 1 }).runs.length, 1, 'empty: Main');
});

test('load results and their messages', { skip }, async () => {
  const z = await zop.createZop();
  const cases = [
    ['#ZopDic 1.00\n*Main\nhello\n', 0, []],
    ['#ZopDic 0.99\n*Main\nhello\n', 2, []],
    ['#ZopDic 1.00\n*Main\nhello\n*\nworld\n', 4,
      ['名前のないタグがあります。読み込みを中止します。']],
  ];
  for (const [text, result, messages] of cases) {
    assert.deepEqual(z.load(enc.encode(text)), { result, messages }, text);
  }
  // A failed load leaves nothing loaded.
  assert.equal(z.make(), null);
  assert.equal(z.load(read(sampleDic)).result, 0);
  assert.equal(typeof z.make(), 'string');
});

test('load result 3 when the instance runs out of memory for records', { skip }, async () => {
  const z = await zop.createZop({ memory: 16 << 20 });
  const words = Array.from({ length: 400000 }, (_, i) => `w${i}`).join('\n');
  assert.equal(z.load(`#ZopDic 1.00\n*Main\n${words}\n`).result, 3);
  assert.equal(z.make(), null);
  assert.equal(z.load('#ZopDic 1.00\n*Main\nsmall\n').result, 0);
  assert.equal(z.make(), 'small');
  // Data that does not fit in the instance's memory at all is refused before the library,
  // and the dictionary loaded stays.
  assert.throws(() => z.load(new Uint8Array(32 << 20)), (e) => e instanceof RangeError &&
    /the data \(33554432 bytes\) does not fit in the instance's memory/.test(e.message));
  assert.equal(z.make(), 'small');
});

test('createZop refuses a memory that is not a number of bytes within its bounds', { skip }, async () => {
  const bounds = 'from 4194304 (4 MiB) to 2147418112 (2 GiB less 64 KiB)';
  const cases = [
    ['not a number', NaN, TypeError, 'NaN'],
    ['a string', '8M', TypeError, "'8M'"],
    ['an object', { bytes: 8 << 20 }, TypeError, 'an Object'],
    ['below the smallest', (4 << 20) - 1, RangeError, '4194303'],
    ['zero', 0, RangeError, '0'],
    ['negative', -(8 << 20), RangeError, '-8388608'],
    ['above the largest', 2 ** 31, RangeError, '2147483648'],
    ['infinite', Infinity, RangeError, 'Infinity'],
  ];
  for (const [label, memory, type, shown] of cases) {
    await assert.rejects(zop.createZop({ memory }), (e) => e instanceof type &&
      e.message === `zop-engine: the option memory is a number of bytes ${bounds}, not ${shown}`, label);
  }
  // The bounds themselves are taken.
  for (const memory of [4 << 20, 2 ** 31 - 65536]) {
    const z = await zop.createZop({ memory });
    assert.equal(z.load('#ZopDic 1.00\n*Main\nx\n').result, 0, String(memory));
  }
});

test('createZop refuses options that are not an object of options', { skip }, async () => {
  for (const [label, options, shown] of [['a string', 'x', "'x'"], ['a number', 5, '5'],
    ['an array', [], 'an Array'], ['a boolean', true, 'boolean true']]) {
    await assert.rejects(zop.createZop(options), (e) => e instanceof TypeError &&
      e.message === `zop-engine: createZop takes an object of options ({ memory }), not ${shown}`, label);
  }
  for (const options of [undefined, null, {}]) assert.ok(await zop.createZop(options));
});

test('checkListed lists at most so many problems of a kind and counts the rest', { skip }, async () => {
  const z = await zop.createZop();
  // 250 references to undeclared tags and 3 tags without words.
  const refs = Array.from({ length: 250 }, (_, i) => `$U${i}`).join('\n');
  const dic = `#ZopDic 1.00\n*Main\n${refs}\n$A$B$C\n*A\n*B\n*C\n`;
  const all = z.check(dic);
  for (const [label, shown, listed, hidden] of [
    ['200, as the editors show', undefined, 200, 50], ['10', 10, 10, 240], ['all', Infinity, 250, 0]]) {
    const r = z.checkListed(dic, shown === undefined ? {} : { shown });
    const undeclared = r.problems.filter((p) => p.code === 'undeclared-tag');
    assert.equal(undeclared.length, listed, label);
    assert.deepEqual(undeclared, all.filter((p) => p.code === 'undeclared-tag').slice(0, listed), label);
    assert.equal(r.problems.filter((p) => p.code !== 'undeclared-tag').length,
      all.filter((p) => p.code !== 'undeclared-tag').length, label);
    assert.deepEqual(r.unlisted.map((u) => [u.hidden, u.problem]),
      hidden ? [[hidden, all.filter((p) => p.code === 'undeclared-tag')[listed]]] : [], label);
  }
  assert.throws(() => z.checkListed(dic, { shown: 0 }), RangeError);
});

test("the language server's editing help: completions, definition and outline, at string indexes", { skip }, async () => {
  const z = await zop.createZop();
  // A character outside the BMP and Japanese before the places: indexes, not bytes.
  const text = '#ZopDic 1.00\n# 😀 猫\n*Main\n猫 $Ani and $Food\n+Animal\nneko\n-Food\nsushi\nramen\n';
  const at = text.indexOf('$Ani') + 4;
  const c = z.completions(text, at);
  assert.equal(text.slice(c.from, c.to), 'Ani');
  assert.deepEqual(c.items.map((i) => i.name).sort(), ['Animal', 'Food', 'Main']);
  assert.equal(z.completions(text, text.indexOf('neko')).items.length, 0, 'in a word, no reference');
  const d = z.definition(text, text.indexOf('$Food') + 2);
  assert.equal(text.slice(d.from, d.to), 'Food');
  assert.equal(d.from, text.indexOf('-Food') + 1);
  assert.equal(z.definition(text, text.indexOf('sushi')), null);
  const outline = z.outline(text);
  assert.deepEqual(outline.map((s) => [s.name, s.kind, text.slice(s.nameFrom, s.nameTo)]),
    [['Main', '*', 'Main'], ['Animal', '+', 'Animal'], ['Food', '-', 'Food']]);
  assert.ok(text.slice(outline[2].from, outline[2].to).startsWith('-Food\nsushi'));
  assert.match(outline[2].detail, /2 words/);
  assert.throws(() => z.outline(new Uint8Array(1)), TypeError);
  assert.throws(() => z.completions(text, text.length + 1), RangeError);
});

test("the language server's rename with its refusals, and its quick fixes", { skip }, async () => {
  const z = await zop.createZop();
  const text = '#ZopDic 1.00\n*Main\n猫 $Animal と $Animal\n*Animal\nneko\n*Other\n$Anmal\n';
  const apply = (t, edits) => [...edits].reverse().reduce((s, e) => s.slice(0, e.from) + e.text + s.slice(e.to), t);
  const renamed = z.rename(text, text.indexOf('$Animal') + 3, 'Beast');
  assert.equal(apply(text, renamed.edits), text.replaceAll('$Animal', '$Beast').replace('*Animal', '*Beast'));
  for (const [label, name] of [['a name taken', 'Other'], ['no name', 'a-b']]) {
    assert.equal(typeof z.rename(text, text.indexOf('*Animal') + 2, name).refusal, 'string', label);
  }
  const at = text.indexOf('$Anmal');
  const fixes = z.quickFixes(text, at, at + 6);
  const nearest = fixes.find((f) => f.preferred);
  assert.ok(nearest, fixes.map((f) => f.title).join('; '));
  assert.equal(apply(text, nearest.edits), text.replace('$Anmal', '$Animal'));
});

test('a call given no dictionary throws a TypeError and leaves the instance as it was', { skip }, async () => {
  const z = await zop.createZop();
  z.load('#ZopDic 1.00\n*Main\nkept\n');
  const cases = [
    ['load()', () => z.load(), 'the dictionary', 'nothing'],
    ['load(null)', () => z.load(null), 'the dictionary', 'null'],
    ['load(number)', () => z.load(42), 'the dictionary', '42'],
    ['load(ArrayBuffer)', () => z.load(new ArrayBuffer(4)), 'the dictionary', 'an ArrayBuffer'],
    ['sample()', () => z.sample(), 'the dictionary', 'nothing'],
    ['check(null)', () => z.check(null), 'the dictionary', 'null'],
    ['stats()', () => z.stats(), 'the dictionary', 'nothing'],
    ['convert()', () => z.convert(), 'the text', 'nothing'],
  ];
  for (const [label, call, what, shown] of cases) {
    assert.throws(call, (e) => e instanceof TypeError &&
      e.message === `zop-engine: ${what} must be a Uint8Array or a string, not ${shown}`, label);
  }
  assert.equal(z.make(), 'kept');
});

test('make, makeBytes and the messages of a maxim', { skip }, async () => {
  const z = await zop.createZop();
  z.load('#ZopDic 1.00\n*Main\n円$Gone\n');
  assert.deepEqual(z.makeBytes(), new Uint8Array([0x89, 0x7E]));
  assert.deepEqual(z.messages, ['タグ Gone は存在しません。']);
  assert.equal(z.make(), '円');
});

test('two instances hold two dictionaries', { skip }, async () => {
  const [a, b] = await Promise.all([zop.createZop(), zop.createZop()]);
  a.load('#ZopDic 1.00\n*Main\nfrom a\n');
  b.load('#ZopDic 1.00\n*Main\nfrom b\n');
  assert.equal(a.make(), 'from a');
  assert.equal(b.make(), 'from b');
  a.load('#ZopDic 0.1\n');  // a failed load of one leaves the other as it was
  assert.equal(a.make(), null);
  assert.equal(b.make(), 'from b');
});

test('where the library ends the process, the instance ends', { skip }, async () => {
  const cases = [
    // A fixed tag that cannot be prepared, while loading.
    ['prep_cycle.dic', (z, data) => z.load(data), /作成に失敗しました。/],
    // Text memory runs out, while making a maxim.
    ['maxim_size.dic', (z, data) => { z.load(data); z.make(); }, /^(malloc|realloc): Cannot allocate memory$/m],
    ['prep_size.dic', (z, data) => z.sample(data, { seed: 1 }), /^(malloc|realloc): Cannot allocate memory$/m],
  ];
  for (const [name, call, message] of cases) {
    const z = await zop.createZop({ memory: 256 << 20 });
    const data = read(join(zopdicData, name));
    assert.throws(() => call(z, data), (e) => e.status === 1 && message.test(e.message), name);
    assert.throws(() => z.load('#ZopDic 1.00\n*Main\nx\n'), /this instance has ended/, name);
    const fresh = await zop.createZop();
    fresh.load('#ZopDic 1.00\n*Main\nx\n');
    assert.equal(fresh.make(), 'x', name);
  }
});

test('a string is UTF-8 text converted as zopdic convert converts it', { skip }, async () => {
  const z = await zop.createZop();
  const path = join(zopdicData, 'utf8.dic');
  const golden = native(['sample', '--from-utf8', '--seed', '3', '-n', '5', path]);
  const r = z.sample(dec.decode(read(path)), { seed: 3, count: 5 });
  assert.equal(sampleText(r.runs), dec.decode(golden.stdout));
  // The same dictionary as bytes, converted by the native zopdic.
  const sjis = native(['convert', path]).stdout;
  assert.equal(sampleText(z.sample(new Uint8Array(sjis), { seed: 3, count: 5 }).runs), dec.decode(golden.stdout));
});

test('a string that does not convert', { skip }, async () => {
  const z = await zop.createZop();
  const text = '#ZopDic 1.00\n*Main\nsmile 😀 and ☃ and ¥\n';
  const dir = mkdtempSync(join(tmpdir(), 'zop-web-'));
  writeFileSync(join(dir, 'd.txt'), text);
  const golden = native(['convert', 'd.txt'], { cwd: dir });
  rmSync(dir, { recursive: true });
  const lines = dec.decode(golden.stderr).split('\n').filter((l) => l.startsWith('d.txt:'));
  const expected = lines.map((l) => {
    const [, line, column, severity, message] = /^d\.txt:(\d+):(\d+): (error|warning): (.*)$/.exec(l);
    return { line: Number(line), column: Number(column), severity, message };
  });
  assert.equal(expected.length, 3);
  for (const call of [(d) => z.load(d), (d) => z.sample(d), (d) => z.stats(d), (d) => z.convert(d)]) {
    assert.throws(() => call(text), (e) => e instanceof zop.ConvertError &&
      JSON.stringify(e.problems.map(({ line, column, severity, message }) => ({ line, column, severity, message }))) ===
        JSON.stringify(expected) &&
      e.problems.map((p) => p.code).join() === 'no-shift-jis-form,no-shift-jis-form,yen-sign');
  }
  // check reports them and goes on with the rest.
  const problems = z.check(text);
  for (const p of expected) assert.ok(problems.some((q) => q.line === p.line && q.message === p.message), p.message);
});
