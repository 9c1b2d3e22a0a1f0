// What the page costs while the player looks at it: the CPU time of the whole headless Chromium (every
// process it starts) over 10 s, on a phone's screen (390 x 844 at device scale 3, so a 1170 x 2532
// canvas), for two pictures:
//   still   the first level once its entrance has settled: nothing moves
//   hint    line_01 (the third level, reached by playing the first two by touch), whose tutorial
//           hint animates
// beside the floor of this browser on the same screen: a blank page, and a bare WebGL2 canvas of the
// same size drawing one full-screen triangle at every animation frame (60 Hz) or every other one
// (30 Hz). Prints one line per scene with the share of one core in all and by process kind, and the
// frames drawn (the game's own count, or the page's animation frames for a build without it). A
// benchmark, not a test: it asserts nothing.
//   NODE_PATH=build/web-tools/node_modules node scripts/web-cpu.cjs build/web [seconds] [runs]
'use strict';
const fs = require('fs');
const path = require('path');
const {chromium} = require('playwright-core');
const {serve} = require('./web-serve.cjs');

const kViewport = {width: 390, height: 844};
const kVirtual = {width: 1080, height: 1920};
// The shape levels' pivot, at board (0, 0), on the virtual screen (tests/scenarios/solutions).
const kPivot = {x: 540, y: 973.66};
const kTicksPerSecond = 100;  // USER_HZ on Linux

function findOnPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const file = path.join(dir, name);
    if (fs.existsSync(file)) return file;
  }
  return null;
}

// Every process under `root` (itself included): pid -> {ticks, kind}.
function processTree(root) {
  const children = new Map();
  const info = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const ppid = Number(fields[1]);
      const ticks = Number(fields[11]) + Number(fields[12]);  // utime + stime
      const cmd = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8');
      const type = /--type=([\w-]+)/.exec(cmd);
      const service = /--utility-sub-type=([\w.]+)/.exec(cmd);
      let kind = type ? type[1] : 'browser';
      if (service) kind = /audio/i.test(service[1]) ? 'audio' : 'utility';
      if (kind === 'gpu-process') kind = 'gpu';
      info.set(Number(entry), {ticks, kind});
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch (e) {
    }
  }
  const out = new Map();
  const walk = (pid) => {
    if (info.has(pid)) out.set(pid, info.get(pid));
    for (const c of children.get(pid) || []) walk(c);
  };
  walk(root);
  return out;
}

// Shares of one core over `seconds`, in all and by process kind.
async function measure(root, seconds, wait) {
  const before = processTree(root);
  const t0 = process.hrtime.bigint();
  await wait(seconds * 1000);
  const after = processTree(root);
  const elapsed = Number(process.hrtime.bigint() - t0) / 1e9;
  const byKind = {};
  let total = 0;
  for (const [pid, a] of after) {
    const b = before.get(pid);
    const ticks = a.ticks - (b ? b.ticks : 0);
    byKind[a.kind] = (byKind[a.kind] || 0) + ticks;
    total += ticks;
  }
  const pct = (t) => (100 * t) / kTicksPerSecond / elapsed;
  const kinds = {};
  for (const k of Object.keys(byKind)) kinds[k] = pct(byKind[k]);
  return {total: pct(total), kinds};
}

function cssOf(v) {
  const scale = Math.min(kViewport.width / kVirtual.width, kViewport.height / kVirtual.height);
  const ox = (kViewport.width - kVirtual.width * scale) / 2, oy = (kViewport.height - kVirtual.height * scale) / 2;
  return {x: ox + v.x * scale, y: oy + (kVirtual.height - v.y) * scale};
}

async function run(root, seconds) {
  const executablePath = findOnPath('chromium') || findOnPath('chromium-browser');
  const server = await serve(root, 0);
  const url = `http://127.0.0.1:${server.address().port}/?verbose`;
  const args = ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--ignore-gpu-blocklist'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({executablePath, headless: true, args});
  const results = {};
  try {
    const wait = (page) => (ms) => page.waitForTimeout(ms);
    const pid = findBrowserPid(executablePath);
    const options = {viewport: kViewport, deviceScaleFactor: 3, hasTouch: true, isMobile: true};
    // The floor: a blank page, then the bare canvas.
    for (const [scene, every] of [['blank', 0], ['floor60', 1], ['floor30', 2]]) {
      const floorContext = await browser.newContext(options);
      const floor = await floorContext.newPage();
      await floor.goto(url.replace(/\?verbose$/, '') + 'no-such-page');
      if (every) await floor.setContent(floorPage(every));
      await floor.waitForTimeout(2000);
      const f0 = every ? await floor.evaluate(() => window.__frames) : 0;
      results[scene] = await measure(pid, seconds, wait(floor));
      results[scene].frames = every ? (await floor.evaluate(() => window.__frames)) - f0 : 0;
      await floorContext.close();
    }
    const context = await browser.newContext(options);
    // Animation frames, counted for a build that does not count its own.
    await context.addInitScript(`(() => {
      window.__rafs = 0;
      const raf = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (f) => raf((t) => { window.__rafs++; f(t); });
    })();`);
    const page = await context.newPage();
    const lines = [];
    page.on('console', (m) => lines.push(m.text()));
    const waitLine = async (re, timeout = 30000) => {
      const end = Date.now() + timeout;
      while (Date.now() < end) {
        if (lines.some((l) => re.test(l))) return true;
        await page.waitForTimeout(50);
      }
      throw new Error('no line ' + re);
    };
    const frames = () => page.evaluate(() => (Module._tether_frame_count ? Module._tether_frame_count() : window.__rafs));
    const tap = async () => {
      const at = cssOf(kPivot);
      await page.touchscreen.tap(at.x, at.y);
    };
    await page.goto(url);
    await waitLine(/"name":"level_started","payload":"levelNum=0;/);
    await page.waitForTimeout(5000);  // the entrance settles
    let f0 = await frames();
    results.still = await measure(pid, seconds, wait(page));
    results.still.frames = (await frames()) - f0;
    // The first two levels by touch (one tap, then two), each followed by its screen's Next button.
    // A build without the controls hook (an older one, measured for comparison): the button's place on
    // this viewport, as the hook reports it, once its screen has had time to show.
    const kNextButton = {x: 93.89, y: 494.69, width: 202.22, height: 57.75};
    const next = async () => {
      const hooked = await page.evaluate(() => !!Module._tether_publish_controls);
      let button = null;
      if (!hooked) {
        await page.waitForTimeout(6000);
        button = kNextButton;
      }
      const end = Date.now() + 20000;
      while (!button && Date.now() < end) {
        button = await page.evaluate(() => {
          Module._tether_publish_controls();
          return Module.tetherControls.find((c) => c.name === 'NextButton') || null;
        });
        if (!button) await page.waitForTimeout(200);
      }
      if (!button) throw new Error('no Next button');
      await page.waitForTimeout(500);  // the screen's entrance
      await page.touchscreen.tap(button.x + button.width / 2, button.y + button.height / 2);
    };
    await tap();
    await next();
    await waitLine(/"name":"level_started","payload":"levelNum=1;/);
    await page.waitForTimeout(1500);
    await tap();
    await page.waitForTimeout(800);
    await tap();
    await next();
    await waitLine(/"name":"level_started","payload":"levelNum=2;/);
    await page.waitForTimeout(5000);
    f0 = await frames();
    results.hint = await measure(pid, seconds, wait(page));
    results.hint.frames = (await frames()) - f0;
  } finally {
    await browser.close();
    server.close();
  }
  return results;
}

// A page of nothing but a WebGL2 canvas filling the viewport at the device's scale, drawing one
// full-screen triangle at every `every`-th animation frame; window.__frames counts them.
function floorPage(every) {
  return `<!doctype html><meta name="viewport" content="width=device-width, initial-scale=1">
<style>html, body { margin: 0; overflow: hidden; } canvas { display: block; width: 100vw; height: 100vh; }</style>
<canvas id="c"></canvas><script>
const c = document.getElementById('c');
c.width = Math.round(innerWidth * devicePixelRatio);
c.height = Math.round(innerHeight * devicePixelRatio);
const gl = c.getContext('webgl2', {antialias: false, depth: true});
const sh = (type, src) => { const s = gl.createShader(type); gl.shaderSource(s, src); gl.compileShader(s); return s; };
const p = gl.createProgram();
gl.attachShader(p, sh(gl.VERTEX_SHADER, '#version 300 es\\nvoid main() { vec2 v = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0); gl_Position = vec4(v, 0.0, 1.0); }'));
gl.attachShader(p, sh(gl.FRAGMENT_SHADER, '#version 300 es\\nprecision mediump float; uniform float t; out vec4 o; void main() { o = vec4(0.8, 0.88, 0.95 * t, 1.0); }'));
gl.linkProgram(p);
gl.useProgram(p);
const t = gl.getUniformLocation(p, 't');
window.__frames = 0;
let n = 0;
const frame = () => {
  if (n++ % ${every} === 0) {
    gl.clearColor(0, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    gl.uniform1f(t, 0.5 + 0.5 * Math.sin(n / 20));
    gl.drawArrays(gl.TRIANGLES, 0, 3);
    window.__frames++;
  }
  requestAnimationFrame(frame);
};
requestAnimationFrame(frame);
</script>`;
}

// The newest process running the browser binary that is a child of this one.
function findBrowserPid(executablePath) {
  let best = 0;
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === process.pid && Number(entry) > best) best = Number(entry);
    } catch (e) {
    }
  }
  if (!best) throw new Error('no browser process under ' + process.pid + ' (' + executablePath + ')');
  return best;
}

async function main() {
  const root = process.argv[2] || 'build/web';
  const seconds = Number(process.argv[3] || 10);
  const runs = Number(process.argv[4] || 1);
  const all = {blank: [], floor60: [], floor30: [], still: [], hint: []};
  for (let i = 0; i < runs; ++i) {
    const r = await run(root, seconds);
    for (const scene of Object.keys(all)) {
      all[scene].push(r[scene]);
      const k = r[scene].kinds;
      const parts = Object.keys(k).sort().map((n) => `${n} ${k[n].toFixed(1)}`).join(', ');
      console.log(`run ${i + 1} ${scene}: ${r[scene].total.toFixed(1)}% of a core (${parts}); ` +
                  `${r[scene].frames} frames in ${seconds} s`);
    }
  }
  for (const scene of Object.keys(all)) {
    const totals = all[scene].map((r) => r.total).sort((a, b) => a - b);
    console.log(`${scene}: median ${totals[Math.floor(totals.length / 2)].toFixed(1)}% of a core over ${runs} run(s)`);
  }
}

main().catch((e) => {
  console.error(e && e.stack || e);
  process.exit(1);
});
