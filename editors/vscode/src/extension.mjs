// The VS Code side of zopdic: starts `zopdic lsp` for the zopdic documents of the
// window and hands it their text; everything else comes from the server.
import fs from 'node:fs';
import path from 'node:path';
import { window, workspace } from 'vscode';
import { LanguageClient } from 'vscode-languageclient/node';

let client;

// The program to start: the user's zopdic.server.path when set; else the zopdic.exe
// that the Windows package of the extension carries in its bin folder; else `zopdic`,
// found on PATH.
function serverProgram(context) {
  // A machine setting only: a workspace's own settings never choose the program.
  const chosen = workspace.getConfiguration('zopdic').get('server.path');
  if (chosen) return chosen;
  if (process.platform === 'win32') {
    const bundled = path.join(context.extensionPath, 'bin', 'zopdic.exe');
    if (fs.existsSync(bundled)) return bundled;
  }
  return 'zopdic';
}

export async function activate(context) {
  const program = serverProgram(context);
  // No transport: the client then talks over the program's standard input and output,
  // the server's only way, and adds no options to its command line.
  const server = { command: program, args: ['lsp'] };
  client = new LanguageClient('zopdic', 'zopdic', { run: server, debug: server }, {
    documentSelector: [
      { scheme: 'file', language: 'zopdic' },
      { scheme: 'untitled', language: 'zopdic' },
    ],
  });
  context.subscriptions.push(client);
  try {
    await client.start();
  } catch (error) {
    window.showErrorMessage(
      `zopdic: cannot start "${program} lsp" (${error.message}); ` +
        'set zopdic.server.path in the user settings to the zopdic program');
  }
}

export async function deactivate() {
  if (client) await client.stop();
}
