// The table of cases that every front end runs (tests/data/agree/cases.json): the
// module's sample, check, stats and convert against the native zopdic, and its load and
// make against the native kakugen, byte for byte.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { engine, kakugen, native, read, sampleText, skip, sourceDir } from './helpers.mjs';

const zop = skip ? null : await engine();
const cases = skip ? { workbench: [], single: [] }
  : JSON.parse(readFileSync(join(sourceDir, 'tests', 'data', 'agree', 'cases.json'), 'utf8'));
const dec = new TextDecoder();
const sjis = new TextDecoder('shift_jis');
const inTree = { cwd: sourceDir };
const lines = (bytes) => dec.decode(bytes).split('\n').filter((l) => l !== '');
const camel = (label) => label.split(' ').map((w, i) => (i ? w[0].toUpperCase() + w.slice(1) : w)).join('');

// The dictionary as the module takes it: UTF-8 text as a string, Shift_JIS as bytes.
const input = (c) => (c.utf8 ? dec.decode(read(join(sourceDir, c.dictionary))) : read(join(sourceDir, c.dictionary)));
const fromUtf8 = (c) => (c.utf8 ? ['--from-utf8'] : []);
const problemLine = (name, p) => `${name}:${p.line}${p.column ? `:${p.column}` : ''}: ${p.severity}: ${p.message}`;

for (const c of cases.workbench) {
  test(`${c.dictionary}: sample, check, stats and convert as the native zopdic`, { skip }, async () => {
    let z = await zop.createZop();
    const golden = native(['sample', ...fromUtf8(c), '--seed', String(c.seed), '-n', String(c.count), c.dictionary], inTree);
    const ended = lines(golden.stderr).findIndex((l) => l.includes('the library would end the process'));
    if (ended >= 0) {  // with the library's own lines before zopdic's
      const library = lines(golden.stderr).slice(0, ended).join('\n');
      assert.throws(() => z.sample(input(c), { seed: c.seed, count: c.count }),
        (e) => e.status === 1 && e.message === library, 'sample');
      z = await zop.createZop();
    } else {
      const r = z.sample(input(c), { seed: c.seed, count: c.count });
      assert.equal(sampleText(r.runs), dec.decode(golden.stdout), 'sample');
    }

    // The module's problems are check --json's, key for key (which says what the plain
    // check says, as zopdic's own tests show): its range is its own, and "text" is
    // --json's former key for the message.
    const problems = z.check(input(c), { name: c.dictionary });
    const json = JSON.parse(dec.decode(native(['check', '--json', ...fromUtf8(c), c.dictionary], inTree).stdout));
    assert.deepEqual(problems.map(({ range, ...p }) => p), json.problems.map(({ text, ...p }) => p), 'check --json');
    // A placed problem of a Shift_JIS file spans, in the text it decodes to, its own bytes.
    const bytes = read(join(sourceDir, c.dictionary));
    const { text } = z.open(bytes);
    if (!c.utf8 && !text.includes('\uFFFD')) {
      const starts = [0, ...[...text.matchAll(/\r\n|\r|\n/g)].map((m) => m.index + m[0].length)];
      const at = (position) => starts[position.line] + position.character;
      for (const p of problems.filter((q) => q.offset !== undefined)) {
        assert.equal(text.slice(at(p.range.start), at(p.range.end)),
          sjis.decode(bytes.slice(p.offset, p.offset + p.length)), `${p.code} at ${p.line}:${p.column}`);
      }
    }

    const stats = z.stats(input(c));
    for (const line of lines(native(['stats', ...fromUtf8(c), c.dictionary], inTree).stdout)) {
      const [, label, value] = /^([^:]+): (.*)$/.exec(line);
      const figure = stats[camel(label)];
      if (typeof figure === 'number') {
        assert.match(value, new RegExp(`^(at most )?${figure}\\b`), label);
      } else {
        assert.equal(figure, value, label);
      }
    }

    const { file, ...figures } = JSON.parse(dec.decode(native(['stats', '--json', ...fromUtf8(c), c.dictionary], inTree).stdout));
    assert.equal(file, c.dictionary, 'stats --json');
    assert.deepEqual(stats, figures, 'stats --json');

    const convert = native(['convert', ...(c.utf8 ? [] : ['--to-utf8']), c.dictionary], inTree);
    const reported = lines(convert.stderr).filter((l) => l.startsWith(`${c.dictionary}:`));
    let output, warnings;
    try {
      ({ output, warnings } = z.convert(input(c), { toUtf8: !c.utf8 }));
    } catch (e) {
      if (!(e instanceof zop.ConvertError)) throw e;
      assert.equal(convert.status, 1, 'convert');
      assert.deepEqual(e.problems.map((p) => problemLine(c.dictionary, p)), reported, 'convert');
      return;
    }
    assert.equal(convert.status, 0, 'convert');
    assert.deepEqual(c.utf8 ? output : new TextEncoder().encode(output), new Uint8Array(convert.stdout), 'convert');
    assert.deepEqual(warnings.map((p) => problemLine(c.dictionary, p)), reported, 'convert');
  });
}

test('dictionaries of a single maxim: load and make as the native kakugen', { skip }, async () => {
  for (const c of cases.single) {
    const golden = native([c.dictionary], inTree, kakugen);
    const messages = sjis.decode(golden.stderr).split('\n').filter((l) => l !== '');
    const z = await zop.createZop();
    const { result, messages: loadMessages } = z.load(read(join(sourceDir, c.dictionary)));
    if (result !== 0) {
      assert.equal(golden.status, 1, c.dictionary);
      assert.deepEqual(loadMessages, messages.slice(0, -1), c.dictionary);  // less kakugen's own
      assert.equal(golden.stdout.length, 0, c.dictionary);
      continue;
    }
    const maxim = z.makeBytes();
    assert.deepEqual([...loadMessages, ...z.messages], messages, c.dictionary);
    assert.deepEqual(maxim ?? new Uint8Array(0), new Uint8Array(golden.stdout), c.dictionary);
  }
});
