// The module in each caller's language: English by default, Japanese with language 'ja'
// on createZop or on a call, the same codes and keys, and the same Japanese messages as
// the native zopdic check gives under a Japanese locale.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { engine, everyDictionary, native, read, skip } from './helpers.mjs';

const zop = skip ? null : await engine();
const dec = new TextDecoder();

// The native check's problems under a locale of LANG alone.
function nativeCheck(path, lang) {
  const env = { ...process.env, LANG: lang };
  for (const name of ['LC_ALL', 'LC_MESSAGES', 'LANGUAGE']) delete env[name];
  return JSON.parse(dec.decode(native(['check', '--json', path], { env }).stdout)).problems;
}

test("language 'ja' gives the native zopdic's Japanese messages, codes unchanged", { skip }, async () => {
  const en = await zop.createZop();
  const ja = await zop.createZop({ language: 'ja' });
  for (const path of everyDictionary()) {
    const english = en.check(read(path), { name: path });
    const japanese = ja.check(read(path), { name: path });
    const strip = (problems) => problems.map(({ message, ...p }) => p);
    assert.deepEqual(strip(japanese), strip(english), path);
    assert.deepEqual(japanese.map((p) => p.message),
      nativeCheck(path, 'ja_JP.UTF-8').map((p) => p.message), path);
    assert.deepEqual(english.map((p) => p.message),
      nativeCheck(path, 'C').map((p) => p.message), path);
    // A call's own option overrides the instance's.
    assert.deepEqual(en.check(read(path), { name: path, language: 'ja' }), japanese, path);
    assert.deepEqual(ja.check(read(path), { name: path, language: 'en' }), english, path);
  }
});

test('the errors of text that does not convert, in the language of the call', { skip }, async () => {
  const z = await zop.createZop();
  const text = '#ZopDic 1.00\n*Main\n\u{1F600}\n';
  assert.throws(() => z.convert(text), (e) => e instanceof zop.ConvertError &&
    e.message.startsWith('the text does not convert to Shift_JIS: line 3, column 1: '));
  assert.throws(() => z.load(text, { language: 'ja' }), (e) => e instanceof zop.ConvertError &&
    e.message.startsWith('テキストを Shift_JIS に変換できません: 3 行 1 列: U+1F600') &&
    e.problems[0].code === 'no-shift-jis-form');
});

test('a language that the module has not is refused', { skip }, async () => {
  await assert.rejects(zop.createZop({ language: 'fr' }), RangeError);
  const z = await zop.createZop();
  assert.throws(() => z.check('#ZopDic 1.00\n', { language: 'de' }), RangeError);
});

test("the editing help, the listed problems and the string's half characters in the instance's language", { skip }, async () => {
  const en = await zop.createZop();
  const ja = await zop.createZop({ language: 'ja' });
  const text = '#ZopDic 1.00\n*Main\n$Thnig\n*Thing\nx\n';
  const at = text.indexOf('$Thnig') + 1;
  assert.deepEqual(ja.quickFixes(text, at).map((f) => f.title).slice(0, 1), ['$Thnig を $Thing に変更']);
  assert.deepEqual(en.quickFixes(text, at).map((f) => f.title).slice(0, 1), ['Change $Thnig to $Thing']);
  const kana = /[\u3040-\u30FF]/;
  const refusal = ja.rename(text, text.indexOf('Thing'), 'Main').refusal;
  assert.match(refusal, kana);
  assert.notEqual(en.rename(text, text.indexOf('Thing'), 'Main').refusal, refusal);
  assert.match(ja.outline(text)[0].detail, kana);
  assert.deepEqual(ja.checkListed(text).problems.map((p) => p.message),
    ja.check(text).map((p) => p.message));
  const half = ja.check('#ZopDic 1.00\n*Main\na\uD800b\n')[0];
  assert.equal(half.code, 'not-utf8');
  assert.match(half.message, /^渡された文字列のここに文字の半分があります/);
});
