// What the native tool answers for a document, to hold the editor's view against: the diagnostics
// of `cexpr check --json -f` in the editor's terms (lines from 1, columns in UTF-16 units from 1),
// and the hover and completion answers of `cexpr lsp` driven directly through vscode-jsonrpc.
import { execFileSync, spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import * as rpc from 'vscode-jsonrpc/node.js';

// The UTF-16 column (from 1) of a byte offset into a line.
function column(line, byte) {
  return Buffer.from(line, 'utf8').subarray(0, byte).toString('utf8').length + 1;
}

// Each problem `cexpr check` reports for the document `text`, sorted by place: an error with the
// range of its span, a warning (the early end) with the place of the token read past the end.
export function check(tool, text, file) {
  writeFileSync(file, text);
  let out;
  try {
    out = execFileSync(tool, ['--json', 'check', '-f', file], { encoding: 'utf8' });
  } catch (e) {
    if (e.status !== 1) throw e; // 1: some line has an error
    out = e.stdout;
  }
  const problems = [];
  for (const record of out.split('\n').filter(Boolean).map((l) => JSON.parse(l))) {
    if (record.status === 'error') {
      problems.push({
        severity: 'Error', line: record.line, message: record.message, code: record.name,
        start: column(record.text, record.span[0]), end: column(record.text, record.span[1]),
      });
    } else if (record.status === 'warning') {
      problems.push({
        severity: 'Warning', line: record.line, message: record.warning, code: null,
        start: column(record.text, record.ended_at),
      });
    }
  }
  return problems.sort((a, b) => a.line - b.line || a.start - b.start);
}

// `cexpr lsp` with one document open; `update` replaces its text.
export async function server(tool, uri) {
  const child = spawn(tool, ['lsp'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const connection = rpc.createMessageConnection(
    new rpc.StreamMessageReader(child.stdout), new rpc.StreamMessageWriter(child.stdin));
  connection.listen();
  await connection.sendRequest('initialize', { processId: null, rootUri: null, capabilities: {} });
  connection.sendNotification('initialized', {});
  let version = 0;
  const at = (line, character) => ({ textDocument: { uri }, position: { line, character } });
  return {
    update(text) {
      version += 1;
      if (version === 1) {
        connection.sendNotification('textDocument/didOpen', { textDocument: { uri, languageId: 'cexpr', version, text } });
      } else {
        connection.sendNotification('textDocument/didChange', { textDocument: { uri, version }, contentChanges: [{ text }] });
      }
    },
    // Positions from 0, in UTF-16 units, as the protocol counts them.
    hover: (line, character) => connection.sendRequest('textDocument/hover', at(line, character)),
    completion: (line, character) => connection.sendRequest('textDocument/completion', at(line, character)),
    async close() {
      await connection.sendRequest('shutdown');
      connection.sendNotification('exit');
      await new Promise((resolve) => (child.exitCode === null ? child.on('exit', resolve) : resolve()));
      connection.dispose();
    },
  };
}
