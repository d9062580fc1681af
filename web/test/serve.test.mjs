// The web edition's server under requests a browser would not send: each
// is answered with a status, nothing outside the site is served, and the
// server keeps serving.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { out, tempDir } from './harness.mjs';

// A site of its own: a page, a link out of it, a folder; beside it files of
// types the server serves, which it must not.
const dir = tempDir('serve');
const site = path.join(dir, 'site');
fs.mkdirSync(path.join(site, 'sub'), { recursive: true });
fs.writeFileSync(path.join(site, 'index.html'), '<p>index</p>');
fs.writeFileSync(path.join(site, 'sub', 'index.html'), '<p>sub</p>');
fs.writeFileSync(path.join(dir, 'secret.mjs'), 'secret');
fs.symlinkSync('../secret.mjs', path.join(site, 'out.mjs'));

let server, port;
before(async () => {
  server = spawn(process.execPath, [path.join(out, 'serve.mjs'), site, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    server.stdout.once('data', (data) => resolve(data.toString().trim()));
    server.once('exit', (code) => reject(new Error(`the server ended with ${code}`)));
  });
  port = Number(new URL(url).port);
});
after(async () => {
  if (server.exitCode === null) {
    const ended = new Promise((resolve) => server.once('exit', resolve));
    server.kill();
    await ended;
  }
  fs.rmSync(dir, { recursive: true, force: true });
});

// The request line sent as it stands on a socket of its own: {status, body}
// (status 0 when the server closed without an answer), and reset when the
// server reset the connection.
function request(method, target) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    const chunks = [];
    let reset = false;
    socket.setTimeout(20000, () => socket.destroy(new Error(`no answer to ${method} ${target.slice(0, 80)}`)));
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', (error) => {
      if (error.code === 'ECONNRESET') reset = true;
      else reject(error);
    });
    socket.on('close', () => {
      const text = Buffer.concat(chunks).toString('latin1');
      const m = /^HTTP\/1\.1 ([0-9]{3}) /.exec(text);
      const answer = { status: m ? Number(m[1]) : 0, body: text.slice(text.indexOf('\r\n\r\n') + 4) };
      resolve(reset ? { ...answer, reset } : answer);
    });
    socket.write(`${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);
  });
}

const cases = [
  ['GET', '/%00.html', 400],
  ['GET', '/index.html%00.png', 400],
  ['GET', '/%00', 400],
  ['GET', '/%zz', 400],
  ['GET', '/%', 400],
  ['GET', '/index.html%', 400],
  ['GET', '/%E0%A4%A.html', 400],
  ['GET', '/%C0%AF.html', 400],
  ['GET', '/../secret.mjs', 404],
  ['GET', '/%2e%2e/secret.mjs', 404],
  ['GET', '/%2E%2E%2Fsecret.mjs', 404],
  ['GET', '/sub/..%2f..%2fsecret.mjs', 404],
  ['GET', '/..%5csecret.mjs', 404],
  ['GET', '/out.mjs', 404],
  ['GET', '/sub', 404],
  ['GET', '/no-such.html', 404],
  ['GET', `/${'a'.repeat(5000)}.html`, 404],
  ['GET', `/${'a/'.repeat(3000)}index.html`, 404],
  ['GET', `/${'a'.repeat(100000)}.html`, 431],
  ['GET', 'index.html', 400],
  ['GET', '*', 400],
  ['OPTIONS', '*', 405],
  ['POST', '/index.html', 405],
  ['DELETE', '/index.html', 405],
  ['PUT', '/index.html', 405],
  ['BREW', '/index.html', 400],
  ['GET', 'http://127.0.0.1/../secret.mjs', 404],
  ['GET', 'http://elsewhere.invalid/%2e%2e/secret.mjs', 404],
  ['GET', 'http://127.0.0.1/%00.html', 400],
  ['GET', 'http://127.0.0.1/sub/', 200],
  ['HEAD', '/index.html', 200],
];

test('serve: odd requests are each answered, and the server keeps serving', async () => {
  for (const [method, target, status] of cases) {
    const answer = await request(method, target);
    // Headers too large are refused by node's own parser, which may reset
    // the connection while the request is still arriving, before its 431
    // is read.
    if (!(status === 431 && answer.reset)) assert.equal(answer.status, status, `${method} ${target.slice(0, 80)}`);
    assert.ok(!answer.body.includes('secret'), `${method} ${target.slice(0, 80)} served a file outside the site`);
  }
  assert.equal(server.exitCode, null);
  const page = await request('GET', '/');
  assert.deepEqual(page, { status: 200, body: '<p>index</p>' });
  assert.equal((await request('HEAD', '/index.html')).body, '');
});
