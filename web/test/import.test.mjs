// importGrammar against the native zopdic import: the same dictionary and the same notes
// for the same grammar, and the error of bytes that are no grammar.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { engine, native, skip } from './helpers.mjs';

const zop = skip ? null : await engine();
const dec = new TextDecoder();

const grammars = [
  { label: 'Tracery, saved choices and modifiers', file: 'g.json', options: {},
    text: '{"origin": ["[h:#n#]#h# has #a.a#, $1 😀"], "n": ["Ann", "Bob"], "a": ["owl", "#c# cat"], "c": ["red"]}' },
  { label: 'Tracery, no repeats and a replacement', file: 'g.json', options: { noRepeats: true, replace: '〓' },
    args: ['--no-repeats', '--replace', '〓'], text: '{"origin": ["a😀 #b c#"], "b c": ["x"]}' },
  { label: 'polygen', file: 'g.grm', options: {},
    text: 'S ::= \\ Who [very] likes Thing ^ "." ;\nWho ::= the cat | Name ;\nName := "Ann" ;\nThing ::= {hot} {tea} ;\n' },
];

test('the same dictionary and notes as the native zopdic import', { skip }, async () => {
  const z = await zop.createZop();
  const dir = mkdtempSync(join(tmpdir(), 'zop-import-'));
  try {
    for (const g of grammars) {
      const path = join(dir, g.file);
      writeFileSync(path, g.text);
      const golden = native(['import', '--json', path, ...(g.args ?? [])]);
      const r = z.importGrammar(g.text, g.options);
      assert.equal(r.dictionary, dec.decode(golden.stdout), g.label);
      const lines = dec.decode(golden.stderr).trim().split('\n').map((l) => JSON.parse(l));
      const notes = lines.filter((l) => l.file === path);
      assert.deepEqual(r.notes.map((n) => [n.code, n.line, n.column, n.message]),
                       notes.map((n) => [n.code, n.line, n.column, n.message]), g.label);
      const summary = lines[lines.length - 1].summary;
      for (const key of ['symbols', 'tags', 'words', 'references', 'dropped', 'approximated', 'errors']) {
        assert.equal(r.summary[key], summary[key], `${g.label}: ${key}`);
      }
      assert.equal(r.summary.exact, golden.status === 0, g.label);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('bytes that are no grammar throw, and the instance goes on', { skip }, async () => {
  const z = await zop.createZop();
  for (const bad of ['[1, 2]', '{"origin": [1E400]}', '{"origin": ["a"', new Uint8Array([0, 1, 2, 0xff])]) {
    assert.throws(() => z.importGrammar(bad), (e) => e.notAGrammar === true && e.message.startsWith('zop-engine: '));
  }
  assert.throws(() => z.importGrammar('{}', { from: 'yaml' }), TypeError);
  assert.equal(z.importGrammar('{"origin": ["a"]}').dictionary.split('\n')[0], '#ZopDic 1.00');
});
