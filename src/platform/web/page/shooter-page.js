// The page's half of the web build (the program's half is src/platform/web/Page.h): it checks
// for WebGL2, keeps the game to one tab, downloads the program and its files under a progress
// bar, fills the game's data folder from IndexedDB and stores there what the game changes,
// asks for full screen and a landscape lock on the first tap, starts the sound there, and
// tells the game when the page is hidden. SHOOTER_PAGE (in index.html) holds the build's
// version and the sizes of the files it downloads.
'use strict';
(function () {
  const page = window.SHOOTER_PAGE;
  const $ = (id) => document.getElementById(id);
  const versioned = (name) => name + '?v=' + page.version;

  function show(title, text, onTap) {
    $('loading').hidden = true;
    $('turn').classList.remove('playing');
    $('message-title').textContent = title;
    $('message-text').textContent = text;
    const card = $('message');
    card.hidden = false;
    if (onTap) card.addEventListener('click', onTap, { once: true });
  }

  // --- The browser's own gestures stay out of the game's way -------------------------------
  // The CSS holds off zoom, pull to refresh and selection; these hold off the long-press menu,
  // drags of the page, Safari's pinch and a scroll that a touch could still start.
  for (const type of ['contextmenu', 'selectstart', 'dragstart', 'gesturestart', 'dblclick'])
    document.addEventListener(type, (e) => e.preventDefault());
  document.addEventListener('touchmove', (e) => e.preventDefault(), { passive: false });

  function hasWebgl2() {
    try {
      return !!document.createElement('canvas').getContext('webgl2');
    } catch (e) {
      return false;
    }
  }

  // --- One tab at a time: a second tab on the same data would undo the first one's progress ---
  // A Web Lock held for the tab's life; where there are none (a page not served over HTTPS),
  // the tabs already running answer a question on a broadcast channel.
  function oneTab() {
    if (navigator.locks && navigator.locks.request) {
      return new Promise((resolve) => {
        navigator.locks
          .request('shooter-game', { ifAvailable: true }, (lock) => {
            resolve(lock !== null);
            return lock ? new Promise(() => {}) : undefined;  // held until the tab goes
          })
          .catch(() => askOtherTabs().then(resolve));
      });
    }
    return askOtherTabs();
  }
  function askOtherTabs() {
    if (!('BroadcastChannel' in window)) return Promise.resolve(true);
    const channel = new BroadcastChannel('shooter-game');
    let running = false, answered = false;
    channel.onmessage = (e) => {
      if (e.data === 'playing?' && running) channel.postMessage('playing');
      if (e.data === 'playing') answered = true;
    };
    channel.postMessage('playing?');
    return new Promise((resolve) => setTimeout(() => {
      running = !answered;
      resolve(running);
    }, 300));
  }

  // --- Saved progress: the data folder's files in IndexedDB, one record per file ------------
  // Every batch the game sends is one transaction, and a transaction is applied whole or not
  // at all: a tab closed or a browser killed at any moment leaves the last committed state.
  // 'strict' durability has the browser flush the commit to disk before it reports it done.
  const store = { db: null, batch: null, failed: false };
  function openStore() {
    return new Promise((resolve, reject) => {
      if (!window.indexedDB) return reject(new Error('no IndexedDB'));
      const req = indexedDB.open('shooter', 1);
      req.onupgradeneeded = () => req.result.createObjectStore('files');
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
      req.onblocked = () => reject(new Error('the storage is held by an older version of the game in another tab'));
    });
  }
  function readStore(db) {
    return new Promise((resolve, reject) => {
      const files = [];
      const tx = db.transaction('files', 'readonly');
      const cursor = tx.objectStore('files').openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) return;
        files.push([String(c.key), c.value]);
        c.continue();
      };
      tx.oncomplete = () => resolve(files);
      tx.onerror = () => reject(tx.error);
    });
  }
  async function loadStore() {
    try {
      store.db = await openStore();
      return await readStore(store.db);
    } catch (e) {
      // Nothing is written then either: a store that could not be read must not be overwritten.
      store.db = null;
      console.warn('storage: progress cannot be saved in this browser (' + (e && e.message) + '); playing on from memory');
      return [];
    }
  }
  function storeFailed(error) {
    if (!store.failed) console.warn('storage: cannot save progress (' + (error && error.message) + '); retrying at the next change');
    store.failed = true;
    if (window.Module && Module._shooter_storage_failed) Module._shooter_storage_failed();
  }
  const pageCalls = {
    storePut(name, bytes) {
      (store.batch ||= { put: [], remove: [] }).put.push([name, bytes]);
    },
    storeRemove(name) {
      (store.batch ||= { put: [], remove: [] }).remove.push(name);
    },
    storeCommit() {
      const batch = store.batch;
      store.batch = null;
      if (!store.db || !batch) return;
      try {
        const tx = store.db.transaction('files', 'readwrite', { durability: 'strict' });
        const files = tx.objectStore('files');
        for (const [name, bytes] of batch.put) files.put(bytes, name);
        for (const name of batch.remove) files.delete(name);
        tx.oncomplete = () => {
          store.failed = false;
          console.log('storage: saved ' + batch.put.map((p) => p[0]).concat(batch.remove.map((n) => '-' + n)).join(' '));
        };
        tx.onabort = () => storeFailed(tx.error);
      } catch (e) {
        storeFailed(e);
      }
    },
    firstFrame() {
      $('loading').hidden = true;
      $('turn').classList.add('playing');
      console.log('page: first frame at ' + Math.round(performance.now()) + ' ms');
      // The service worker keeps the files for playing offline; asked for now, not before,
      // so that it does not fetch them beside the first download.
      if ('serviceWorker' in navigator && window.isSecureContext)
        navigator.serviceWorker.register('sw.js').catch((e) => console.warn('offline: ' + e.message));
    },
    ended(why) {
      if (why) show('The game stopped', why);
      else show('Thanks for playing', 'Tap to play again.', () => location.reload());
    },
    openTab(address) {
      // noopener: the store's page gets no hold on this one.
      window.open(address, '_blank', 'noopener,noreferrer');
      return true;
    },
  };

  // --- The first tap: full screen, landscape, sound ----------------------------------------
  // Browsers allow these only inside a tap's own event. The sound's context is resumed at
  // every tap until it runs: a phone may suspend it again.
  let askedFullscreen = false, askedPersist = false;
  function onGesture(e) {
    const audio = window.Module && Module.SDL2 && Module.SDL2.audioContext;
    if (audio && audio.state !== 'running') audio.resume().catch(() => {});
    if (e.type === 'touchend' && !askedFullscreen) {
      askedFullscreen = true;
      const root = document.documentElement;
      const request = root.requestFullscreen || root.webkitRequestFullscreen;
      if (request && !document.fullscreenElement) {
        Promise.resolve(request.call(root, { navigationUI: 'hide' }))
          .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
          .catch(() => {});
      }
    }
    if (!askedPersist && navigator.storage && navigator.storage.persist) {
      askedPersist = true;
      navigator.storage.persist().catch(() => {});
    }
  }
  for (const type of ['touchend', 'mousedown', 'keydown']) document.addEventListener(type, onGesture, true);

  // The page hidden or held upright is the window's focus lost: the game pauses.
  function attentionLost() {
    if (window.Module && Module._shooter_attention_lost) Module._shooter_attention_lost();
  }
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) attentionLost();
  });
  window.addEventListener('pagehide', attentionLost);
  const upright = matchMedia('(orientation: portrait) and (pointer: coarse)');
  upright.addEventListener('change', () => {
    if (upright.matches) attentionLost();
  });

  // --- Downloads -----------------------------------------------------------------------------
  const got = {};
  function progress(name, bytes) {
    got[name] = bytes;
    let total = 0, done = 0;
    for (const [file, size] of Object.entries(page.files)) {
      total += size;
      done += Math.min(size, got[file] || 0);
    }
    $('fill').style.width = (total ? (100 * done) / total : 0).toFixed(1) + '%';
    $('status').textContent = 'Loading… ' + (done / 1048576).toFixed(1) + ' of ' + (total / 1048576).toFixed(1) + ' MB';
  }
  async function download(name) {
    const res = await fetch(versioned(name));
    if (!res.ok) throw new Error(name + ': ' + res.status + ' ' + res.statusText);
    if (!res.body || !res.body.getReader) {
      const whole = await res.arrayBuffer();
      progress(name, whole.byteLength);
      return whole;
    }
    const reader = res.body.getReader();
    const chunks = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      length += value.length;
      progress(name, length);
    }
    const out = new Uint8Array(length);
    let at = 0;
    for (const c of chunks) {
      out.set(c, at);
      at += c.length;
    }
    return out.buffer;
  }

  async function start() {
    let wasm, data, files;
    try {
      [files, wasm, data] = await Promise.all([loadStore(), download('shooter.wasm'), download('shooter.data')]);
    } catch (e) {
      show('The game could not be loaded', e.message + '. Check the connection and reload the page.');
      return;
    }
    $('status').textContent = 'Starting…';
    window.Module = {
      canvas: $('canvas'),
      wasmBinary: wasm,
      getPreloadedPackage: () => data,
      shooterPage: pageCalls,
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
      onAbort: (what) => show('The game stopped', String(what)),
      preRun: [() => {
        Module.FS.mkdir('/data');
        for (const [name, bytes] of files)
          if (/^[^/]+$/.test(name) && name !== '.' && name !== '..') Module.FS.writeFile('/data/' + name, new Uint8Array(bytes));
      }],
    };
    const script = document.createElement('script');
    script.src = versioned('shooter.js');
    script.onerror = () => show('The game could not be loaded', 'shooter.js did not arrive. Reload the page.');
    document.body.appendChild(script);
  }

  // What tests and the curious can ask the game from the console.
  window.shooter = {
    run: (script) => Module.ccall('shooter_run', 'number', ['string'], [script]),
    locate(name) {
      const at = Module.ccall('shooter_locate', 'string', ['string'], [name]).split(' ').map(Number);
      return at.length === 2 ? { x: at[0], y: at[1] } : null;
    },
    view() {
      const v = Module.ccall('shooter_view', 'string', [], []).split(' ').map(Number);
      return v.length === 2 ? { yaw: v[0], pitch: v[1] } : null;
    },
    stats() {
      const [frames, ratio, width, height] = Module.ccall('shooter_stats', 'string', [], []).split(' ').map(Number);
      return { frames, ratio, width, height };
    },
  };

  if (!hasWebgl2()) {
    show('This browser cannot run the game',
      'The game draws with WebGL 2, which this browser does not offer or has turned off. ' +
      'A current Chrome, Firefox, Safari or Edge has it; check that hardware acceleration is on.');
    return;
  }
  oneTab().then((mine) => {
    if (mine) start();
    else show('The game is already open', 'It is running in another tab or window of this browser. ' +
      'Play on there, or close it and reload this page.');
  });
})();
