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

const site = fs.realpathSync(path.resolve(process.argv[2] ?? '.'));
const port = Number(process.argv[3] ?? 8000);

function answer(response, status, text, headers = {}) {
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', ...headers }).end(`${text}\n`);
}

// The file of the site that a request's target names, or the status that
// refuses it: 400 for a target that is no path (broken escapes, a NUL,
// "*"), 404 for one outside the site or of a type it does not serve. An
// absolute-form target ("http://host/page") names its path.
function fileOf(target) {
  if (!target.startsWith('/') && !/^https?:\/\//i.test(target)) return 400;
  let name;
  try {
    name = decodeURIComponent(new URL(target, 'http://127.0.0.1').pathname);
  } catch {
    return 400;
  }
  if (name.includes('\0')) return 400;
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(site, path.normalize(name));
  if (!file.startsWith(site + path.sep) || !TYPES[path.extname(file)]) return 404;
  return file;
}

// Whatever goes wrong with one request ends it alone.
function serveRequest(request, response) {
  try {
    serveFile(request, response);
  } catch (error) {
    console.error(`serve.mjs: a ${request.method} request failed (${error.code ?? error.name})`);
    if (!response.headersSent) answer(response, 500, 'internal error');
    else response.destroy();
  }
}

function serveFile(request, response) {
  if (!['GET', 'HEAD'].includes(request.method)) {
    answer(response, 405, 'method not allowed', { Allow: 'GET, HEAD' });
    return;
  }
  const file = fileOf(request.url);
  if (typeof file === 'number') {
    answer(response, file, file === 400 ? 'bad request' : 'not found');
    return;
  }
  // Through links too, only what lies in the site.
  fs.realpath(file, (linkError, real) => {
    if (linkError || !real.startsWith(site + path.sep)) {
      answer(response, 404, 'not found');
      return;
    }
    fs.readFile(real, (error, bytes) => {
      if (error) {
        answer(response, 404, 'not found');
        return;
      }
      // Always asked again, so that a new build reaches the page and its
      // service worker.
      response.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)],
        'Content-Length': bytes.length,
        'Cache-Control': 'no-cache',
      });
      response.end(request.method === 'HEAD' ? undefined : bytes);
    });
  });
}

const server = http.createServer(serveRequest);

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
