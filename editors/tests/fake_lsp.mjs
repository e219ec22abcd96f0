// A stand-in language server for the tests of the editor plugins: answers initialize
// and shutdown, gives a lens on the first line of every document with a command of
// its own (titled with the number of times the document's lenses were asked for), and
// writes the method of every message it gets, with the document's URI
// or the command where there is one, as a line of the file that its one argument names.
import fs from 'node:fs';

const log = process.argv[2];
let input = Buffer.alloc(0);
const lensesAsked = new Map();

function send(message) {
  const body = Buffer.from(JSON.stringify({ jsonrpc: '2.0', ...message }));
  process.stdout.write(`Content-Length: ${body.length}\r\n\r\n`);
  process.stdout.write(body);
}

function handle(message) {
  const about = message.params?.textDocument?.uri ?? message.params?.command;
  fs.appendFileSync(log, `${message.method}${about ? ` ${about}` : ''}\n`);
  if (message.method === 'initialize') {
    send({
      id: message.id,
      result: {
        capabilities: {
          textDocumentSync: 1,
          codeLensProvider: {},
          executeCommandProvider: { commands: ['fake.lens'] },
        },
      },
    });
  } else if (message.method === 'textDocument/codeLens') {
    const asked = (lensesAsked.get(about) ?? 0) + 1;
    lensesAsked.set(about, asked);
    const range = { start: { line: 0, character: 0 }, end: { line: 0, character: 1 } };
    const command = { title: `lens ${asked}`, command: 'fake.lens' };
    send({ id: message.id, result: [{ range, command }] });
  } else if (message.method === 'workspace/executeCommand') {
    send({ id: message.id, result: null });
  } else if (message.method === 'shutdown') {
    send({ id: message.id, result: null });
  } else if (message.method === 'exit') {
    process.exit(0);
  }
}

process.stdin.on('data', (chunk) => {
  input = Buffer.concat([input, chunk]);
  for (;;) {
    const end = input.indexOf('\r\n\r\n');
    if (end < 0) return;
    const length = Number(/Content-Length: *(\d+)/i.exec(input.subarray(0, end).toString())?.[1]);
    if (input.length < end + 4 + length) return;
    handle(JSON.parse(input.subarray(end + 4, end + 4 + length).toString()));
    input = input.subarray(end + 4 + length);
  }
});
process.stdin.on('end', () => process.exit(0));
