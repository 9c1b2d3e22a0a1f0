// The browser test of the web build: Debian's chromium, headless, driven by playwright-core, on the page
// served from 127.0.0.1. It plays the first level by touch and reloads the page to find the progress
// kept. Prints one "N passed, N failed" line; exits 1 on any failure.
//   node scripts/web-test.cjs build/web      (NODE_PATH must reach playwright-core; ./web.sh test sets it)
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const {chromium} = require('playwright-core');
const {serve} = require('./web-serve.cjs');

// The viewport is the game's 9:16 picture, so virtual screen points map straight onto it.
const kWidth = 540;
const kHeight = 960;
const kVirtualWidth = 1080;
const kVirtualHeight = 1920;
// The first level's shape: its pivot at board (0, 0), seen by the main camera at virtual (540, 973.66)
// (tests/scenarios/solutions/level_01.txt, recorded with --record). Virtual y grows upwards.
const kShapeVirtual = {x: 540, y: 973.66};
const kTimeoutMs = 60000;

function findOnPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const file = path.join(dir, name);
    try {
      fs.accessSync(file, fs.constants.X_OK);
      return file;
    } catch (e) {
    }
  }
  return null;
}

// Decodes an 8-bit, non-interlaced RGB or RGBA PNG (what the browser's screenshots are) to RGBA rows.
function decodePng(buf) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('ascii', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error('unsupported PNG (depth or interlace)');
      channels = {2: 3, 6: 4}[data[9]];
      if (!channels) throw new Error('unsupported PNG colour type ' + data[9]);
    } else if (type === 'IDAT') {
      idat.push(data);
    }
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + p) & 255;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 4; ++k) out[(y * width + x) * 4 + k] = k < channels ? line[x * channels + k] : 255;
    }
    prev = line;
  }
  return {width, height, pixels: out};
}

// How many distinct colours a picture has (sampled on a grid), and the share of its most common one.
function colourSpread(png) {
  const counts = new Map();
  let n = 0;
  for (let y = 0; y < png.height; y += 4) {
    for (let x = 0; x < png.width; x += 4) {
      const i = (y * png.width + x) * 4;
      const key = (png.pixels[i] << 16) | (png.pixels[i + 1] << 8) | png.pixels[i + 2];
      counts.set(key, (counts.get(key) || 0) + 1);
      ++n;
    }
  }
  return {distinct: counts.size, top: Math.max(...counts.values()) / n};
}

async function main() {
  const root = process.argv[2] || 'build/web';
  const results = [];
  const check = (name, ok, detail) => {
    results.push(ok);
    console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  };

  const executablePath = findOnPath('chromium') || findOnPath('chromium-browser');
  if (!executablePath) {
    console.log('FAIL no chromium on PATH (apt-get install chromium)');
    console.log('0 passed, 1 failed');
    process.exit(1);
  }
  const server = await serve(root, 0);
  const url = `http://127.0.0.1:${server.address().port}/?verbose`;
  const args = ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // chromium refuses root otherwise
  const browser = await chromium.launch({executablePath, headless: true, args});
  try {
    const context = await browser.newContext(
        {viewport: {width: kWidth, height: kHeight}, deviceScaleFactor: Number(process.env.TETHER_WEB_DPR || 1), hasTouch: true,
         isMobile: true});
    const page = await context.newPage();
    let lines = [];
    const logFile = process.env.TETHER_WEB_LOG;  // the page's whole console, for a person to read
    if (logFile) fs.writeFileSync(logFile, '');
    page.on('console', (m) => {
      lines.push(m.text());
      if (logFile) fs.appendFileSync(logFile, m.text() + '\n');
    });
    page.on('pageerror', (e) => lines.push('page error: ' + e.message));
    const waitForLine = async (pattern, timeout = kTimeoutMs) => {
      const end = Date.now() + timeout;
      while (Date.now() < end) {
        const hit = lines.find((l) => pattern.test(l));
        if (hit) return hit;
        await page.waitForTimeout(50);
      }
      return null;
    };
    const firstFrame = async () => {
      await page.waitForFunction(() => window.Module && Module.tetherFirstFrameMs > 0, null, {timeout: kTimeoutMs});
      return page.evaluate(() => Module.tetherFirstFrameMs);
    };

    // 1. The page starts, with a WebGL2 context on the game's canvas, and draws.
    await page.goto(url);
    let firstMs = null;
    try {
      firstMs = await firstFrame();
    } catch (e) {
    }
    check('first frame drawn', firstMs !== null, firstMs !== null ? `${Math.round(firstMs)} ms after page load` : '');
    const gl = await page.evaluate(() => {
      const ctx = document.getElementById('canvas').getContext('webgl2');
      return ctx ? ctx.getParameter(ctx.VERSION) : null;
    });
    check('WebGL2 is up', !!gl && !lines.some((l) => /no window|no OpenGL/.test(l)), gl || 'no webgl2 context');
    const started0 = await waitForLine(/"name":"level_started","payload":"levelNum=0;/);
    check('level 0 started', !!started0);

    // 2. A tap on the shape, by touch, completes the level.
    await page.waitForTimeout(1000);  // the level's entrance settles (the recorded solution waits 40 frames)
    const x = (kShapeVirtual.x / kVirtualWidth) * kWidth;
    const y = (1 - kShapeVirtual.y / kVirtualHeight) * kHeight;
    await page.touchscreen.tap(x, y);
    const complete = await waitForLine(/"name":"level_complete","payload":"levelNum=0;/, 20000);
    check('tap completes level 0', !!complete, complete ? '' : 'no level_complete line');
    // A touch that also arrived as a synthesised mouse click would turn the shape twice.
    const turns = lines.filter((l) => /^haptic: medium impact/.test(l)).length;
    check('one tap, one turn', turns === 1, `${turns} turn(s)`);

    const shot = decodePng(await page.screenshot());
    const spread = colourSpread(shot);
    check('canvas is not blank', spread.distinct >= 16 && spread.top < 0.9,
          `${spread.distinct} colours, the commonest covers ${Math.round(spread.top * 100)}%`);
    if (process.env.TETHER_WEB_SHOT) fs.writeFileSync(process.env.TETHER_WEB_SHOT, await page.screenshot());

    // 3. The save reaches the browser's storage; a reload starts at the next level.
    let synced = false;
    try {
      await page.waitForFunction(() => Module.tetherSyncs > 0 && !Module.tetherSyncBusy, null, {timeout: 10000});
      synced = true;
    } catch (e) {
    }
    check('save store written to the browser storage', synced);
    lines = [];
    await page.reload();
    let reloadMs = null;
    try {
      reloadMs = await firstFrame();
    } catch (e) {
    }
    const started1 = await waitForLine(/"name":"level_started","payload":"levelNum=1;/, 20000);
    check('reload keeps the level index', !!started1 && reloadMs !== null,
          started1 ? `level 1 started, first frame ${Math.round(reloadMs)} ms after the reload` :
                     (lines.find((l) => /level_started/.test(l)) || 'no level_started line'));

    const failed = results.filter((r) => !r).length;
    if (failed) {
      console.log('--- page console ---');
      for (const l of lines.slice(-40)) console.log(l);
    }
    console.log(`${results.length - failed} passed, ${failed} failed`);
    return failed === 0;
  } finally {
    await browser.close();
    server.close();
  }
}

main().then((ok) => process.exit(ok ? 0 : 1), (err) => {
  console.log('FAIL ' + (err && err.stack || err));
  console.log('0 passed, 1 failed');
  process.exit(1);
});
