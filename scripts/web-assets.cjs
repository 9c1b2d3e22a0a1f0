// The assets as the page ships them, made from assets/ into a folder that the link packs (tether.data):
// - JSON files lose the whitespace between tokens (strings and number texts are kept byte for byte,
//   so the parser reads the same values, integers and floats alike);
// - a font keeps only the glyphs the game can draw: printable ASCII, Latin-1, common punctuation and
//   any other character that the assets' strings or the sources' string literals hold (pyftsubset,
//   from Debian's fonttools); no hinting (the UI rasterises outlines itself);
// - sound clips (16-bit PCM WAV) become 4-bit IMA ADPCM WAV, a quarter of the size, which SDL_LoadWAV
//   decodes; a clip that would lose too much (signal-to-noise under kMinSnrDb) is kept as it is;
// - the notes and tools that sit beside the data (*.md, *.py) stay out;
// - everything else (licence texts) is copied as it is.
// A file is rewritten only when its content changes; files no longer in assets/ are removed. STAMP is
// touched when anything in OUT_FOLDER changed (the link depends on it).
//   node scripts/web-assets.cjs SRC_FOLDER OUT_FOLDER STAMP [--scan SOURCES_FOLDER]
'use strict';
const fs = require('fs');
const path = require('path');
const {execFileSync} = require('child_process');
const {encodeImaAdpcm} = require('./web-adpcm.cjs');
const {writeIfChanged: writeFile} = require('./web-files.cjs');

const kSkip = new Set(['.md', '.py']);
// The clips measure 25 to 52 dB (the lowest are noise bursts, whose own noise hides the coder's).
const kMinSnrDb = 24;
const kUnicodes = [
  '20-7E', 'A0-FF', '2010-2027', '2030-203A', '20AC', '2122', '2190-2193', '2212', 'FFFD',
];

function walk(dir, rel = '') {
  const out = [];
  for (const e of fs.readdirSync(path.join(dir, rel), {withFileTypes: true})) {
    const r = path.join(rel, e.name);
    if (e.isDirectory()) out.push(...walk(dir, r));
    else if (e.isFile()) out.push(r);
  }
  return out.sort();
}

// JSON text without the whitespace outside strings. Throws on an unterminated string.
function squeezeJson(text, name) {
  let out = '';
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if (c === '"') {
      let j = i + 1;
      while (j < text.length && text[j] !== '"') j += text[j] === '\\' ? 2 : 1;
      if (j >= text.length) throw new Error(`${name}: unterminated string`);
      out += text.slice(i, j + 1);
      i = j + 1;
    } else {
      if (c !== ' ' && c !== '\n' && c !== '\r' && c !== '\t') out += c;
      ++i;
    }
  }
  return out;
}

let changed = false;
function writeIfChanged(file, bytes) {
  if (writeFile(file, bytes)) changed = true;
}

// Every string value in a JSON document (escapes decoded).
function jsonStrings(value, out) {
  if (typeof value === 'string') out.push(value);
  else if (Array.isArray(value)) value.forEach((v) => jsonStrings(v, out));
  else if (value && typeof value === 'object') Object.values(value).forEach((v) => jsonStrings(v, out));
  return out;
}

// The characters of a C++ source's string literals beyond ASCII: written as they are, as \u or \U
// escapes, or as \x escapes of their UTF-8 bytes.
function sourceChars(text, add) {
  for (const ch of text) add(ch.codePointAt(0));
  for (const m of text.matchAll(/\\u([0-9a-fA-F]{4})|\\U([0-9a-fA-F]{8})/g)) add(parseInt(m[1] || m[2], 16));
  for (const m of text.matchAll(/(?:\\x[0-9a-fA-F]{2})+/g)) {
    const bytes = Buffer.from(m[0].split('\\x').slice(1).map((h) => parseInt(h, 16)));
    for (const ch of bytes.toString('utf8')) add(ch.codePointAt(0));
  }
}

function main() {
  const args = process.argv.slice(2);
  const scanAt = args.indexOf('--scan');
  const scan = scanAt >= 0 ? args.splice(scanAt, 2)[1] : null;
  const [src, out, stamp] = args;
  if (!src || !out || !stamp) {
    console.error('usage: node scripts/web-assets.cjs SRC_FOLDER OUT_FOLDER STAMP [--scan SOURCES_FOLDER]');
    process.exit(2);
  }
  const files = walk(src).filter((f) => !kSkip.has(path.extname(f)));
  // Characters beyond ASCII that a font could be asked for.
  const extra = new Set();
  const add = (cp) => {
    if (cp > 0x7e && cp !== 0xfeff) extra.add(cp.toString(16).toUpperCase());
  };
  for (const f of files) {
    if (path.extname(f) !== '.json') continue;
    let doc;
    try {
      doc = JSON.parse(fs.readFileSync(path.join(src, f), 'utf8'));
    } catch (e) {
      console.error(`web-assets: ${path.join(src, f)}: ${e.message}`);
      process.exit(1);
    }
    for (const str of jsonStrings(doc, [])) for (const ch of str) add(ch.codePointAt(0));
  }
  if (scan) {
    for (const f of walk(scan)) {
      if (/\.(cpp|h)$/.test(f)) sourceChars(fs.readFileSync(path.join(scan, f), 'utf8'), add);
    }
  }
  const unicodes = [...kUnicodes, ...[...extra].sort()].join(',');
  const keep = new Set(files);
  for (const f of files) {
    const from = path.join(src, f), to = path.join(out, f);
    const ext = path.extname(f);
    if (ext === '.json') {
      writeIfChanged(to, Buffer.from(squeezeJson(fs.readFileSync(from, 'utf8'), from)));
    } else if (ext === '.ttf') {
      // pyftsubset takes a fraction of a second: only when the font or the characters changed since
      // the subset was made (the characters are kept beside the stamp).
      const record = `${stamp}.${path.basename(f)}.chars`;
      const have = fs.existsSync(to) && fs.statSync(to).mtimeMs >= fs.statSync(from).mtimeMs &&
          fs.existsSync(record) && fs.readFileSync(record, 'utf8') === unicodes;
      if (have) continue;
      fs.mkdirSync(path.dirname(to), {recursive: true});
      try {
        execFileSync('pyftsubset', [
          from, `--output-file=${to}`, `--unicodes=${unicodes}`, '--no-hinting',
          '--layout-features=kern', '--notdef-outline', '--name-IDs=*', '--name-languages=*',
        ], {stdio: ['ignore', 'ignore', 'pipe']});
      } catch (e) {
        console.error(`web-assets: cannot subset ${from}: ${e.code === 'ENOENT' ? 'no pyftsubset (apt-get install fonttools)' : String(e.stderr || e.message).trim()}`);
        process.exit(1);
      }
      fs.writeFileSync(record, unicodes);
      changed = true;
    } else if (ext === '.wav') {
      const bytes = fs.readFileSync(from);
      const adpcm = encodeImaAdpcm(bytes);
      writeIfChanged(to, adpcm && adpcm.snrDb >= kMinSnrDb ? adpcm.wav : bytes);
    } else {
      writeIfChanged(to, fs.readFileSync(from));
    }
  }
  for (const f of walk(out)) {
    if (!keep.has(f)) {
      fs.rmSync(path.join(out, f));
      changed = true;
    }
  }
  if (changed || !fs.existsSync(stamp)) fs.writeFileSync(stamp, '');
}

main();
