// The VS Code extension: starts `cexpr lsp` (the tool on PATH, or the path in the setting
// cexpr.path) for cexpr documents, through vscode-languageclient, with the settings
// cexpr.variables (a declarations file for every document instead of each folder's cexpr.json)
// and cexpr.strict as its initialization options. A cexpr.json open in the editor is sent to the
// server as its text changes, so that unsaved declarations count; it is kept out of the client's
// document selector, so that the JSON language's own outline, formatting and completion stay
// the only ones for it.
//
// SPDX-License-Identifier: MIT
'use strict';

const path = require('path');
const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');

let client;

function isDeclarations(document) {
  return document.uri.scheme === 'file' && path.basename(document.uri.fsPath) === 'cexpr.json';
}

// Tells the server about a cexpr.json the editor holds: opened, changed (its whole text), closed.
function followDeclarations(context) {
  const notify = (method, params) => {
    if (client && client.isRunning()) client.sendNotification(method, params).catch(() => {});
  };
  const open = (d) => notify('textDocument/didOpen', {
    textDocument: { uri: d.uri.toString(), languageId: d.languageId, version: d.version, text: d.getText() },
  });
  for (const d of vscode.workspace.textDocuments) {
    if (isDeclarations(d)) open(d);
  }
  context.subscriptions.push(
    vscode.workspace.onDidOpenTextDocument((d) => { if (isDeclarations(d)) open(d); }),
    vscode.workspace.onDidChangeTextDocument(({ document: d }) => {
      if (isDeclarations(d)) {
        notify('textDocument/didChange', {
          textDocument: { uri: d.uri.toString(), version: d.version },
          contentChanges: [{ text: d.getText() }],
        });
      }
    }),
    vscode.workspace.onDidCloseTextDocument((d) => {
      if (isDeclarations(d)) notify('textDocument/didClose', { textDocument: { uri: d.uri.toString() } });
    }));
}

function activate(context) {
  const settings = vscode.workspace.getConfiguration('cexpr');
  const command = settings.get('path') || 'cexpr';
  const server = { command, args: ['lsp'], transport: TransportKind.stdio };
  const initializationOptions = { strict: settings.get('strict') === true };
  if (settings.get('variables')) initializationOptions.variables = settings.get('variables');
  client = new LanguageClient('cexpr', 'cexpr', server, {
    documentSelector: [{ language: 'cexpr' }],
    initializationOptions,
  });
  context.subscriptions.push(client);
  return client.start().then(() => followDeclarations(context));
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
