// How the page loads: for each emulated link, a first visit with an empty browser cache, then a repeat
// visit in the same browser profile. Prints the bytes the server sent (headers included, every request:
// the page's, the service worker's) and the first drawn frame after the page started loading.
//   node scripts/web-bench.cjs build/web      (NODE_PATH must reach playwright-core; ./web.sh bench sets it)
// TETHER_WEB_SERVER=FILE serves with another server module of the same shape (to compare with an old one).
'use strict';
const path = require('path');
const {chromium} = require('playwright-core');
const {launchOptions} = require('./web-browser.cjs');
const {serve} = require(process.env.TETHER_WEB_SERVER ? path.resolve(process.env.TETHER_WEB_SERVER) : './web-serve.cjs');
const {countBytes} = require('./web-serve.cjs');

// Throughputs in bytes per second, latency in ms (what the browser adds to each request's round trip).
const kLinks = [
  {name: 'local', latency: 0, down: -1, up: -1},
  {name: '9 Mbit/s, 150 ms', latency: 150, down: (9e6 / 8), up: (9e6 / 8)},
  {name: 'Fast 3G', latency: 562.5, down: (1.6e6 * 0.9) / 8, up: (750e3 * 0.9) / 8},
];
const kTimeoutMs = 120000;

async function countingServer(root) {
  const server = await serve(root, 0);
  return {server, bytes: countBytes(server).bytes};
}

async function visit(page, url, counter) {
  const before = counter.bytes();
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.tetherFirstFrameMs > 0, null, {timeout: kTimeoutMs});
  const firstFrameMs = await page.evaluate(() => Module.tetherFirstFrameMs);
  // What the page fetches after its first frame (the service worker's copy of the files) counts too.
  await page.evaluate(async () => {
    if (navigator.serviceWorker && navigator.serviceWorker.getRegistration) {
      const reg = await navigator.serviceWorker.getRegistration();
      if (reg) await navigator.serviceWorker.ready;
    }
  });
  await page.waitForTimeout(1500);
  return {firstFrameMs, bytes: counter.bytes() - before};
}

async function main() {
  const root = process.argv[2] || 'build/web';
  const counter = await countingServer(root);
  const url = `http://127.0.0.1:${counter.server.address().port}/`;
  const browser = await chromium.launch(launchOptions());
  const rows = [];
  try {
    for (const link of kLinks) {
      const context = await browser.newContext({viewport: {width: 540, height: 960}, hasTouch: true, isMobile: true});
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions',
                     {offline: false, latency: link.latency, downloadThroughput: link.down, uploadThroughput: link.up});
      const first = await visit(page, url, counter);
      const again = await visit(page, url, counter);
      rows.push({link: link.name, first, again});
      await context.close();
    }
  } finally {
    await browser.close();
    counter.server.close();
  }
  const kb = (n) => (n / 1e6).toFixed(3) + ' MB';
  console.log('| link | first visit: sent | first visit: first frame | repeat visit: sent | repeat visit: first frame |');
  console.log('|---|---|---|---|---|');
  for (const r of rows) {
    console.log(`| ${r.link} | ${kb(r.first.bytes)} | ${Math.round(r.first.firstFrameMs)} ms | ${
        (r.again.bytes / 1e3).toFixed(1)} kB | ${Math.round(r.again.firstFrameMs)} ms |`);
  }
}

main().catch((err) => {
  console.error('web-bench: ' + (err && err.stack || err));
  process.exit(1);
});
