// Makes the folder a web server publishes from the link's output and web/:
// - tether.js, tether.wasm and tether.data under content-hashed names (tether.<hash>.wasm): such a name
//   always means the same bytes, so a browser may keep it for good; the build folder's absolute path,
//   which the packer writes into tether.js, is cut out;
// - every other file of web/ as it is, the page (index.html) with the build's table filled in (the
//   hashed names, the uncompressed sizes the loading bar counts to, the version);
// - icons cut from the game's own picture (--icon-source, a 1080 x 1920 screenshot) and the web app
//   manifest that names them;
// - the service worker (web/sw.js) with its version and the list of every published file with its
//   SHA-256, taken from the folder itself, so whatever the build emits is cached and no file of one
//   build is ever mixed with another's;
// - a .br and a .gz twin of each file that compresses (scripts/web-serve.cjs sends them).
// Files this script published before and no longer publishes are removed; nothing else is touched.
//   node scripts/web-publish.cjs LINK_FOLDER WEB_FOLDER OUT_FOLDER --icon-source PNG
'use strict';
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');
const zlib = require('zlib');
const {decodePng, encodePng, cropSquare} = require('./web-png.cjs');
const {writeIfChanged} = require('./web-files.cjs');

// The game's colours: its sky (the cameras' clear colour) and the dark of its panels.
const kSky = '#cfe0f2';
const kInk = '#2e3a4e';
const kRecord = '.published';  // the list of what the last run published, in OUT_FOLDER
const kCompressible = new Set(['.html', '.js', '.wasm', '.data', '.json', '.webmanifest', '.svg', '.txt', '.css']);
// Where the icons are cut from the screenshot: a square around the first level's shape and its slot.
// The maskable one is cut wider, so the shape sits inside the circle that every mask keeps.
const kIconCut = {x: 300, y: 690, side: 480};
const kMaskableCut = {x: 200, y: 590, side: 680};
const kIcons = [
  {file: 'icons/icon-192.png', size: 192, purpose: 'any', cut: kIconCut},
  {file: 'icons/icon-512.png', size: 512, purpose: 'any', cut: kIconCut},
  {file: 'icons/maskable-512.png', size: 512, purpose: 'maskable', cut: kMaskableCut},
  {file: 'icons/apple-touch-icon.png', size: 180, purpose: null, cut: kIconCut},
  {file: 'icons/favicon-32.png', size: 32, purpose: null, cut: kIconCut},
];

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes);
const hashName = (bytes) => sha256(bytes).digest('hex').slice(0, 12);

function fail(message) {
  console.error('web-publish: ' + message);
  process.exit(1);
}


function main() {
  const args = process.argv.slice(2);
  const iconAt = args.indexOf('--icon-source');
  const iconSource = iconAt >= 0 ? args.splice(iconAt, 2)[1] : null;
  const [linkDir, webDir, outDir] = args.map((a) => a && path.resolve(a));
  if (!linkDir || !webDir || !outDir || !iconSource) {
    fail('usage: node scripts/web-publish.cjs LINK_FOLDER WEB_FOLDER OUT_FOLDER --icon-source PNG');
  }
  const files = new Map();  // published name -> bytes

  // The program. The packer names the data file by its absolute path inside tether.js (a key only).
  const read = (name) => {
    try {
      return fs.readFileSync(path.join(linkDir, name));
    } catch (e) {
      fail(`no ${name} in ${linkDir}: link the tether target first`);
    }
  };
  const js = Buffer.from(read('tether.js').toString('utf8').split(linkDir + '/').join(''));
  const wasm = read('tether.wasm');
  const data = read('tether.data');
  const build = {
    js: `tether.${hashName(js)}.js`,
    wasm: `tether.${hashName(wasm)}.wasm`,
    data: `tether.${hashName(data)}.data`,
    wasmSize: wasm.length,
    dataSize: data.length,
  };
  files.set(build.js, js);
  files.set(build.wasm, wasm);
  files.set(build.data, data);
  // Anything else the link emits goes out as it is.
  for (const name of fs.readdirSync(linkDir).sort()) {
    if (!['tether.js', 'tether.wasm', 'tether.data'].includes(name) && fs.statSync(path.join(linkDir, name)).isFile()) {
      files.set(name, fs.readFileSync(path.join(linkDir, name)));
    }
  }

  // The icons and the manifest.
  const shot = decodePng(fs.readFileSync(iconSource));
  for (const icon of kIcons) {
    files.set(icon.file, encodePng(cropSquare(shot, icon.cut.x, icon.cut.y, icon.cut.side, icon.size)));
  }
  const manifest = {
    id: './',
    name: 'tether',
    short_name: 'tether',
    description: 'A touch puzzle game: turn the shapes into their holes, pull the lines to their ends.',
    start_url: './',
    scope: './',
    display: 'standalone',
    orientation: 'portrait',
    background_color: kSky,
    theme_color: kSky,
    icons: kIcons.filter((i) => i.purpose)
               .map((i) => ({src: i.file, sizes: `${i.size}x${i.size}`, type: 'image/png', purpose: i.purpose})),
  };
  files.set('manifest.webmanifest', Buffer.from(JSON.stringify(manifest, null, 1) + '\n'));

  // web/: the page's own files, the page and the worker filled in last. phone.js is linked into
  // tether.js (--pre-js), so it is not shipped a second time.
  for (const name of fs.readdirSync(webDir).sort()) {
    const file = path.join(webDir, name);
    if (!fs.statSync(file).isFile() || ['index.html', 'sw.js', 'phone.js'].includes(name)) continue;
    files.set(name, fs.readFileSync(file));
  }
  const pageTemplate = fs.readFileSync(path.join(webDir, 'index.html'), 'utf8');
  const kBuildMark = '/*@tether-build@*/';
  if (!pageTemplate.includes(kBuildMark)) fail(`${webDir}/index.html has no ${kBuildMark} for the build's table`);
  // The version names the whole set: any file that changes makes a new one, the worker's own code too.
  const workerTemplate = fs.readFileSync(path.join(webDir, 'sw.js'), 'utf8');
  const version = (() => {
    const h = sha256(pageTemplate).update(workerTemplate);
    for (const [name, bytes] of [...files].sort(([a], [b]) => (a < b ? -1 : 1))) h.update(name).update(sha256(bytes).digest());
    return h.digest('hex').slice(0, 12);
  })();
  build.version = version;
  const page = pageTemplate.replace(kBuildMark, 'var tetherBuild = ' + JSON.stringify(build) + ';')
                   .replace(/%TETHER_SKY%/g, kSky)
                   .replace(/%TETHER_INK%/g, kInk);
  files.set('index.html', Buffer.from(page));

  const precache = [...files.keys()].sort().map((name) => ({
    url: name === 'index.html' ? './' : name,
    sha256: sha256(files.get(name)).digest('base64'),
  }));
  const kFilesMark = '/*@tether-files@*/';
  if (!workerTemplate.includes(kFilesMark)) fail(`${webDir}/sw.js has no ${kFilesMark} for the file list`);
  files.set('sw.js', Buffer.from(workerTemplate.replace(
      kFilesMark, `const VERSION = ${JSON.stringify(version)};\nconst FILES = ${JSON.stringify(precache, null, 1)};`)));

  // No absolute path of this machine in what is shipped.
  const root = path.resolve(__dirname, '..');
  for (const [name, bytes] of files) {
    if (bytes.includes(root)) fail(`${name} holds the build machine's path ${root}`);
  }

  // Write, with the compressed twins (a hashed name's twins are made once: its bytes never change).
  const published = [];
  for (const [name, bytes] of files) {
    const file = path.join(outDir, name);
    writeIfChanged(file, bytes);
    published.push(name);
    if (!kCompressible.has(path.extname(name))) continue;
    const versioned = name.startsWith('tether.');
    const twins = [
      {ext: '.br', make: () => zlib.brotliCompressSync(bytes, {params: {[zlib.constants.BROTLI_PARAM_QUALITY]: 11,
                                                                       [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length}})},
      {ext: '.gz', make: () => zlib.gzipSync(bytes, {level: 9})},
    ];
    for (const t of twins) {
      if (versioned && fs.existsSync(file + t.ext)) {
        published.push(name + t.ext);
        continue;
      }
      const packed = t.make();
      if (packed.length >= bytes.length) {
        fs.rmSync(file + t.ext, {force: true});
        continue;
      }
      writeIfChanged(file + t.ext, packed);
      published.push(name + t.ext);
    }
  }
  const recordFile = path.join(outDir, kRecord);
  let before = [];
  try {
    before = fs.readFileSync(recordFile, 'utf8').split('\n').filter(Boolean);
  } catch (e) {
  }
  const now = new Set(published);
  for (const name of before) {
    if (!now.has(name) && !name.includes('..')) fs.rmSync(path.join(outDir, name), {force: true});
  }
  fs.writeFileSync(recordFile, published.sort().join('\n') + '\n');
}

main();
