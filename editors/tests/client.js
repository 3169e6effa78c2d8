// Starts `cexpr lsp` and talks to it: through vscode-jsonrpc as an editor does, or with raw
// bytes for the inputs no well-behaved client sends.
//
// SPDX-License-Identifier: MIT
'use strict';

const path = require('node:path');
const { spawn } = require('node:child_process');
const rpc = require('vscode-jsonrpc/node');

const server = process.env.CEXPR_TOOL || path.resolve(__dirname, '../../build/tools/cexpr');

// How long any one answer may take before a test fails rather than hangs.
const timeoutMs = 20000;

function withTimeout(promise, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), timeoutMs);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

function spawnServer() {
  const child = spawn(server, ['lsp'], { stdio: ['pipe', 'pipe', 'pipe'] });
  child.stdin.on('error', () => {}); // a server that exits early closes its input
  child.stderrText = '';
  child.stderr.on('data', (d) => { child.stderrText += d; });
  child.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return child;
}

// A connection through vscode-jsonrpc, with the diagnostics the server publishes kept by uri,
// how many it published, the messages it logged and the requests it sent (answered with null).
// `initialize` adds to the initialize request's parameters (rootUri, workspaceFolders,
// initializationOptions).
async function connect({ encodings, capabilities: offered, initialize = {} } = {}) {
  const child = spawnServer();
  const connection = rpc.createMessageConnection(
    new rpc.StreamMessageReader(child.stdout), new rpc.StreamMessageWriter(child.stdin));
  const published = new Map();
  const waiters = [];
  const logged = [];
  const requested = [];
  let publications = 0;
  connection.onNotification('window/logMessage', (params) => logged.push(params));
  connection.onRequest((method, params) => { requested.push({ method, params }); return null; });
  connection.onNotification('textDocument/publishDiagnostics', (params) => {
    ++publications;
    published.set(params.uri, params);
    for (const w of waiters.splice(0)) {
      if (!w.test(params)) waiters.push(w); else w.resolve(params);
    }
  });
  connection.listen();
  const capabilities = { ...(offered ?? {}), ...(encodings ? { general: { positionEncodings: encodings } } : {}) };
  const init = await withTimeout(
    connection.sendRequest('initialize', { processId: null, rootUri: null, capabilities, ...initialize }),
    'initialize');
  connection.sendNotification('initialized', {});

  const client = {
    child,
    connection,
    init,
    logged,
    requested,
    publications: () => publications,
    // The last diagnostics published for a uri.
    latest: (uri) => published.get(uri),
    request: (method, params) => withTimeout(connection.sendRequest(method, params), method),
    notify: (method, params) => connection.sendNotification(method, params),
    // The next diagnostics for a uri that satisfy `test`.
    diagnostics(uri, test = () => true) {
      return withTimeout(new Promise((resolve) => {
        waiters.push({ test: (p) => p.uri === uri && test(p), resolve });
      }), `diagnostics of ${uri}`);
    },
    async open(uri, text, languageId = 'cexpr') {
      const next = client.diagnostics(uri);
      client.notify('textDocument/didOpen', { textDocument: { uri, languageId, version: 1, text } });
      return next;
    },
    async change(uri, version, contentChanges) {
      const next = client.diagnostics(uri, (p) => p.version === version);
      client.notify('textDocument/didChange', { textDocument: { uri, version }, contentChanges });
      return next;
    },
    async close() {
      await client.request('shutdown');
      client.notify('exit');
      const status = await withTimeout(child.exited, 'exit');
      connection.dispose();
      return status;
    },
  };
  return client;
}

function frame(body) {
  const bytes = Buffer.isBuffer(body) ? body : Buffer.from(typeof body === 'string' ? body : JSON.stringify(body));
  return Buffer.concat([Buffer.from(`Content-Length: ${bytes.length}\r\n\r\n`), bytes]);
}

// Reads the framed messages of a stream as they arrive.
function frames(stream) {
  let buffer = Buffer.alloc(0);
  const messages = [];
  const waiters = [];
  stream.on('data', (chunk) => {
    buffer = Buffer.concat([buffer, chunk]);
    for (;;) {
      const end = buffer.indexOf('\r\n\r\n');
      if (end < 0) break;
      const length = Number(/Content-Length: (\d+)/.exec(buffer.subarray(0, end).toString())[1]);
      if (buffer.length < end + 4 + length) break;
      messages.push(JSON.parse(buffer.subarray(end + 4, end + 4 + length).toString()));
      buffer = buffer.subarray(end + 4 + length);
    }
    for (const w of waiters.splice(0)) {
      if (messages.length >= w.count) w.resolve(messages.slice(0, w.count)); else waiters.push(w);
    }
  });
  return {
    messages,
    // The first `count` messages, once they have arrived.
    take(count) {
      if (messages.length >= count) return Promise.resolve(messages.slice(0, count));
      return withTimeout(new Promise((resolve) => waiters.push({ count, resolve })), `${count} messages`);
    },
  };
}

// A server driven with raw bytes: `send` writes them as given.
function raw() {
  const child = spawnServer();
  const input = frames(child.stdout);
  return {
    child,
    input,
    send: (bytes) => child.stdin.write(bytes),
    exited: () => withTimeout(child.exited, 'exit'),
  };
}

const initialize = { jsonrpc: '2.0', id: 0, method: 'initialize', params: { capabilities: {} } };

module.exports = { connect, raw, frame, initialize, withTimeout };
