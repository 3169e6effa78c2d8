// The VS Code extension: starts `cexpr lsp` (the tool on PATH, or the path in the setting
// cexpr.path) for cexpr documents, through vscode-languageclient.
//
// SPDX-License-Identifier: MIT
'use strict';

const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');

let client;

function activate(context) {
  const command = vscode.workspace.getConfiguration('cexpr').get('path') || 'cexpr';
  const server = { command, args: ['lsp'], transport: TransportKind.stdio };
  client = new LanguageClient('cexpr', 'cexpr', server, {
    documentSelector: [{ language: 'cexpr' }],
  });
  context.subscriptions.push(client);
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
