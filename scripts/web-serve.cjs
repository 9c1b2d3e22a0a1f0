// Serves the web build's folder on 127.0.0.1 (loopback only). Used by ./web.sh and by the browser test.
//   node scripts/web-serve.cjs FOLDER [PORT]    (PORT 0: any free port)
//
// What a static host should do with the folder, done here too:
// - a file's .br or .gz twin (made at build time) is sent in its place when the browser accepts it,
//   with Content-Encoding and Vary: Accept-Encoding;
// - every answer carries an ETag (of the bytes sent) and Last-Modified, and a request that names the
//   same ETag gets 304 with no body;
// - a file with a content hash in its name (tether.1a2b3c4d5e.wasm) never changes: it may be kept a
//   year without asking again; anything else (the page, the service worker, the manifest) is asked
//   for again each time (no-cache), which costs one 304 when it has not changed.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8',
};
// A hashed name: stem, a dot, at least 8 hex digits, the extension.
const kVersioned = /\.[0-9a-f]{8,}\.[a-z0-9]+$/;
const kEncodings = [{name: 'br', ext: '.br'}, {name: 'gzip', ext: '.gz'}];

// The ETag of a file, by its path, size and time (hashing once per change).
const etags = new Map();
function etagOf(file, stat) {
  const key = `${stat.size}:${stat.mtimeMs}`;
  const known = etags.get(file);
  if (known && known.key === key) return known.tag;
  const tag = '"' + crypto.createHash('sha256').update(fs.readFileSync(file)).digest('base64url').slice(0, 22) + '"';
  etags.set(file, {key, tag});
  return tag;
}

// The encodings the request accepts (q=0 turns one off).
function accepted(header) {
  const out = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) out.add(name.trim().toLowerCase());
  }
  return out;
}

function statFile(file) {
  try {
    const st = fs.statSync(file);
    return st.isFile() ? st : null;
  } catch (e) {
    return null;
  }
}

// Starts the server; resolves with it once it listens. Only files inside `root` are served.
function serve(root, port) {
  const base = path.resolve(root);
  const server = http.createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, {Allow: 'GET, HEAD'}).end();
      return;
    }
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    if (rel.endsWith('/')) rel += 'index.html';
    // Dot files (the publisher's own record) are not part of the site.
    if (rel.split('/').some((part) => part.startsWith('.'))) {
      res.writeHead(404, {'Content-Type': 'text/plain', 'Cache-Control': 'no-cache'}).end('not found\n');
      return;
    }
    const file = path.resolve(base, '.' + rel);
    if (file !== base && !file.startsWith(base + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    const plain = statFile(file);
    if (!plain) {
      res.writeHead(404, {'Content-Type': 'text/plain', 'Cache-Control': 'no-cache'}).end('not found\n');
      return;
    }
    const ok = accepted(req.headers['accept-encoding']);
    let sent = file, st = plain, encoding = null;
    for (const e of kEncodings) {
      const twin = ok.has(e.name) ? statFile(file + e.ext) : null;
      if (twin) {
        sent = file + e.ext;
        st = twin;
        encoding = e.name;
        break;
      }
    }
    const headers = {
      'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': kVersioned.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
      'ETag': etagOf(sent, st),
      'Last-Modified': plain.mtime.toUTCString(),
      'Vary': 'Accept-Encoding',
    };
    if (encoding) headers['Content-Encoding'] = encoding;
    const inm = req.headers['if-none-match'];
    const fresh = inm ? inm.split(',').some((t) => t.trim().replace(/^W\//, '') === headers.ETag) :
                        !!req.headers['if-modified-since'] &&
            Math.floor(plain.mtimeMs / 1000) <= Date.parse(req.headers['if-modified-since']) / 1000;
    if (fresh) {
      delete headers['Content-Type'];
      res.writeHead(304, headers).end();
      return;
    }
    headers['Content-Length'] = st.size;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    fs.createReadStream(sent).on('error', () => res.destroy()).pipe(res);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

// Counts what `server` writes: bytes() is the total so far, over every connection; dropAll() cuts every
// open connection (after server.close(), so that nothing at all is served any more).
function countBytes(server) {
  const sockets = new Set();
  let closedBytes = 0;
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => {
      closedBytes += s.bytesWritten;
      sockets.delete(s);
    });
  });
  return {
    bytes: () => closedBytes + [...sockets].reduce((n, s) => n + s.bytesWritten, 0),
    dropAll: () => sockets.forEach((s) => s.destroy()),
  };
}

module.exports = {serve, countBytes};

if (require.main === module) {
  const root = process.argv[2] || 'build/web';
  const port = Number(process.argv[3] || 8080);
  serve(root, port).then(
      (server) => console.log(`tether: serving ${root} at http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`),
      (err) => {
        console.error(`tether: cannot serve on 127.0.0.1:${port}: ${err.message}`);
        process.exit(1);
      });
}
