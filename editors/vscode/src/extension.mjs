// The VS Code side of zopdic: starts `zopdic lsp` for the zopdic documents of the
// window and hands it their text; everything else comes from the server.
import { window, workspace } from 'vscode';
import { LanguageClient } from 'vscode-languageclient/node';

let client;

export async function activate(context) {
  // A machine setting only: a workspace's own settings never choose the program.
  const program = workspace.getConfiguration('zopdic').get('server.path') || 'zopdic';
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
