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
  // What the game moves aside (prefs.json.corrupt-N) and records that are not bytes go to a
  // store of their own, as they were, under the time they went there: none is read at a start,
  // and only the newest few are kept.
  const kKeptAside = 5;
  const isAside = (name) => /\.corrupt-\d+$/.test(name);
  const isBytes = (v) => v instanceof ArrayBuffer || ArrayBuffer.isView(v);
  const store = { db: null, batch: null, failed: false, changes: 0, aside: 0 };
  function openStore() {
    return new Promise((resolve, reject) => {
      if (!window.indexedDB) return reject(new Error('no IndexedDB'));
      const req = indexedDB.open('shooter', 2);
      req.onupgradeneeded = () => {
        const db = req.result;
        if (!db.objectStoreNames.contains('files')) db.createObjectStore('files');
        if (!db.objectStoreNames.contains('aside')) db.createObjectStore('aside');
        // An older page kept the copies beside the files and read them all at every start.
        const files = req.transaction.objectStore('files'), aside = req.transaction.objectStore('aside');
        files.openCursor().onsuccess = (e) => {
          const c = e.target.result;
          if (!c) return;
          if (isAside(String(c.key))) {
            aside.put(c.value, [0, String(c.key)]);
            c.delete();
          }
          c.continue();
        };
      };
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
      req.onblocked = () => reject(new Error('the storage is held by an older version of the game in another tab'));
    });
  }
  // Drops the oldest copies aside beyond the few kept, in the transaction `tx`.
  function trimAside(tx) {
    const aside = tx.objectStore('aside');
    aside.count().onsuccess = (e) => {
      let extra = e.target.result - kKeptAside;
      if (extra <= 0) return;
      aside.openKeyCursor().onsuccess = (k) => {
        const c = k.target.result;
        if (!c || extra-- <= 0) return;
        aside.delete(c.primaryKey);
        c.continue();
      };
    };
  }
  function keyAside(name) {
    return [Date.now(), ++store.aside, name];
  }
  // The game's files; a record that is not bytes (another program's, or a browser's bad day)
  // could not be handed over as a file without being lost, so it goes aside as it is.
  function readStore(db) {
    return new Promise((resolve, reject) => {
      const files = [];
      const tx = db.transaction(['files', 'aside'], 'readwrite');
      const cursor = tx.objectStore('files').openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) return trimAside(tx);
        const name = String(c.key), value = c.value;
        if (isBytes(value)) {
          files.push([name, value]);
        } else {
          const kind = value instanceof Blob ? 'a Blob' : value === null ? 'null' : typeof value === 'object' ? 'an object' : 'a ' + typeof value;
          tx.objectStore('aside').put(value, keyAside(name));
          c.delete();
          console.warn('storage: ' + name + ' was stored as ' + kind + ', not as bytes; kept aside as it is, and the game starts without it');
        }
        c.continue();
      };
      tx.oncomplete = () => resolve(files);
      tx.onerror = () => reject(tx.error);
      tx.onabort = () => reject(tx.error);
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
      // Numbered, so that one can wait for the save of a given change.
      const change = ++store.changes;
      try {
        const tx = store.db.transaction(['files', 'aside'], 'readwrite', { durability: 'strict' });
        const files = tx.objectStore('files');
        let aside = false;
        for (const [name, bytes] of batch.put) {
          if (isAside(name)) {
            tx.objectStore('aside').put(bytes, keyAside(name));
            aside = true;
          } else {
            files.put(bytes, name);
          }
        }
        for (const name of batch.remove) if (!isAside(name)) files.delete(name);
        if (aside) trimAside(tx);
        tx.oncomplete = () => {
          store.failed = false;
          store.saved = change;
          console.log('storage: saved change ' + change + ': ' +
            batch.put.map((p) => p[0]).concat(batch.remove.map((n) => '-' + n)).join(' '));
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
  // And its sound is held while it is hidden (the game's pause does not stop the speakers'
  // context), then let go on its return, if it was running.
  let soundHeld = false;
  document.addEventListener('visibilitychange', () => {
    const audio = window.Module && Module.SDL2 && Module.SDL2.audioContext;
    if (document.hidden) {
      attentionLost();
      if (audio && audio.state === 'running') {
        soundHeld = true;
        audio.suspend().catch(() => {});
      }
    } else if (soundHeld) {
      soundHeld = false;
      if (audio) audio.resume().catch(() => {});
    }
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
    $('status').textContent = 'Loading… ' + (done / 1048576).toFixed(1) + ' of ' + (total / 1048576).toFixed(1) + ' MiB';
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
    let wasm, data, js, files;
    try {
      [files, wasm, data, js] = await Promise.all(
        [loadStore(), download('shooter.wasm'), download('shooter.data'), download('shooter.js')]);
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
    // Downloaded with the others, under the same bar; run from its text.
    const script = document.createElement('script');
    script.textContent = new TextDecoder().decode(js);
    document.body.appendChild(script);
  }

  // What tests and the curious can ask the game from the console.
  window.shooter = {
    run: (script) => Module.ccall('shooter_run', 'number', ['string'], [script]),
    // The number of the last change handed to the storage, and of the last one it has saved.
    changes: () => ({ sent: store.changes, saved: store.saved || 0 }),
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
