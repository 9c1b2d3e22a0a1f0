// The page's side of the phone build, run before the game's runtime starts (linked in with --pre-js, so
// it shares the runtime's scope: FS, IDBFS and the exported _tether_* functions). It owns what only the
// page can do: the browser storage and the tab that owns the save, sound that may only start inside a
// gesture, the vibration motor, the page being hidden, the one notice a player must read, and a quiet
// console.
//
// What the game calls (through Module.tetherPhone):
//   start(dir, onReady)   takes the save's lock, mounts `dir` on the browser storage, reads it, then
//                         calls onReady; without storage the folder lives in memory and the player is told.
//   sync()                copies the folder back to the storage; a failed copy is retried until one lands.
//   vibrate(pattern)      a felt haptic pulse (the game has already obeyed the player's setting).
//   setAudioResting(on)   the game's mixer has stopped (nothing sounds, or the game is paused).
// Page state a test or a person can read: Module.tetherStorage ("browser", "memory", "waiting" for
// another tab), Module.tetherSyncs (copies that landed), Module.tetherSyncFailures, Module.tetherNotices.
/* eslint-disable no-var */
(function () {
  'use strict';
  var P = {};
  Module.tetherPhone = P;
  P.verbose = /[?&]verbose(?:[=&]|$)/.test(location.search);
  Module.tetherSyncs = 0;
  Module.tetherSyncFailures = 0;
  Module.tetherNotices = [];
  Module.tetherStorage = 'starting';

  function log(text) {
    if (P.verbose) console.log('tether: ' + text);
  }

  // ---- the notice: one line on screen, for what the player must know ----
  var noticeEl = null, noticeTimer = 0;
  var told = {};
  // `sticky`: stays until hideNotice (the game is waiting for something the player must do).
  P.notice = function (text, sticky) {
    Module.tetherNotices.push(text);
    if (!noticeEl) {
      noticeEl = document.createElement('div');
      noticeEl.id = 'tether-notice';
      noticeEl.setAttribute('role', 'status');
      var s = noticeEl.style;
      s.position = 'fixed';
      s.left = '50%';
      s.top = 'calc(env(safe-area-inset-top, 0px) + 16px)';
      s.transform = 'translateX(-50%)';
      s.maxWidth = 'calc(100vw - 48px)';
      s.boxSizing = 'border-box';
      s.padding = '12px 18px';
      s.borderRadius = '12px';
      s.background = 'rgba(20, 28, 40, 0.88)';
      s.color = '#fff';
      s.font = '16px/1.35 sans-serif';
      s.textAlign = 'center';
      s.pointerEvents = 'none';
      s.zIndex = '10';
      s.transition = 'opacity 0.4s';
      document.body.appendChild(noticeEl);
    }
    noticeEl.textContent = text;
    noticeEl.style.opacity = '1';
    noticeEl.hidden = false;
    clearTimeout(noticeTimer);
    if (!sticky) noticeTimer = setTimeout(P.hideNotice, 7000);
  };
  P.hideNotice = function () {
    if (!noticeEl) return;
    noticeEl.style.opacity = '0';
    setTimeout(function () { noticeEl.hidden = true; }, 400);
  };
  // Once per page, whatever keeps going wrong.
  function tellOnce(key, text) {
    if (told[key]) return;
    told[key] = true;
    P.notice(text);
  }
  var kNotKept = 'Your progress cannot be saved in this browser: it will be lost when the page closes.';

  // ---- the save: one tab owns it ----
  // Each tab copies its whole save folder over the browser storage, so two tabs would overwrite each
  // other's progress. The tab holding the lock plays; another one waits, says why, and starts (reading
  // what the first one saved) once the first is closed.
  var kWaitingText = 'tether is open in another tab or window. Close it to play here.';
  function waitForOtherTab() {
    Module.tetherStorage = 'waiting';
    P.notice(kWaitingText, true);
    log('the save is held by another tab: waiting for it');
  }

  // Where Web Locks are missing (older browsers, pages not served securely): the tabs ask each other on
  // a BroadcastChannel. A tab that owns the save answers "here" to every "who"; a newcomer that hears an
  // answer within a moment waits, and asks again when the owner says "bye" (its page going away) and
  // every second meanwhile, since a page torn down at once may never get its "bye" out. Two tabs opened
  // in the very same moment could both own it: the lock above has no such gap.
  function askOtherTabs(go) {
    var channel;
    try {
      channel = new BroadcastChannel('tether-save');
    } catch (e) {
      go();
      return;
    }
    var owner = false, heard = false, waiting = false, timer = 0, again = 0;
    // A tab already waiting gives the owner longer to answer: a busy owner must not lose the save.
    var ask = function () {
      clearTimeout(again);
      heard = false;
      channel.postMessage('who');
      timer = setTimeout(function () {
        if (heard) return;
        owner = true;
        if (Module.tetherStorage === 'waiting') P.hideNotice();
        go();
      }, waiting ? 1500 : 300);
    };
    channel.onmessage = function (e) {
      if (e.data === 'who' && owner) channel.postMessage('here');
      if (e.data === 'here' && !owner && !heard) {
        heard = true;
        clearTimeout(timer);
        if (!waiting) waitForOtherTab();
        waiting = true;
        again = setTimeout(ask, 1000);
      }
      if (e.data === 'bye' && !owner && heard) ask();
    };
    window.addEventListener('pagehide', function () {
      if (owner) channel.postMessage('bye');
    });
    ask();
  }

  function takeSaveLock(then) {
    var started = false;
    var go = function () {
      if (started) return;
      started = true;
      then();
    };
    var locks = navigator.locks;
    if (!locks || !locks.request) {
      askOtherTabs(go);
      return;
    }
    var hold = function () { return new Promise(function () {}); };  // held as long as the page lives
    try {
      locks.request('tether-save', {ifAvailable: true}, function (lock) {
        if (lock) {
          go();
          return hold();
        }
        waitForOtherTab();
        locks.request('tether-save', function () {
          P.hideNotice();
          go();
          return hold();
        });
        return undefined;
      }).catch(function (e) {
        log('the save lock is refused (' + e + '): playing without it');
        go();
      });
    } catch (e) {
      log('the save lock is refused (' + e + '): playing without it');
      go();
    }
  }

  function inMemory(why) {
    Module.tetherStorage = 'memory';
    console.warn('tether: progress is kept in memory only: ' + why);
    tellOnce('memory', kNotKept);
  }

  // Asks that the save not be evicted under storage pressure (granted or not, play goes on).
  function askPersistence() {
    var s = navigator.storage;
    if (!s || !s.persist) return;
    try {
      Promise.resolve(s.persisted ? s.persisted() : false).then(function (already) {
        if (!already) return s.persist();
        return true;
      }).then(function (granted) { log('persistent storage ' + (granted ? 'granted' : 'not granted')); },
              function () {});
    } catch (e) {
    }
  }

  P.start = function (dir, onReady) {
    takeSaveLock(function () {
      try {
        FS.mkdir(dir);
      } catch (e) {
      }
      var idb = null;
      try {
        idb = window.indexedDB;
      } catch (e) {
      }
      if (!idb) {
        inMemory('this browser has no IndexedDB');
        onReady();
        return;
      }
      try {
        FS.mount(IDBFS, {}, dir);
      } catch (e) {
        inMemory('cannot mount the browser storage: ' + e);
        onReady();
        return;
      }
      var once = false;
      var read = function (err) {
        if (once) return;
        once = true;
        // A save that cannot be read is never written over: the folder stays in memory.
        if (err) {
          inMemory('cannot read the browser storage: ' + err);
        } else {
          Module.tetherStorage = 'browser';
          askPersistence();
        }
        onReady();
      };
      try {
        FS.syncfs(true, read);
      } catch (e) {
        read(e);
      }
    });
  };

  // One copy at a time; writes during one are covered by one more copy after it. A failed copy is told
  // once and tried again, sooner at first, then every half minute, until one lands.
  var syncBusy = false, syncAgain = false, failuresInRow = 0;
  P.sync = function () {
    if (Module.tetherStorage !== 'browser') return;
    if (syncBusy) {
      syncAgain = true;
      return;
    }
    syncBusy = true;
    Module.tetherSyncBusy = true;
    var run = function () {
      syncAgain = false;
      var once = false;
      var done = function (err) {
        if (once) return;
        once = true;
        if (err) {
          ++failuresInRow;
          ++Module.tetherSyncFailures;
          console.warn('tether: cannot write the browser storage (will try again): ' + err);
          tellOnce('write', kNotKept);
          setTimeout(run, Math.min(30000, 500 * Math.pow(2, Math.min(failuresInRow, 6))));
          return;
        }
        if (failuresInRow) log('the browser storage took the save again');
        failuresInRow = 0;
        if (syncAgain) {
          run();
          return;
        }
        syncBusy = false;
        Module.tetherSyncBusy = false;
        Module.tetherSyncs++;
      };
      try {
        FS.syncfs(false, done);
      } catch (e) {
        done(e);
      }
    };
    run();
  };

  // ---- sound: started inside a gesture the browser accepts, again until it runs ----
  // Browsers let an audio context start only inside touchend, click, pointerup or keydown (touchstart
  // does not count), and a phone may suspend it again (a call, another app). Every such gesture
  // resumes a context that should be running; one the game has stopped (resting, paused) is started
  // and stopped again, which is what unlocks it for the game's own later resume.
  var contexts = [];
  var Native = window.AudioContext || window.webkitAudioContext;
  if (Native) {
    var Tracked = function (options) {
      var c = options === undefined ? new Native() : new Native(options);
      contexts.push(c);
      return c;
    };
    Tracked.prototype = Native.prototype;
    window.AudioContext = Tracked;
    if (window.webkitAudioContext) window.webkitAudioContext = Tracked;
  }
  var audioResting = false;
  P.setAudioResting = function (resting) { audioResting = !!resting; };
  function unlockAudio() {
    contexts.forEach(function (c) {
      if (c.state === 'running' || c.state === 'closed' || c.tetherResuming) return;
      if (audioResting && c.tetherUnlocked) return;
      c.tetherResuming = true;
      var p;
      try {
        p = c.resume();
      } catch (e) {
        c.tetherResuming = false;
        return;
      }
      Promise.resolve(p).then(function () {
        c.tetherResuming = false;
        if (c.state !== 'running') return;  // not this time: the next gesture tries again
        c.tetherUnlocked = true;
        log('sound started');
        if (audioResting) c.suspend();
      }, function () { c.tetherResuming = false; });
    });
  }
  ['touchend', 'click', 'pointerup', 'keydown'].forEach(function (type) {
    window.addEventListener(type, unlockAudio, true);
  });

  // ---- vibration ----
  P.vibrate = function (pattern) {
    if (!navigator.vibrate) return;
    // Before the first tap a browser refuses (and says so on the console): nothing to feel yet anyway.
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
    try {
      navigator.vibrate(pattern);
    } catch (e) {
    }
  };

  // ---- the page hidden: the game pauses and its save is written ----
  function hidden(on) {
    if (Module._tether_set_hidden && Module.tetherStarted) Module._tether_set_hidden(on ? 1 : 0);
  }
  document.addEventListener('visibilitychange', function () { hidden(document.visibilityState === 'hidden'); });
  window.addEventListener('pagehide', function () { hidden(true); });
  window.addEventListener('pageshow', function () { hidden(document.visibilityState === 'hidden'); });

  // ---- input wakes a resting frame loop at once ----
  function wake() {
    if (Module._tether_wake && Module.tetherStarted) Module._tether_wake();
  }
  ['touchstart', 'pointerdown', 'mousedown', 'keydown', 'wheel'].forEach(function (type) {
    window.addEventListener(type, wake, {capture: true, passive: true});
  });
  window.addEventListener('resize', wake);

  // ---- a quiet console ----
  // The touch library cancels every touch event it handles, touchcancel included, which cannot be
  // cancelled: the browser would log a warning for each one.
  var preventDefault = Event.prototype.preventDefault;
  Event.prototype.preventDefault = function () {
    if (this.type === 'touchcancel' && !this.cancelable) return;
    preventDefault.call(this);
  };
})();
