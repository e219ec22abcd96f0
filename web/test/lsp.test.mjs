// check's problems as the language server gives them: the module and the native server
// place every problem of the same text alike, with the same code, range and message.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { test } from 'node:test';

import { engine, everyDictionary, read, skip, zopdic } from './helpers.mjs';

const zop = skip ? null : await engine();

// Opens each text in one run of `zopdic lsp` and gives the diagnostics published for it.
function serve(texts) {
  return new Promise((resolve, reject) => {
    const child = spawn(zopdic, ['lsp'], { stdio: ['pipe', 'pipe', 'ignore'] });
    const send = (m) => {
      const content = Buffer.from(JSON.stringify({ jsonrpc: '2.0', ...m }));
      child.stdin.write(`Content-Length: ${content.length}\r\n\r\n`);
      child.stdin.write(content);
    };
    const published = new Map();
    let input = Buffer.alloc(0);
    child.stdout.on('data', (chunk) => {
      input = Buffer.concat([input, chunk]);
      for (let head; (head = input.indexOf('\r\n\r\n')) >= 0;) {
        const length = Number(/Content-Length: (\d+)/i.exec(input.subarray(0, head).toString())[1]);
        if (input.length < head + 4 + length) break;
        const m = JSON.parse(input.subarray(head + 4, head + 4 + length).toString());
        input = input.subarray(head + 4 + length);
        if (m.id === 1) texts.forEach((text, i) => send({ method: 'textDocument/didOpen',
          params: { textDocument: { uri: `untitled:${i}.dic`, languageId: 'zopdic', version: 1, text } } }));
        if (m.method === 'textDocument/publishDiagnostics') {
          published.set(m.params.uri, m.params.diagnostics);
          if (published.size === texts.length) {
            send({ id: 2, method: 'shutdown' });
            send({ method: 'exit' });
          }
        }
      }
    });
    child.on('error', reject);
    child.on('close', () => resolve(texts.map((_, i) => published.get(`untitled:${i}.dic`))));
    send({ id: 1, method: 'initialize', params: { processId: null, rootUri: null, capabilities: {} } });
    send({ method: 'initialized', params: {} });
  });
}

test('every fixture, as an editor holds its text, gets the same problems from the module and the server', { skip }, async () => {
  const z = await zop.createZop();
  const texts = [
    // What only UTF-8 text shows: characters that Shift_JIS cannot hold, and the yen sign.
    '#ZopDic 1.00\n*Main\nsmile 😀 for ¥5 and $Nobody\n*Unused\nx\n',
    ...everyDictionary().map((path) => z.open(read(path)).text),
  ].filter((t) => !t.includes('\uFFFD'));  // the server takes those for a misread file
  const diagnostics = await serve(texts);
  texts.forEach((text, i) => {
    const problems = z.check(text, { name: `untitled:${i}.dic` });
    if (problems.length > 200) return;  // the server counts the rest of a kind past 200
    const server = diagnostics[i].map((d) => ({ code: d.code, range: d.range,
      severity: d.severity === 1 ? 'error' : 'warning', message: d.message }));
    const module = problems.map((p) => ({ code: p.code, range: p.range, severity: p.severity, message: p.message }));
    assert.deepEqual(module, server, text.slice(0, 200));
  });
  assert.deepEqual([...new Set(diagnostics[0].map((d) => d.code))].sort(),
    ['no-shift-jis-form', 'undeclared-tag', 'unreached-tag', 'yen-sign']);
});
