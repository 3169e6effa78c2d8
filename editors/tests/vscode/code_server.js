// code-server for the test: packs the extension into a vsix, installs it into a fresh profile whose
// settings point cexpr.path at the tool under test, and serves a workspace folder on a free port
// of 127.0.0.1. Everything code-server writes (profile, caches, home) stays in the run's folder,
// and it runs in a process group of its own so that stopping it ends the extension host and the
// language server with it.
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

// Packs the extension folder `source` as a user would (npm ci, vsce package) from a copy in
// `work`, so that the source tree gets no node_modules. Returns the vsix's path.
export function packageExtension(source, work, vsce) {
  const copy = join(work, 'extension');
  cpSync(source, copy, { recursive: true, filter: (path) => !path.includes('node_modules') });
  const run = (command, args) => execFileSync(command, args, { cwd: copy, stdio: 'pipe', encoding: 'utf8' });
  run('npm', ['ci', '--no-audit', '--no-fund']);
  const vsix = join(work, 'cexpr.vsix');
  run(vsce, ['package', '--allow-missing-repository', '--skip-license', '--out', vsix]);
  return vsix;
}

// The folders and environment of one profile under `work`.
export function profile(work) {
  const p = {
    config: join(work, 'config.yaml'),
    userData: join(work, 'user-data'),
    extensions: join(work, 'extensions'),
    home: join(work, 'home'),
  };
  for (const dir of [p.userData, p.extensions, p.home, join(work, 'tmp')]) mkdirSync(dir, { recursive: true });
  mkdirSync(join(p.userData, 'User'), { recursive: true });
  p.settings = join(p.userData, 'User', 'settings.json');
  p.env = {
    ...process.env,
    HOME: p.home,
    XDG_CONFIG_HOME: join(p.home, '.config'),
    XDG_DATA_HOME: join(p.home, '.local/share'),
    XDG_CACHE_HOME: join(p.home, '.cache'),
    TMPDIR: join(work, 'tmp'),
  };
  writeFileSync(p.config, 'bind-addr: 127.0.0.1:0\nauth: none\ncert: false\n');
  return p;
}

export function writeSettings(p, settings) {
  writeFileSync(p.settings, `${JSON.stringify(settings, null, 2)}\n`);
}

function profileArgs(p) {
  return ['--config', p.config, '--user-data-dir', p.userData, '--extensions-dir', p.extensions];
}

export function installExtension(codeServer, p, vsix) {
  const out = execFileSync(codeServer, [...profileArgs(p), '--install-extension', vsix],
    { env: p.env, encoding: 'utf8', stdio: 'pipe' });
  if (!/successfully installed/.test(out)) throw new Error(`installing ${vsix} failed:\n${out}`);
}

// Starts code-server on `folder` and resolves with its address once it listens; `log` is its
// output so far.
export function startCodeServer(codeServer, p, folder, { timeoutMs }) {
  const args = [...profileArgs(p), '--disable-telemetry', '--disable-update-check',
    '--disable-workspace-trust', '--disable-getting-started-override', folder];
  const child = spawn(codeServer, args, { env: p.env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  const server = { child, log: '' };
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  server.stop = async () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    const group = (signal) => { try { process.kill(-child.pid, signal); } catch { /* already gone */ } };
    group('SIGTERM');
    const timer = setTimeout(() => group('SIGKILL'), 10000);
    await exited;
    clearTimeout(timer);
    group('SIGKILL'); // the extension host and the language server, should they outlive it
  };
  // Stopping by the group's id also when the test process is ended early.
  server.kill = () => { try { process.kill(-child.pid, 'SIGKILL'); } catch { /* already gone */ } };
  server.ready = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`code-server did not listen within ${timeoutMs / 1000} s:\n${server.log}`)), timeoutMs);
    const read = (chunk) => {
      server.log += chunk;
      const m = /HTTP server listening on (http:\/\/127\.0\.0\.1:\d+)\//.exec(server.log);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    };
    child.stdout.setEncoding('utf8').on('data', read);
    child.stderr.setEncoding('utf8').on('data', read);
    exited.then(({ code, signal }) => {
      clearTimeout(timer);
      reject(new Error(`code-server exited (${code ?? signal}) before it listened:\n${server.log}`));
    });
  });
  return server;
}

// The end of the newest log of the extension's output channel (the language client's messages and
// the server's standard error), or '' when there is none yet.
export function clientLog(p, chars = 1500) {
  const logs = readdirSync(join(p.userData, 'logs'), { recursive: true })
    .filter((f) => /-cexpr\.log$/.test(f))
    .map((f) => join(p.userData, 'logs', f))
    .sort((a, b) => statSync(a).mtimeMs - statSync(b).mtimeMs);
  return logs.length ? readFileSync(logs.at(-1), 'utf8').slice(-chars) : '';
}
