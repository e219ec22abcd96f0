// sample's trace as events: the same events, in the same order and with the same tags,
// passes and counts, as the lines of the native zopdic sample --trace.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { engine, everyDictionary, native, read, skip } from './helpers.mjs';

const zop = skip ? null : await engine();
const dec = new TextDecoder();

// A line of --trace as the parts that an event keeps, or null for a section's title.
function lineEvent(line) {
  const count = / \((\d+) times\)$/.exec(line);
  const event = (kind, more = {}) => ({ kind, ...more, ...(count ? { count: Number(count[1]) } : {}) });
  let m;
  if (/^(load|maxim \d+)$/.test(line)) return null;
  if ((m = /^ +prepare \+(\w+)/.exec(line))) return event('prepare', { tag: m[1] });
  if ((m = /^ +pass (\d+)$/.exec(line))) return event('pass', { pass: Number(m[1]) });
  if ((m = /^ +\$(\w*) +kept /.exec(line))) return event('kept', { tag: m[1] });
  if ((m = /^ +\$(\w*) /.exec(line))) return event('word', { tag: m[1] });
  if (/^ +message: /.test(line)) return event('message');
  if (/^ +made "/.test(line)) return event('made');
  if (/^ +no maxim: /.test(line)) return event('limit');
  throw new Error(`a line of the trace not understood: ${line}`);
}

const parts = ({ kind, tag, pass, count }) => ({
  kind, ...(kind === 'pass' || tag === undefined ? {} : { tag }), ...(pass ? { pass } : {}),
  ...(count ? { count } : {}),
});

test('the events of the trace are the lines of zopdic sample --trace', { skip }, async () => {
  for (const path of everyDictionary()) {
    const golden = native(['sample', '--seed', '11', '-n', '3', '--trace', path]);
    const text = dec.decode(golden.stderr);
    if (!/^load$|^maxim 1$/m.test(text) || text.includes('the library would end the process')) continue;
    const expected = text.split('\n').filter((l) => l.startsWith(' ') || /^(load|maxim \d+)$/.test(l))
      .map(lineEvent).filter((e) => e !== null);
    const z = await zop.createZop();
    const runs = z.sample(read(path), { seed: 11, count: 3, trace: true }).runs;
    const events = runs.flatMap((r) => r.trace).filter((e) => e.kind !== 'load');
    assert.deepEqual(events.map(parts), expected.map(parts), path);
    const load = runs[0].trace[0];
    assert.equal(load.kind, 'load', path);
    assert.equal(runs[0].trace.slice(1, 1 + load.count).every((e) => e.kind !== 'made'), true, path);
  }
});

// Each character of a maxim comes from exactly one word: the word and prepare events of
// its run hold ranges (UTF-16 indexes) that cover the maxim string once.
function expectEveryIndexOnce(run, label) {
  if (run.maxim === null) return;
  const owners = new Array(run.maxim.length).fill(0);
  const start = run.trace[0]?.kind === 'load' ? 1 + run.trace[0].count : 0;
  for (const e of run.trace.slice(start)) {
    if (e.kind !== 'word' && e.kind !== 'prepare') continue;
    assert.ok(Array.isArray(e.out), `${label}: ${JSON.stringify(e)} has no ranges`);
    for (const [begin, end] of e.out) {
      assert.ok(begin < end && end <= run.maxim.length, `${label}: [${begin}, ${end})`);
      for (let i = begin; i < end; ++i) ++owners[i];
    }
  }
  assert.deepEqual(owners, new Array(run.maxim.length).fill(1), `${label}: ${run.maxim}`);
}

test('each character of a maxim belongs to the ranges of one word', { skip }, async () => {
  for (const path of everyDictionary()) {
    const golden = native(['sample', '--seed', '5', '-n', '3', path]);
    if (golden.status !== 0) continue;
    const z = await zop.createZop();
    const { runs } = z.sample(read(path), { seed: 5, count: 3, trace: true });
    runs.forEach((run, i) => expectEveryIndexOnce(run, `${path} maxim ${i + 1}`));
  }
});

test('the ranges are UTF-16 indexes of the maxim string', { skip }, async () => {
  const z = await zop.createZop();
  const dic = '#ZopDic 1.00\n*Main\n「$A」$B\n-A\n日本①\n-B\n\\n!\n';
  const [run] = z.sample(dic, { seed: 1, count: 1, trace: true }).runs;
  assert.equal(run.maxim, '「日本①」\n!');
  const piece = (tag) => run.trace.filter((e) => e.tag === tag && e.kind === 'word')
    .flatMap((e) => e.out.map(([b, e2]) => run.maxim.slice(b, e2)));
  assert.deepEqual(piece('Main'), ['「', '」']);
  assert.deepEqual(piece('A'), ['日本①']);
  assert.deepEqual(piece('B'), ['\n!']);
});
