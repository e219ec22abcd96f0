// usage: how often a sample's maxims used each word line and each tag, the same counts as
// the native zopdic sample --usage, from the same seed, over every fixture.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { engine, everyDictionary, native, read, skip } from './helpers.mjs';

const zop = skip ? null : await engine();
const dec = new TextDecoder();

test('usage counts as zopdic sample --usage', { skip }, async () => {
  let compared = 0;
  for (const path of everyDictionary()) {
    const golden = native(['sample', '--usage', '--seed', '3', '-n', '200', path]);
    const events = dec.decode(golden.stdout).split('\n').filter((l) => l !== '').map((l) => JSON.parse(l));
    if (events.some((e) => e.kind === 'ended')) continue;  // the library ends the instance there
    const z = await zop.createZop();
    const u = z.usage(read(path), { seed: 3, count: 200 });
    const expected = events.find((e) => e.kind === 'usage');
    if (!expected) {
      assert.deepEqual([u.made, u.words, u.tags], [0, [], []], path);
      continue;
    }
    assert.equal(u.result, 0, path);
    assert.deepEqual({ maxims: u.maxims, made: u.made, words: u.words, tags: u.tags },
      { maxims: expected.maxims, made: expected.made, words: expected.words, tags: expected.tags }, path);
    compared += 1;
  }
  assert.ok(compared > 10, `only ${compared} dictionaries were compared`);
});

test('usage of a fixed tag counts its words as often as its text is given', { skip }, async () => {
  const z = await zop.createZop();
  const u = z.usage('#ZopDic 1.00\n*Main\n$A $A\n+A\nx\n+Lone\ny\n', { count: 10, seed: 1 });
  assert.deepEqual(u.words, [{ line: 3, count: 10 }, { line: 5, count: 20 }]);
  assert.deepEqual(u.tags.map((t) => [t.tag, t.count, t.used, t.words]),
    [['Main', 10, 1, 1], ['A', 20, 1, 1], ['Lone', 0, 0, 1]]);
  assert.deepEqual(u.unused, [7], 'the word of the tag never reached');
  assert.throws(() => z.usage('#ZopDic 1.00\n*Main\nm\n', { start: 'Nope' }), RangeError);
});
