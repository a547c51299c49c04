// A small static file server for the page (./run web, its tests and benchmark), on 127.0.0.1
// only: the page's folder as any static host serves it, with the types a browser wants and
// nothing cached.
import {createServer} from 'node:http';
import {readFile} from 'node:fs/promises';
import {extname, join, normalize, sep} from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};

// Serves `folder` on a free port of 127.0.0.1 (or `port`); resolves to {server, url, requests},
// `requests` counting the bytes each path was served with.
export function serve(folder, port = 0) {
  const requests = [];
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = normalize(join(folder, path.endsWith('/') ? path + 'index.html' : path));
    if (!file.startsWith(normalize(folder) + sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      requests.push({path, bytes: body.length});
      res.writeHead(200, {'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
                          'Cache-Control': 'no-cache'});
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () =>
    resolve({server, url: `http://127.0.0.1:${server.address().port}/`, requests})));
}

// `node serve.mjs FOLDER [PORT]`: serves until stopped, printing the address (a free port when
// PORT is not given or taken).
if (import.meta.url === `file://${process.argv[1]}`) {
  const folder = process.argv[2], port = Number(process.argv[3] || 0);
  const {url} = await serve(folder, port).catch(() => serve(folder, 0));
  console.log(`The page is at ${url} (Ctrl-C stops the server)`);
}
