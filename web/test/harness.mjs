// What the web edition's tests share: the site served from 127.0.0.1,
// Debian's chromium started headless and driven through its DevTools
// protocol, and the native renderer to compare with.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

export const root = path.resolve(fileURLToPath(new URL('../..', import.meta.url)));
export const out = path.join(root, 'build-web');
export const site = path.join(out, 'site');
// The test's packages, installed by scripts/web.sh into build-web/npm.
export const requireTestPackage = createRequire(path.join(out, 'npm', 'package.json'));
const CDP = requireTestPackage('chrome-remote-interface');
export const native = process.env.SORAMIKA_RENDER ?? path.join(out, 'native/app/soramika-render');

export function tempDir(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `soramika-web-${name}-`));
}

// Runs the native renderer; {status, stdout, stderr}.
export function runNative(args, cwd, env = process.env) {
  try {
    const stdout = execFileSync(native, args, { cwd, env, stdio: ['ignore', 'pipe', 'pipe'] });
    return { status: 0, stdout, stderr: '' };
  } catch (error) {
    return { status: error.status, stdout: error.stdout, stderr: error.stderr.toString() };
  }
}

// The site on 127.0.0.1: {url, stop()}.
export async function serve() {
  const child = spawn(process.execPath, [path.join(out, 'serve.mjs'), site, '0'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const url = await new Promise((resolve, reject) => {
    child.stdout.once('data', (data) => resolve(data.toString().trim()));
    child.once('exit', (code) => reject(new Error(`the server ended with ${code}`)));
  });
  return {
    url,
    stop: () =>
      new Promise((resolve) => {
        if (child.exitCode !== null) return resolve();
        child.once('exit', resolve);
        child.kill();
      }),
  };
}

function chromiumPath() {
  for (const dir of (process.env.PATH ?? '').split(':')) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error('chromium is not on PATH (Debian package chromium)');
}

// chromium headless with a new empty profile, preferring the language lang
// (its interface's and the Accept-Language one), its window width x height;
// {client (the page's), browser (the browser's session), downloads (its
// download folder), close()}.
export async function launch({ lang = 'ja', width = 1100, height = 720 } = {}) {
  const profile = tempDir('profile');
  const downloads = tempDir('downloads');
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--no-default-browser-check',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${profile}`,
    '--remote-debugging-port=0',
    `--window-size=${width},${height}`,
    `--lang=${lang}`,
    `--accept-lang=${lang}`,
    'about:blank',
  ];
  if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
  const child = spawn(chromiumPath(), args, { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
  child.stderr.resume();
  const portFile = path.join(profile, 'DevToolsActivePort');
  const started = Date.now();
  while (!fs.existsSync(portFile) || fs.readFileSync(portFile, 'utf8').split('\n').length < 2) {
    if (child.exitCode !== null) throw new Error(`chromium ended with ${child.exitCode}`);
    if (Date.now() - started > 30000) throw new Error('chromium did not open its DevTools port');
    await new Promise((r) => setTimeout(r, 100));
  }
  const [port, browserPath] = fs.readFileSync(portFile, 'utf8').split('\n');
  const browser = await CDP({ target: `ws://127.0.0.1:${port}${browserPath}` });
  const targets = await CDP.List({ port: Number(port) });
  const page = targets.find((t) => t.type === 'page');
  const client = await CDP({ port: Number(port), target: page.id });
  await client.Page.enable();
  await client.Runtime.enable();
  await browser.Browser.setDownloadBehavior({ behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
  return {
    client,
    browser,
    downloads,
    close: async () => {
      await client.close().catch(() => {});
      await browser.close().catch(() => {});
      const ended = new Promise((resolve) => child.once('exit', resolve));
      // chromium and the processes it started.
      process.kill(-child.pid, 'SIGTERM');
      await ended;
      fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10 });
      fs.rmSync(downloads, { recursive: true, force: true, maxRetries: 10 });
    },
  };
}

// The value of expression in the page, awaited.
export async function evaluate(client, expression) {
  const { result, exceptionDetails } = await client.Runtime.evaluate({
    expression,
    awaitPromise: true,
    returnByValue: true,
  });
  if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
  return result.value;
}

// Waits until expression is true in the page.
export async function until(client, expression, ms = 30000) {
  const started = Date.now();
  for (;;) {
    if (await evaluate(client, `Boolean(${expression})`).catch(() => false)) return;
    if (Date.now() - started > ms) throw new Error(`timed out waiting for ${expression}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// A BMP file's pixels as 0xRRGGBB, row by row from the top.
export function bmpPixels(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const offset = view.getUint32(10, true);
  const width = view.getInt32(18, true);
  const height = view.getInt32(22, true);
  const stride = Math.ceil((3 * width) / 4) * 4;
  const pixels = new Uint32Array(width * height);
  for (let y = 0; y < height; y++) {
    const row = offset + (height - 1 - y) * stride;
    for (let x = 0; x < width; x++) {
      const at = row + 3 * x;
      pixels[y * width + x] = (bytes[at + 2] << 16) | (bytes[at + 1] << 8) | bytes[at];
    }
  }
  return { width, height, pixels };
}
