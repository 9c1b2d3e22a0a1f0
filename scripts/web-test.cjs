// The browser test of the web build: Debian's chromium, headless, driven by playwright-core, on the page
// served from 127.0.0.1. It plays the first level by touch and reloads the page to find the progress
// kept. Prints one "N passed, N failed" line; exits 1 on any failure.
//   node scripts/web-test.cjs build/web      (NODE_PATH must reach playwright-core; ./web.sh test sets it)
'use strict';
const fs = require('fs');
const {chromium} = require('playwright-core');
const {serve} = require('./web-serve.cjs');
const {launchOptions} = require('./web-browser.cjs');
const {decodePng} = require('./web-png.cjs');

// The viewport is the game's 9:16 picture, so virtual screen points map straight onto it.
const kWidth = 540;
const kHeight = 960;
const kVirtualWidth = 1080;
const kVirtualHeight = 1920;
// The first level's shape: its pivot at board (0, 0), seen by the main camera at virtual (540, 973.66)
// (tests/scenarios/solutions/level_01.txt, recorded with --record). Virtual y grows upwards.
const kShapeVirtual = {x: 540, y: 973.66};
const kTimeoutMs = 60000;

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

// ==== The page on a phone ==========================================================================
// Each check below opens its own browser context (a phone's 390 x 844 touch viewport unless it says
// otherwise) and makes its condition with an init script or a DevTools call before the page loads:
// sound that starts only inside accepted gestures, no IndexedDB, failing storage, a second tab, a
// hidden page, a lost WebGL context, a notch. They share the helpers that follow.

const kPhone = {width: 390, height: 844};
const kSky = [0xcf, 0xe0, 0xf2];  // the game's sky (the main camera's clear colour)

// A virtual screen point (y up) in CSS pixels of a viewport the 9:16 picture is letterboxed into.
function cssOf(v, viewport, inset = {top: 0, bottom: 0, left: 0, right: 0}) {
  const w = viewport.width - inset.left - inset.right, h = viewport.height - inset.top - inset.bottom;
  const scale = Math.min(w / kVirtualWidth, h / kVirtualHeight);
  const ox = inset.left + (w - kVirtualWidth * scale) / 2, oy = inset.top + (h - kVirtualHeight * scale) / 2;
  return {x: ox + v.x * scale, y: oy + (kVirtualHeight - v.y) * scale};
}

// Sound the way a phone's browser allows it: every context starts suspended, and resume() works only
// inside touchend, click, pointerup or keydown, or once the context has run (it is then unlocked).
// window.__audio.refuseTaps makes the gestures of that many more taps do nothing (a phone busy with a
// call).
const kGestureAudio = `(() => {
  const Native = window.AudioContext;
  if (!Native) return;
  let inGesture = false;
  for (const t of ['touchend', 'click', 'pointerup', 'keydown'])
    window.addEventListener(t, () => { inGesture = true; setTimeout(() => { inGesture = false; }, 0); }, true);
  const a = window.__audio = {contexts: [], states: [], refuseTaps: 0, taps: 0, refused: 0};
  window.addEventListener('touchstart', () => { a.taps++; }, true);
  const unlocked = new WeakSet();
  const resume = Native.prototype.resume;
  Native.prototype.resume = function () {
    if (!inGesture && !unlocked.has(this)) { a.refused++; return Promise.resolve(); }
    if (inGesture && a.taps <= a.refuseTaps && !unlocked.has(this)) { a.refused++; return Promise.resolve(); }
    unlocked.add(this);
    return resume.call(this);
  };
  function Phone(options) {
    const c = options === undefined ? new Native() : new Native(options);
    c.suspend();
    c.addEventListener('statechange', () => a.states.push(c.state));
    a.contexts.push(c);
    return c;
  }
  Phone.prototype = Native.prototype;
  window.AudioContext = Phone;
  window.webkitAudioContext = Phone;
})();`;

// The page's visibility, driven by the test: window.__setVisibility('hidden' | 'visible').
const kTestVisibility = `(() => {
  let state = 'visible';
  Object.defineProperty(Document.prototype, 'visibilityState', {get: () => state, configurable: true});
  Object.defineProperty(Document.prototype, 'hidden', {get: () => state === 'hidden', configurable: true});
  window.__setVisibility = (s) => { state = s; document.dispatchEvent(new Event('visibilitychange')); };
})();`;

// Records navigator.vibrate's patterns in window.__vibrations.
const kRecordVibration = `(() => {
  window.__vibrations = [];
  Object.defineProperty(Navigator.prototype, 'vibrate', {configurable: true,
    value: (p) => { window.__vibrations.push(Array.isArray(p) ? p.slice() : [p]); return true; }});
})();`;

async function phonePage(browser, url, options = {}) {
  const context = options.context || await browser.newContext({
    viewport: options.viewport || kPhone, deviceScaleFactor: options.dpr || 1, hasTouch: true, isMobile: true});
  for (const script of options.init || []) await context.addInitScript(script);
  const page = await context.newPage();
  const p = {context, page, lines: []};
  page.on('console', (m) => p.lines.push(m.text()));
  page.on('pageerror', (e) => p.lines.push('page error: ' + e.message));
  p.started = async (timeout = kTimeoutMs) => {
    try {
      await page.waitForFunction(() => window.Module && Module.tetherFirstFrameMs > 0, null, {timeout});
      return true;
    } catch (e) {
      return false;
    }
  };
  p.waitFor = async (fn, arg, timeout = 10000) => {
    try {
      await page.waitForFunction(fn, arg, {timeout});
      return true;
    } catch (e) {
      return false;
    }
  };
  p.line = async (pattern, timeout = 20000) => {
    const end = Date.now() + timeout;
    while (Date.now() < end) {
      const hit = p.lines.find((l) => pattern.test(l));
      if (hit) return hit;
      await page.waitForTimeout(50);
    }
    return null;
  };
  // Taps the first level's shape once its entrance has settled.
  p.tapShape = async (viewport = options.viewport || kPhone, inset) => {
    await page.waitForTimeout(1000);
    const at = cssOf(kShapeVirtual, viewport, inset);
    await page.touchscreen.tap(at.x, at.y);
  };
  p.controls = async () => page.evaluate(() => {
    Module._tether_publish_controls();
    return Module.tetherControls;
  });
  if (options.goto !== false) await page.goto(options.url || url);
  return p;
}

// Sound starts on the first accepted gesture even if the phone refuses it once; rests while nothing
// sounds; and starts again, outside any gesture, for the next sound.
async function checkSoundStarts(browser, url, check) {
  const p = await phonePage(browser, url, {init: [kGestureAudio]});
  try {
    await p.started();
    await p.waitFor(() => window.__audio.contexts.length > 0);
    await p.page.evaluate(() => { window.__audio.refuseTaps = window.__audio.taps + 1; });
    const state = () => p.page.evaluate(() => window.__audio.contexts.map((c) => c.state).join(','));
    await p.page.touchscreen.tap(30, 300);  // the sky: no control, no shape
    await p.page.waitForTimeout(300);
    const afterRefused = await state();
    await p.page.touchscreen.tap(30, 300);
    const running = await p.waitFor(() => window.__audio.contexts.some((c) => c.state === 'running'), null, 3000);
    check('sound starts on an accepted gesture, retried after a refusal', afterRefused === 'suspended' && running,
          `after the refused tap: ${afterRefused}; after the next: ${await state()}`);
    // Nothing sounds now: the context that ran is suspended again within a few seconds.
    const rested = running &&
        await p.waitFor(() => window.__audio.contexts.every((c) => c.state === 'suspended'), null, 6000);
    check('an idle audio context is suspended while nothing sounds', rested,
          running ? await state() : 'it never ran');
    await p.tapShape();  // the turn's sound, from the game's frame, not from a gesture handler
    const again = await p.waitFor(() => window.__audio.contexts.some((c) => c.state === 'running'), null, 3000);
    check('the next sound resumes the rested context', again, await state());
  } finally {
    await p.context.close();
  }
}

// Felt pulses vibrate with their patterns; switched off, nothing vibrates.
async function checkVibration(browser, url, check) {
  let p = await phonePage(browser, url, {init: [kRecordVibration]});
  try {
    await p.started();
    await p.line(/"name":"level_started","payload":"levelNum=0;/);
    await p.tapShape();
    await p.line(/"name":"level_complete"/);
    await p.page.waitForTimeout(300);
    const felt = await p.page.evaluate(() => window.__vibrations);
    const has = (pattern) => felt.some((v) => JSON.stringify(v) === JSON.stringify(pattern));
    check('pulses vibrate: a turn (medium impact) and a win (success)', has([16]) && has([18, 60, 30]),
          JSON.stringify(felt));
  } finally {
    await p.context.close();
  }
  p = await phonePage(browser, url, {init: [kRecordVibration]});
  try {
    await p.started();
    await p.line(/"name":"level_started","payload":"levelNum=0;/);
    const toggle = (await p.controls()).find((c) => c.name === 'HapticsToggle');
    if (toggle) await p.page.touchscreen.tap(toggle.x + toggle.width / 2, toggle.y + toggle.height / 2);
    await p.page.waitForTimeout(300);
    await p.page.evaluate(() => { window.__vibrations.length = 0; });
    await p.tapShape();
    const done = await p.line(/"name":"level_complete"/);
    await p.page.waitForTimeout(300);
    const felt = await p.page.evaluate(() => window.__vibrations);
    check('vibration switched off: a win vibrates nothing', !!toggle && !!done && felt.length === 0,
          toggle ? `${JSON.stringify(felt)}${done ? '' : ', no win'}` : 'no HapticsToggle control');
  } finally {
    await p.context.close();
  }
}

// Two tabs of one browser: the second waits and says so; once the first closes it starts, reading
// the first one's win. With Web Locks, and where a browser has none (the tabs then ask each other).
async function checkTwoTabs(browser, url, check) {
  const cases = [
    ['', null],
    [' (no Web Locks)', `Object.defineProperty(Navigator.prototype, 'locks', {get: () => undefined, configurable: true});`],
  ];
  for (const [how, script] of cases) {
    const context = await browser.newContext({viewport: kPhone, hasTouch: true, isMobile: true});
    if (script) await context.addInitScript(script);
    try {
      const a = await phonePage(browser, url, {context});
      await a.started();
      await a.line(/"name":"level_started","payload":"levelNum=0;/);
      const b = await phonePage(browser, url, {context});
      const waiting = await b.waitFor(() => window.Module && Module.tetherStorage === 'waiting', null, 10000);
      const told = waiting && await b.page.evaluate(() => Module.tetherNotices.some((n) => /another tab/.test(n)));
      await b.page.waitForTimeout(500);
      const bStarted = await b.page.evaluate(() => Module.tetherFirstFrameMs > 0);
      check(`a second tab waits for the first and says so${how}`, waiting && told && !bStarted,
            `storage ${await b.page.evaluate(() => Module.tetherStorage)}, started ${bStarted}`);
      await a.tapShape();
      await a.line(/"name":"level_complete","payload":"levelNum=0;/);
      await a.waitFor(() => Module.tetherSyncs > 0 && !Module.tetherSyncBusy);
      await a.page.close();
      const later = await b.started(20000);
      const level1 = later && await b.line(/"name":"level_started","payload":"levelNum=1;/);
      check(`the second tab starts once the first closes, with its win${how}`, !!level1,
            later ? (b.lines.find((l) => /level_started/.test(l)) || 'no level_started') : 'never started');
    } finally {
      await context.close();
    }
  }
}

// No IndexedDB at all, and IndexedDB that refuses to open: the game plays, says once that progress
// is not kept, and plays again after a reload.
async function checkNoStorage(browser, url, check) {
  const cases = [
    ['no IndexedDB', `Object.defineProperty(window, 'indexedDB', {value: undefined, configurable: true});`],
    ['IndexedDB open() throws SecurityError',
     `IDBFactory.prototype.open = function () { throw new DOMException('refused', 'SecurityError'); };`],
  ];
  for (const [name, script] of cases) {
    const p = await phonePage(browser, url, {init: [script]});
    try {
      let ok = await p.started(20000);
      await p.line(/"name":"level_started","payload":"levelNum=0;/);
      await p.tapShape();
      const won = await p.line(/"name":"level_complete"/);
      const state = await p.page.evaluate(() => ({storage: Module.tetherStorage, notices: Module.tetherNotices}));
      const onScreen = await p.page.evaluate(() => {
        const n = document.getElementById('tether-notice');
        return !!n && !n.hidden && n.getBoundingClientRect().height > 0;
      });
      ok = ok && !!won && state.storage === 'memory' && state.notices.length === 1 && onScreen;
      p.lines = [];
      await p.page.reload();
      const again = await p.started(20000);
      check(`${name}: the game plays, in memory, told once on screen, also after a reload`, ok && again,
            `${JSON.stringify(state)}, notice on screen ${onScreen}, reload ${again ? 'plays' : 'does not start'}`);
    } finally {
      await p.context.close();
    }
  }
}

// put() throwing QuotaExceededError: told once, retried, and the save lands once storage takes it;
// and the page asks for persistent storage.
async function checkStorageFailures(browser, url, check) {
  const script = `(() => {
    window.__failPuts = sessionStorage.getItem('tether-fail') === 'no' ? 0 : 1e9;
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      if (window.__failPuts > 0) { window.__failPuts--; throw new DOMException('full', 'QuotaExceededError'); }
      return put.apply(this, args);
    };
    window.__persistAsked = 0;
    if (navigator.storage) {
      navigator.storage.persisted = () => Promise.resolve(false);
      navigator.storage.persist = () => { window.__persistAsked++; return Promise.resolve(true); };
    }
  })();`;
  const p = await phonePage(browser, url, {init: [script]});
  try {
    await p.started();
    await p.line(/"name":"level_started","payload":"levelNum=0;/);
    await p.tapShape();
    await p.line(/"name":"level_complete","payload":"levelNum=0;/);
    const retried = await p.waitFor(() => Module.tetherSyncFailures >= 2, null, 10000);
    const told = await p.page.evaluate(() => Module.tetherNotices.filter((n) => /cannot be saved/.test(n)).length);
    await p.page.evaluate(() => { window.__failPuts = 0; sessionStorage.setItem('tether-fail', 'no'); });
    const landed = await p.waitFor(() => Module.tetherSyncs > 0 && !Module.tetherSyncBusy, null, 40000);
    const failures = await p.page.evaluate(() => Module.tetherSyncFailures);
    check('a write refused for quota is told once and retried until it lands', retried && told === 1 && landed,
          `${failures} failed writes, told ${told} time(s), ${landed ? 'landed' : 'never landed'}`);
    p.lines = [];
    await p.page.reload();
    await p.started();
    const kept = await p.line(/"name":"level_started","payload":"levelNum=1;/);
    const asked = await p.page.evaluate(() => window.__persistAsked);
    check('after the retried write a reload keeps the win; persistent storage asked for', !!kept && asked > 0,
          `${kept ? 'level 1' : 'not level 1'}, persist() asked ${asked} time(s)`);
  } finally {
    await p.context.close();
  }
}

// A hidden page: game time stands still, sound stops, the save is written; shown again, it goes on.
async function checkHiddenPage(browser, url, check) {
  const p = await phonePage(browser, url, {init: [kTestVisibility, kGestureAudio]});
  try {
    await p.started();
    await p.line(/"name":"level_started","payload":"levelNum=0;/);
    await p.tapShape();  // a turn: its sound plays, the context runs
    await p.waitFor(() => window.__audio.contexts.some((c) => c.state === 'running'), null, 3000);
    const syncsBefore = await p.page.evaluate(() => Module.tetherSyncs);
    const t0 = await p.page.evaluate(() => Module._tether_game_time());
    await p.page.evaluate(() => window.__setVisibility('hidden'));
    // Sound is read at once, well before the context would rest for want of sounds anyway.
    await p.page.waitForTimeout(300);
    const audio = await p.page.evaluate(() => window.__audio.contexts.map((c) => c.state).join(','));
    await p.page.waitForTimeout(700);
    const hidden = await p.page.evaluate(() => ({time: Module._tether_game_time(), syncs: Module.tetherSyncs}));
    hidden.audio = audio;
    check('a hidden page stops game time and sound and writes the save',
          hidden.time - t0 < 0.05 && !/running/.test(hidden.audio) && hidden.syncs > syncsBefore,
          `game time +${(hidden.time - t0).toFixed(3)} s in 1 s hidden, audio ${hidden.audio}, ` +
              `${hidden.syncs - syncsBefore} save write(s)`);
    await p.page.evaluate(() => window.__setVisibility('visible'));
    await p.page.waitForTimeout(1000);
    const t2 = await p.page.evaluate(() => Module._tether_game_time());
    check('shown again, game time goes on', t2 - hidden.time > 0.5, `+${(t2 - hidden.time).toFixed(3)} s in 1 s`);
  } finally {
    await p.context.close();
  }
}

// WEBGL_lose_context: lost, then restored; the game draws again.
async function checkLostContext(browser, url, check) {
  const p = await phonePage(browser, url);
  try {
    await p.started();
    await p.line(/"name":"level_started","payload":"levelNum=0;/);
    await p.page.waitForTimeout(1000);
    await p.page.evaluate(() => new Promise((resolve) => {
      const ext = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
      ext.loseContext();
      setTimeout(() => { ext.restoreContext(); resolve(); }, 300);
    }));
    await p.page.waitForTimeout(1500);
    const spread = colourSpread(decodePng(await p.page.screenshot()));
    check('a lost WebGL context is rebuilt on restore and drawn again', spread.distinct >= 16 && spread.top < 0.9,
          `${spread.distinct} colours, the commonest covers ${Math.round(spread.top * 100)}%`);
  } finally {
    await p.context.close();
  }
}

// 390 x 844 at device scale 3: bars in the sky's colour, every control at least 48 CSS px; with a
// notch's safe-area insets the picture and its controls stay inside them.
async function checkPhoneScreen(browser, url, check) {
  let p = await phonePage(browser, url, {dpr: 3});
  try {
    await p.started();
    await p.line(/"name":"level_started","payload":"levelNum=0;/);
    await p.page.waitForTimeout(500);
    const shot = decodePng(await p.page.screenshot());
    const at = (x, y) => {
      const i = (Math.round(y * 3) * shot.width + Math.round(x * 3)) * 4;
      return [shot.pixels[i], shot.pixels[i + 1], shot.pixels[i + 2]];
    };
    const bars = [at(195, 10), at(195, 834)];
    const sky = bars.every((c) => c.every((v, k) => Math.abs(v - kSky[k]) <= 6));
    check('the letterbox bars are the sky colour', sky, JSON.stringify(bars));
    // The game screen's controls, then the level-complete screen's.
    const controls = await p.controls();
    await p.tapShape();
    await p.waitFor(() => {
      Module._tether_publish_controls();
      return Module.tetherControls.some((c) => c.name === 'NextButton');
    }, null, 20000);
    controls.push(...(await p.controls()));
    const small = controls.filter((c) => c.width < 48 || c.height < 48);
    check('every control is at least 48 CSS px', controls.length >= 4 && small.length === 0,
          controls.map((c) => `${c.name} ${c.width.toFixed(1)}x${c.height.toFixed(1)}`).join(', '));
  } finally {
    await p.context.close();
  }
  const inset = {top: 47, bottom: 34, left: 0, right: 0};
  p = await phonePage(browser, url, {dpr: 3, goto: false});
  try {
    const cdp = await p.context.newCDPSession(p.page);
    let how = '';
    try {
      await cdp.send('Emulation.setSafeAreaInsetsOverride', {insets: inset});
    } catch (e) {
      how = 'no safe-area emulation in this browser: ' + e.message;
    }
    await p.page.goto(url);
    await p.started();
    await p.line(/"name":"level_started","payload":"levelNum=0;/);
    await p.page.waitForTimeout(500);
    const canvas = await p.page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return {top: r.top, bottom: r.bottom};
    });
    const controls = await p.controls();
    const outside = controls.filter((c) => c.y < inset.top || c.y + c.height > kPhone.height - inset.bottom);
    check('with a notch, the picture and its controls stay inside the safe area',
          !how && canvas.top >= inset.top && canvas.bottom <= kPhone.height - inset.bottom && controls.length >= 3 &&
              outside.length === 0,
          how || `canvas ${canvas.top}..${canvas.bottom}` + (outside.length ? `, outside: ${outside.map((c) => c.name)}` : ''));
  } finally {
    await p.context.close();
  }
}

// Without ?verbose the console stays quiet; a touchcancel logs nothing; analytics stay out of storage.
async function checkQuietConsole(browser, url, check) {
  const quietUrl = url.replace(/\?verbose$/, '');
  const p = await phonePage(browser, url, {url: quietUrl, goto: false});
  try {
    const cdp = await p.context.newCDPSession(p.page);
    await cdp.send('Log.enable');
    cdp.on('Log.entryAdded', (e) => p.lines.push(e.entry.text));
    await p.page.goto(quietUrl);
    await p.started();
    await p.tapShape();
    await p.page.waitForTimeout(2500);  // the win, its screen and the next level's start
    for (const type of ['touchStart', 'touchCancel'])
      await cdp.send('Input.dispatchTouchEvent', {type, touchPoints: type === 'touchCancel' ? [] : [{x: 60, y: 300}]});
    await p.page.waitForTimeout(300);
    const diagnostics = p.lines.filter((l) => /^(haptic|analytics|tether: first frame)|level_|distance:|Level Complete|here$/.test(l));
    check('the console is quiet without ?verbose', diagnostics.length === 0,
          diagnostics.length ? diagnostics.slice(0, 3).join(' | ') : `${p.lines.length} line(s) in all`);
    const cancels = p.lines.filter((l) => /Ignored attempt to cancel a touchcancel/.test(l));
    check('a touchcancel logs no warning', cancels.length === 0, `${cancels.length} warning(s)`);
    const files = await p.page.evaluate(() => FS.readdir('/tether'));
    check('the analytics journal is not kept in the browser storage', !files.includes('analytics.jsonl'),
          files.filter((f) => f !== '.' && f !== '..').join(', '));
  } finally {
    await p.context.close();
  }
}

// A still level: the loop rests (a few frames a second, not the display's 60).
async function checkStillLevel(browser, url, check) {
  // The contexts as the page makes them, under no gesture rule: a browser that lets sound run at once.
  const track = `(() => {
    const Native = window.AudioContext;
    window.__contexts = [];
    function Tracked(o) { const c = o === undefined ? new Native() : new Native(o); window.__contexts.push(c); return c; }
    Tracked.prototype = Native.prototype;
    window.AudioContext = Tracked;
  })();`;
  const p = await phonePage(browser, url, {init: [track]});
  try {
    await p.started();
    await p.line(/"name":"level_started","payload":"levelNum=0;/);
    await p.page.waitForTimeout(3000);  // the entrance settles
    const audio = await p.page.evaluate(() => window.__contexts.map((c) => c.state).join(','));
    check('a still level leaves the audio context suspended', !!audio && !/running/.test(audio), audio || 'no context');
    const f0 = await p.page.evaluate(() => Module._tether_frame_count());
    await p.page.waitForTimeout(2000);
    const frames = (await p.page.evaluate(() => Module._tether_frame_count())) - f0;
    check('a still level rests its frame loop', frames <= 30, `${frames} frames in 2 s`);
    await p.tapShape();
    const won = await p.line(/"name":"level_complete","payload":"levelNum=0;/);
    check('a tap wakes the resting loop and is played', !!won);
  } finally {
    await p.context.close();
  }
}

const kPhoneChecks = [checkSoundStarts, checkVibration, checkTwoTabs, checkNoStorage, checkStorageFailures,
                      checkHiddenPage, checkLostContext, checkPhoneScreen, checkQuietConsole, checkStillLevel];

// ==== end of the page on a phone ===================================================================

async function main() {
  const root = process.argv[2] || 'build/web';
  const results = [];
  const check = (name, ok, detail) => {
    results.push(ok);
    console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  };

  let options;
  try {
    options = launchOptions();
  } catch (e) {
    console.log('FAIL ' + e.message);
    console.log('0 passed, 1 failed');
    process.exit(1);
  }
  const server = await serve(root, 0);
  const url = `http://127.0.0.1:${server.address().port}/?verbose`;
  const browser = await chromium.launch(options);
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

    await context.close();
    // The page on a phone (see above); TETHER_WEB_ONLY=name runs the checks whose function names match.
    const only = process.env.TETHER_WEB_ONLY ? new RegExp(process.env.TETHER_WEB_ONLY, 'i') : null;
    for (const phoneCheck of kPhoneChecks) {
      if (only && !only.test(phoneCheck.name)) continue;
      try {
        await phoneCheck(browser, url, check);
      } catch (e) {
        check(phoneCheck.name, false, String(e && e.message || e).split('\n')[0]);
      }
    }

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
