// The VS Code side of zopdic: starts `zopdic lsp` for the zopdic documents of the
// window and hands it their text; everything else comes from the server.
import fs from 'node:fs';
import path from 'node:path';
import { l10n, languages, window, workspace } from 'vscode';
import { LanguageClient } from 'vscode-languageclient/node';

// The two languages of a dictionary, one grammar and one server: zopdic, Shift_JIS by the
// extension's default of files.encoding, for the names VS Code knows as dictionaries
// (kakugen.dic, files.associations); zopdic-utf8, with no default, for a file known by
// its first line.
const SHIFT_JIS = 'zopdic';
const UTF_8 = 'zopdic-utf8';

let client;
let samples;  // the output channel that the sample lens writes its maxims to

// The program to start: the user's zopdic.server.path when set; else the zopdic.exe
// that the Windows package of the extension carries in its bin folder; else `zopdic`,
// found on PATH. chosen says whether the setting named it.
function serverProgram(context) {
  // A machine setting only: a workspace's own settings never choose the program.
  const chosen = workspace.getConfiguration('zopdic').get('server.path');
  if (chosen) return { program: chosen, chosen: true };
  if (process.platform === 'win32') {
    const bundled = path.join(context.extensionPath, 'bin', 'zopdic.exe');
    if (fs.existsSync(bundled)) return { program: bundled, chosen: false };
  }
  return { program: 'zopdic', chosen: false };
}

// Whether program is there to start: a path names a file; a bare name is looked for in
// the folders of PATH, on Windows with the endings of PATHEXT too.
function found(program) {
  const isFile = (p) => {
    try {
      return fs.statSync(p).isFile();
    } catch {
      return false;
    }
  };
  const endings = process.platform === 'win32'
    ? ['', ...(process.env.PATHEXT || '.COM;.EXE;.BAT;.CMD').split(';').filter(Boolean)]
    : [''];
  if (program.includes('/') || (process.platform === 'win32' && program.includes('\\'))) {
    return endings.some((e) => isFile(program + e));
  }
  const folders = (process.env.PATH || '').split(path.delimiter).filter(Boolean);
  return folders.some((folder) => endings.some((e) => isFile(path.join(folder, program + e))));
}

// The language that a dictionary's bytes show: UTF-8 when they are valid UTF-8 and hold
// more than ASCII, Shift_JIS when they are no UTF-8, and none for ASCII alone.
function languageOfBytes(bytes) {
  if (!bytes.some((b) => b >= 0x80)) return undefined;
  try {
    new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    return UTF_8;
  } catch {
    return SHIFT_JIS;
  }
}

// Gives a file's document the language of its encoding. A Plain Text document (a `.txt`,
// whose registered extension VS Code ranks above a firstLine) that begins with #ZopDic
// becomes a dictionary, and a dictionary goes to the language that its bytes show. VS
// Code then reads a clean document again in the new language's files.encoding: a
// Shift_JIS file as Shift_JIS, a UTF-8 one as UTF-8 (the files.encoding of everything
// else). A document with changes, or in no file, stays as it is.
async function chooseLanguage(document) {
  const id = document.languageId;
  if (document.uri.scheme !== 'file' || document.isDirty) return;
  if (id !== SHIFT_JIS && id !== UTF_8 && id !== 'plaintext') return;
  if (id === 'plaintext' && !document.lineAt(0).text.startsWith('#ZopDic')) return;
  let bytes;
  try {
    bytes = await fs.promises.readFile(document.uri.fsPath);
  } catch {
    return;
  }
  // The byte order mark of UTF-16: VS Code reads the file rightly by it.
  if (bytes[0] === 0xFF && bytes[1] === 0xFE || bytes[0] === 0xFE && bytes[1] === 0xFF) return;
  const wanted = languageOfBytes(bytes) ?? (id === 'plaintext' ? UTF_8 : id);
  if (wanted !== id && !document.isClosed) await languages.setTextDocumentLanguage(document, wanted);
}

// The sample lens's answer, one maxim a line, under the document's name and the seed
// (a notification would run the maxims together on one line). The extension's own
// texts are in VS Code's display language, through the bundles of l10n/.
function showSample(args, result) {
  const uri = Array.isArray(args) && typeof args[0] === 'string' ? args[0] : '';
  const name = decodeURIComponent(uri.replace(/^.*\//, '')) || l10n.t('the dictionary');
  samples.appendLine(result.seed ? l10n.t('sample of {0} (seed {1}):', name, result.seed)
    : l10n.t('sample of {0}:', name));
  const maxims = Array.isArray(result.maxims) ? result.maxims : [];
  for (const maxim of maxims) samples.appendLine(maxim);
  if (result.message) samples.appendLine(result.message);
  if (maxims.length === 0 && !result.message) samples.appendLine(l10n.t('(no maxims)'));
  samples.appendLine('');
  samples.show(true);
}

async function start(context) {
  const { program, chosen } = serverProgram(context);
  if (!found(program)) {
    window.showErrorMessage(chosen
      ? l10n.t('zopdic: the program "{0}" that zopdic.server.path names is not there; ' +
        'set zopdic.server.path in the user settings to the zopdic program', program)
      : l10n.t('zopdic: the language server needs the program zopdic, which is not on PATH: ' +
        'install zopdic (the Debian package zopdic, or a build of zop), or set ' +
        'zopdic.server.path in the user settings to the zopdic program'));
    return;
  }
  // No transport: the client then talks over the program's standard input and output,
  // the server's only way, and adds no options to its command line.
  const server = { command: program, args: ['lsp'] };
  const started = new LanguageClient('zopdic', 'zopdic', { run: server, debug: server }, {
    documentSelector: [
      { scheme: 'file', language: SHIFT_JIS },
      { scheme: 'untitled', language: SHIFT_JIS },
      { scheme: 'file', language: UTF_8 },
      { scheme: 'untitled', language: UTF_8 },
    ],
    // The extension shows a sample's answer itself, in its output channel.
    initializationOptions: { sampleMessage: false },
    middleware: {
      async executeCommand(command, args, next) {
        const result = await next(command, args);
        if (command === 'zopdic.sample' && result) showSample(args, result);
        return result;
      },
    },
  });
  client = started;
  try {
    await started.start();
  } catch {
    // The client has said why, in a notification and its output channel.
  }
}

// Stops the client when it runs; a client that never started needs no stop.
async function stop() {
  const old = client;
  client = undefined;
  if (old && old.isRunning()) await old.stop();
}

export async function activate(context) {
  samples = window.createOutputChannel('zopdic samples');
  context.subscriptions.push(samples);
  context.subscriptions.push(workspace.onDidOpenTextDocument((d) => chooseLanguage(d)));
  await Promise.all(workspace.textDocuments.map((d) => chooseLanguage(d)));
  // The setting applies at once: the client starts again with the program it names.
  context.subscriptions.push(workspace.onDidChangeConfiguration(async (event) => {
    if (!event.affectsConfiguration('zopdic.server.path')) return;
    await stop();
    await start(context);
  }));
  await start(context);
}

export async function deactivate() {
  await stop();
}
