// Serves the web edition's static site on 127.0.0.1, for a person to open or
// for the tests: node serve.mjs SITE [PORT] (PORT 0: any free one). Prints
// the address once it listens.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

const site = path.resolve(process.argv[2] ?? '.');
const port = Number(process.argv[3] ?? 8000);

const server = http.createServer((request, response) => {
  let name;
  try {
    name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
  } catch {
    name = '';
  }
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(site, path.normalize(name));
  const type = TYPES[path.extname(file)];
  if (!file.startsWith(site + path.sep) || !type || !['GET', 'HEAD'].includes(request.method)) {
    response.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('not found\n');
    return;
  }
  fs.readFile(file, (error, bytes) => {
    if (error) {
      response.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('not found\n');
      return;
    }
    // Always asked again, so that a new build reaches the page and its
    // service worker.
    response.writeHead(200, { 'Content-Type': type, 'Content-Length': bytes.length, 'Cache-Control': 'no-cache' });
    response.end(request.method === 'HEAD' ? undefined : bytes);
  });
});

server.on('error', (error) => {
  // A port that another program holds: any free one instead.
  if (error.code === 'EADDRINUSE' && port !== 0 && !server.listening) {
    console.error(`serve.mjs: port ${port} is taken; listening on another`);
    server.listen(0, '127.0.0.1');
    return;
  }
  console.error(`serve.mjs: ${error.message}`);
  process.exit(1);
});
server.on('listening', () => console.log(`http://127.0.0.1:${server.address().port}/`));
server.listen(port, '127.0.0.1');
