// The browser test of how the page is shipped: what the server sends (compressed twins, validators,
// caching), the web app manifest and the browser's installability check, the loading screen and its
// retry, the offline copy (load, cut the network, reload, play the first level) and the bytes a first
// and a repeat visit cost. Prints one "N passed, N failed" line; exits 1 on any failure.
//   node scripts/web-test-ship.cjs build/web      (NODE_PATH must reach playwright-core; ./web.sh test sets it)
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const {chromium} = require('playwright-core');
const {launchOptions} = require('./web-browser.cjs');
const {serve, countBytes} = require('./web-serve.cjs');
const {decodePng} = require('./web-png.cjs');

const kWidth = 540;
const kHeight = 960;
// The first level's shape, in page pixels (scripts/web-test.cjs says where it comes from).
const kShapeTap = {x: (540 / 1080) * kWidth, y: (1 - 973.66 / 1920) * kHeight};
const kTimeoutMs = 60000;
const kFirstVisitBudget = 1.5e6;  // bytes, headers included
const kRepeatVisitBudget = 20e3;

function get(port, urlPath, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get({host: '127.0.0.1', port, path: urlPath, headers}, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks)}));
    }).on('error', reject);
  });
}

async function main() {
  const root = path.resolve(process.argv[2] || 'build/web');
  const results = [];
  const check = (name, ok, detail) => {
    results.push(!!ok);
    console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  };
  const page = JSON.parse(fs.readFileSync(path.join(root, 'index.html'), 'utf8').match(/var tetherBuild = (\{.*?\});/)[1]);

  // 1. What the server sends.
  const server = await serve(root, 0);
  const port = server.address().port;
  {
    const wasm = await get(port, '/' + page.wasm, {'Accept-Encoding': 'gzip, deflate, br'});
    const size = fs.statSync(path.join(root, page.wasm)).size;
    check('the wasm is sent brotli-compressed, kept for good', wasm.status === 200 &&
              wasm.headers['content-encoding'] === 'br' && wasm.headers['content-type'] === 'application/wasm' &&
              /immutable/.test(wasm.headers['cache-control']) && wasm.headers.vary === 'Accept-Encoding' &&
              wasm.body.length < size * 0.5 && !!wasm.headers.etag,
          `${wasm.status}, ${wasm.headers['content-encoding']}, ${wasm.body.length} of ${size} bytes, ${wasm.headers['cache-control']}`);
    const again = await get(port, '/' + page.wasm, {'Accept-Encoding': 'br', 'If-None-Match': wasm.headers.etag});
    check('a known ETag gets 304 with no body', again.status === 304 && again.body.length === 0, `${again.status}`);
    const gz = await get(port, '/', {'Accept-Encoding': 'gzip'});
    const plain = await get(port, '/');
    check('the page: gzip when only gzip is accepted, plain when nothing is, asked for again each time',
          gz.headers['content-encoding'] === 'gzip' && !plain.headers['content-encoding'] &&
              plain.body.equals(fs.readFileSync(path.join(root, 'index.html'))) &&
              plain.headers['cache-control'] === 'no-cache' && !!plain.headers.etag && !!plain.headers['last-modified'],
          `${gz.headers['content-encoding']} / ${plain.headers['content-encoding'] || 'identity'}, ${plain.headers['cache-control']}`);
    const since = await get(port, '/', {'If-Modified-Since': plain.headers['last-modified']});
    check('an unchanged page since Last-Modified gets 304', since.status === 304, `${since.status}`);
    const record = await get(port, '/.published');
    check('the publisher\'s record is not served', record.status === 404, `${record.status}`);
  }
  const repo = path.resolve(__dirname, '..');
  const leaks = fs.readdirSync(root, {recursive: true})
                    .filter((f) => fs.statSync(path.join(root, f)).isFile() && !/\.(br|gz)$/.test(f))
                    .filter((f) => fs.readFileSync(path.join(root, f)).includes(repo));
  check('no published file holds the build machine\'s path', leaks.length === 0, leaks.join(', '));

  const browser = await chromium.launch(launchOptions());
  const profiles = [];
  try {
    // A fresh profile each time; `persistent` gives an ordinary one on disk (the browser checks
    // installability only outside incognito, which a plain new context is).
    const contextOptions = {viewport: {width: kWidth, height: kHeight}, hasTouch: true, isMobile: true};
    const newPage = async (persistent = false) => {
      let context;
      if (persistent) {
        const dir = fs.mkdtempSync(path.join(require('os').tmpdir(), 'tether-profile-'));
        profiles.push(dir);
        context = await chromium.launchPersistentContext(dir, {...launchOptions(), ...contextOptions});
      } else {
        context = await browser.newContext(contextOptions);
      }
      const p = context.pages()[0] || await context.newPage();
      const lines = [];
      p.on('console', (m) => lines.push(m.text()));
      p.on('pageerror', (e) => lines.push('page error: ' + e.message));
      const waitForLine = async (pattern, timeout = kTimeoutMs) => {
        for (const end = Date.now() + timeout; Date.now() < end; await p.waitForTimeout(50)) {
          const hit = lines.find((l) => pattern.test(l));
          if (hit) return hit;
        }
        return null;
      };
      const firstFrame = () => p.waitForFunction(() => window.Module && Module.tetherFirstFrameMs > 0, null, {timeout: kTimeoutMs})
                                   .then(() => true, () => false);
      // Resolves once the service worker is active (the offline copy is complete).
      const offlineReady = () => p.evaluate(async (timeout) => {
                                    const ready = (async () => {
                                      const reg = await navigator.serviceWorker.ready;
                                      if (reg.active.state !== 'activated') {
                                        await new Promise((r) => reg.active.addEventListener('statechange', r));
                                      }
                                      return reg.active.state;
                                    })();
                                    return Promise.race([ready, new Promise((r) => setTimeout(() => r('not ready in time'), timeout))]);
                                  }, 20000).catch((e) => String(e));
      return {context, p, lines, waitForLine, firstFrame, offlineReady};
    };
    const url = `http://127.0.0.1:${port}/?verbose`;

    // 2. The manifest, the icons it names, the browser's installability check; the loading screen.
    {
      const t = await newPage(true);
      await t.p.goto(url);
      const drawn = await t.firstFrame();
      const screen = await t.p.evaluate(() => {
        const s = document.getElementById('loading');
        return {valuenow: s.getAttribute('aria-valuenow'), title: s.querySelector('h1').textContent,
                background: getComputedStyle(s).backgroundColor};
      });
      await t.p.waitForTimeout(600);
      const hidden = await t.p.evaluate(() => document.getElementById('loading').hidden);
      check('loading screen: the title on the sky, the bar full, gone after the first frame',
            drawn && screen.title === 'tether' && screen.background === 'rgb(207, 224, 242)' &&
                screen.valuenow === '100' && hidden,
            `title "${screen.title}", ${screen.background}, bar at ${screen.valuenow}%, hidden: ${hidden}`);
      check('offline copy ready after the first visit', (await t.offlineReady()) === 'activated');
      let app = {errors: [{message: 'no answer'}]}, errors = [];
      try {
        const cdp = await t.context.newCDPSession(t.p);
        app = await cdp.send('Page.getAppManifest');
        errors = (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors.map((e) => e.errorId);
      } catch (e) {
        errors = [String(e.message || e)];
      }
      const manifest = JSON.parse(app.data || '{}');
      check('the browser finds the manifest without errors and the page installable',
            app.errors.length === 0 && errors.length === 0,
            [...app.errors.map((e) => e.message), ...errors].join('; ') || app.url);
      const icons = manifest.icons || [];
      const sizes = [];
      for (const icon of icons) {
        const png = decodePng(fs.readFileSync(path.join(root, icon.src)));
        if (`${png.width}x${png.height}` === icon.sizes) sizes.push(icon.sizes + (icon.purpose === 'maskable' ? ' maskable' : ''));
      }
      check('manifest: name, portrait, the game\'s colours, icons of 192 and 512 (and maskable) as named',
            manifest.name === 'tether' && manifest.short_name === 'tether' && manifest.orientation === 'portrait' &&
                manifest.background_color === '#cfe0f2' && sizes.includes('192x192') && sizes.includes('512x512') &&
                sizes.includes('512x512 maskable') && sizes.length === icons.length,
            sizes.join(', '));
      await t.context.close();
    }

    // 3. A download that fails shows a plain message and a retry that works.
    {
      const t = await newPage();
      await t.p.route('**/tether.*.wasm', (route) => route.abort('internetdisconnected'));
      await t.p.goto(url);
      const shown = await t.p.waitForSelector('#loading button:not([hidden])', {timeout: kTimeoutMs}).then(() => true, () => false);
      const text = await t.p.evaluate(() => document.querySelector('#loading p').hidden ? '' : document.querySelector('#loading p').textContent);
      check('a failed download: a plain message and Retry', shown && /could not load/.test(text), text);
      await t.p.unroute('**/tether.*.wasm');
      await t.p.click('#loading button');
      check('Retry loads the game', await t.firstFrame());
      await t.context.close();
    }

    // 4. Offline: a first visit, the network cut (the browser's and the server itself), a reload, and the
    // first level played by touch.
    {
      const own = await serve(root, 0);
      const counter = countBytes(own);
      const ownUrl = `http://127.0.0.1:${own.address().port}/?verbose`;
      const t = await newPage();
      await t.p.goto(ownUrl);
      const drawn = await t.firstFrame();
      const ready = await t.offlineReady();
      await t.p.waitForTimeout(500);
      const firstVisit = counter.bytes();
      check(`a first visit sends at most ${kFirstVisitBudget / 1e6} MB`, drawn && firstVisit <= kFirstVisitBudget,
            `${(firstVisit / 1e6).toFixed(3)} MB, offline copy ${ready}`);
      // A repeat visit, still online: the offline copy answers, the server sends next to nothing.
      await t.p.goto(ownUrl);
      await t.firstFrame();
      await t.p.waitForTimeout(500);
      const repeat = counter.bytes() - firstVisit;
      check(`a repeat visit sends at most ${kRepeatVisitBudget / 1e3} kB`, repeat <= kRepeatVisitBudget,
            `${(repeat / 1e3).toFixed(1)} kB`);
      const cdp = await t.context.newCDPSession(t.p);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', {offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
      const closed = new Promise((r) => own.close(r));
      counter.dropAll();
      await closed;
      t.lines.length = 0;
      await t.p.reload().catch(() => {});  // with no offline copy the browser shows its own error page
      const offlineDrawn = await t.firstFrame();
      const controlled = await t.p.evaluate(() => !!navigator.serviceWorker.controller);
      const started = await t.waitForLine(/"name":"level_started","payload":"levelNum=0;/);
      check('offline: the reloaded page starts the game from its offline copy', offlineDrawn && controlled && !!started,
            `first frame: ${offlineDrawn}, served by the worker: ${controlled}`);
      await t.p.waitForTimeout(1000);  // the level's entrance settles
      await t.p.touchscreen.tap(kShapeTap.x, kShapeTap.y);
      const won = await t.waitForLine(/"name":"level_complete","payload":"levelNum=0;/, 20000);
      check('offline: a tap wins the first level', !!won, won ? '' : t.lines.slice(-5).join(' | '));
      await t.context.close();
    }

    // 5. A new build replaces the offline copy whole, and only once no other page of the old one is open. The
    // new build is made from a copy of the folder: a changed page (its version) and a worker whose
    // version and list say so; first one whose list does not match what the server has.
    {
      const site = fs.mkdtempSync(path.join(require('os').tmpdir(), 'tether-site-'));
      profiles.push(site);
      fs.cpSync(root, site, {recursive: true});
      const own = await serve(site, 0);
      const ownUrl = `http://127.0.0.1:${own.address().port}/?verbose`;
      const t = await newPage();
      await t.p.goto(ownUrl);
      await t.firstFrame();
      await t.offlineReady();
      await t.p.reload();  // now the page is one the worker serves
      await t.firstFrame();
      const v1 = page.version, v2 = page.version + 'n';
      const publish = (pageSha) => {
        for (const f of ['index.html', 'sw.js']) {
          for (const twin of ['.br', '.gz']) fs.rmSync(path.join(site, f + twin), {force: true});
        }
        const html = fs.readFileSync(path.join(root, 'index.html'), 'utf8').replace(`"version":"${v1}"`, `"version":"${v2}"`);
        fs.writeFileSync(path.join(site, 'index.html'), html);
        const sha = pageSha || require('crypto').createHash('sha256').update(html).digest('base64');
        const sw = fs.readFileSync(path.join(root, 'sw.js'), 'utf8')
                       .replace(`const VERSION = "${v1}"`, `const VERSION = "${v2}"`)
                       .replace(/("url": "\.\/",\s*"sha256": ")[^"]*"/, `$1${sha}"`);
        fs.writeFileSync(path.join(site, 'sw.js'), sw);
      };
      // Asks the browser to look for a new worker; resolves with the state the new one ends in.
      const update = () => t.p.evaluate(async () => {
        const reg = await navigator.serviceWorker.getRegistration();
        await reg.update().catch(() => {});
        const w = reg.installing || reg.waiting;
        if (!w) return 'none';
        if (w.state === 'installing') await new Promise((r) => w.addEventListener('statechange', r));
        return w.state;
      });
      const state = (pg) => pg.evaluate(async () => ({version: tetherBuild.version, caches: (await caches.keys()).sort()}));

      publish('bm90IHRoZSBwYWdl');  // a list that names other bytes for the page
      const broken = await update();
      const afterBroken = await state(t.p);
      check('a new worker whose files do not match its list is not installed; the old copy stays',
            broken === 'redundant' && afterBroken.caches.join() === `tether-${v1}`,
            `new worker ${broken}, caches ${afterBroken.caches.join(', ')}`);
      publish(null);
      const installed = await update();
      // A second tab of the old build keeps it; a reload of the first still gets the old files.
      const other = await t.context.newPage();
      await other.goto(ownUrl);
      await t.p.reload();
      await t.firstFrame();
      const during = await state(t.p);
      check('a new build waits while another page of the old one is open; a reload still gets the old files',
            installed === 'installed' && during.version === v1 && during.caches.join() === [`tether-${v1}`, `tether-${v2}`].sort().join(),
            `new worker ${installed}, page ${during.version}, caches ${during.caches.join(', ')}`);
      await t.p.close();
      await other.close();
      const next = await t.context.newPage();
      await next.goto(ownUrl);
      await next.waitForFunction(() => window.Module && Module.tetherFirstFrameMs > 0, null, {timeout: kTimeoutMs}).catch(() => {});
      await next.waitForFunction(async () => (await caches.keys()).length === 1, null, {timeout: 10000}).catch(() => {});
      const after = await state(next);
      check('once the old page is closed the next visit is the new build, and the old copy is gone',
            after.version === v2 && after.caches.join() === `tether-${v2}`,
            `page ${after.version}, caches ${after.caches.join(', ')}`);
      await t.context.close();
      own.close();
    }
  } finally {
    await browser.close();
    server.close();
    for (const dir of profiles) fs.rmSync(dir, {recursive: true, force: true});
  }
  const failed = results.filter((r) => !r).length;
  console.log(`${results.length - failed} passed, ${failed} failed`);
  return failed === 0;
}

main().then((ok) => process.exit(ok ? 0 : 1), (err) => {
  console.log('FAIL ' + (err && err.stack || err));
  console.log('0 passed, 1 failed');
  process.exit(1);
});
