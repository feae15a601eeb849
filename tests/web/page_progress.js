// Saved progress and the page's life on a phone: a rifle bought with taps is in IndexedDB as
// the game's own prefs.json, and is still there after a reload; a stored file the game cannot
// read is moved aside as on disk; a second tab of the game is refused while the first plays
// on; "Rate Us" opens the store page in a new tab that has no hold on the game's; and after
// the first visit the game starts with no server at all.
//   node page_progress.js PAGE_DIR SCREENSHOT_DIR
'use strict';
const path = require('path');
const { serve, launch, phone } = require('./lib/browser');
const { GamePage, runTest, sleep } = require('./lib/game_page');

// The stored files, by name, as text.
function stored(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('shooter');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const files = {};
      const tx = open.result.transaction('files', 'readonly');
      const cursor = tx.objectStore('files').openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) return;
        files[c.key] = new TextDecoder().decode(c.value);
        c.continue();
      };
      tx.oncomplete = () => {
        open.result.close();
        resolve(files);
      };
    };
  }));
}

// What the storage keeps aside, oldest first: [{key, kind, text}], text for bytes and strings.
function keptAside(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('shooter');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const out = [];
      const tx = open.result.transaction('aside', 'readonly');
      const cursor = tx.objectStore('aside').openCursor();
      cursor.onsuccess = async () => {
        const c = cursor.result;
        if (!c) return;
        const v = c.value;
        const kind = v instanceof Blob ? 'Blob' : ArrayBuffer.isView(v) || v instanceof ArrayBuffer ? 'bytes' : typeof v;
        out.push({ key: c.key, kind, text: kind === 'bytes' ? new TextDecoder().decode(v) : kind === 'Blob' ? null : JSON.stringify(v), value: kind === 'Blob' ? null : v });
        c.continue();
      };
      tx.oncomplete = () => {
        open.result.close();
        resolve(out);
      };
    };
  }));
}

// Puts `value` at `key` of the store `name`, made in the page from `make` (a function's text).
function plant(page, name, key, make) {
  return page.evaluate(({ name, key, make }) => new Promise((resolve, reject) => {
    const open = indexedDB.open('shooter');
    open.onsuccess = () => {
      const tx = open.result.transaction(name, 'readwrite');
      tx.objectStore(name).put(eval(make)(), key);
      tx.oncomplete = () => {
        open.result.close();
        resolve();
      };
      tx.onerror = () => reject(tx.error);
    };
  }), { name, key, make });
}

function values(text) {
  try {
    const doc = JSON.parse(text);
    return doc.format === 'shooter-prefs' && doc.version === 1 ? doc.values : null;
  } catch (e) {
    return null;
  }
}

runTest(async (t) => {
  const [root, shots] = process.argv.slice(2).map((p) => path.resolve(p));
  const server = await serve(root);
  const browser = await launch();
  try {
    const context = await phone(browser);
    // The store's page is somewhere else: answered here, so that nothing leaves the machine.
    await context.route((url) => !url.href.startsWith(server.url), (route) => route.fulfill({
      contentType: 'text/html', body: '<!doctype html><title>store</title><p>the store page',
    }));
    // --- A slow first download shows its progress --------------------------------------------
    let network = null;
    const g = await GamePage.open(context, server.url, shots, 'progress', async (page) => {
      network = await context.newCDPSession(page);
      await network.send('Network.emulateNetworkConditions', {
        offline: false, latency: 20, downloadThroughput: 3 << 20, uploadThroughput: 1 << 20,
      });
    });
    let bar = null;
    for (let k = 0; k < 100 && !bar; ++k) {
      const now = await g.page.evaluate(() => ({
        fill: parseFloat(document.getElementById('fill').style.width) || 0,
        status: document.getElementById('status').textContent,
      }));
      if (now.fill > 10 && now.fill < 90) bar = now;
      else await sleep(50);
    }
    if (bar) await g.shot('loading');
    const sizes = await g.page.evaluate(() => window.SHOOTER_PAGE.files);
    const mib = (Object.values(sizes).reduce((a, b) => a + b, 0) / 1048576).toFixed(1);
    t.check(!!bar && new RegExp(`^Loading… [\\d.]+ of ${mib} MiB$`).test(bar.status) && 'shooter.js' in sizes,
            `the download shows its progress in MiB, shooter.js counted (${JSON.stringify(bar)}, ${JSON.stringify(sizes)})`);
    await network.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await g.started();
    await g.waitLine(/^storage: saved change 1: prefs\.json$/, 0);
    // Sent compressed, as ./play --web serves it: fewer bytes on the wire than in the files.
    const wire = await g.page.evaluate(() => performance.getEntriesByType('resource')
      .filter((r) => /shooter\.(wasm|data|js)\?/.test(r.name))
      .map((r) => ({ name: r.name.replace(/^.*\/|\?.*$/g, ''), sent: r.encodedBodySize, size: r.decodedBodySize })));
    t.check(wire.length === 3 && wire.every((r) => r.sent > 0 && r.sent < 0.7 * r.size),
            `the program, its data and its script come gzipped (${wire.map((r) => `${r.name} ${r.sent} of ${r.size} bytes`).join(', ')})`);

    // --- "Rate Us": the address, filtered as on the desktop, in a tab of its own ------------
    let from = g.mark();
    const opened = context.waitForEvent('page', { timeout: 10000 });
    await g.tap('RateUs');
    const url = (await g.waitLine(/^url: /, from)).slice(5);
    const tab = await opened;
    await tab.waitForLoadState();
    t.check(/^https:\/\//.test(url) && tab.url() === url && (await tab.evaluate(() => window.opener)) === null,
            `"Rate Us" opens ${url} in a new tab, without a hold on the game's`);
    await tab.close();

    // --- A rifle bought with taps is stored as the game's own file ---------------------------
    await g.run('set prefs Coins 1000');
    await g.tap('Play');
    await g.tap('Rifle2');
    from = g.mark();
    await g.tap('Buy');
    t.check(await g.becomes('prefs Rifel1', '1') && (await g.print('prefs Coins')) === '0', 'Buy spends the 1000 coins on the second rifle');
    const change = await g.saved();
    t.check(g.since(from).some((l) => l === `storage: saved change ${change}: prefs.json`), `the console names the change saved (${change})`);
    let files = await stored(g.page);
    let v = values(files['prefs.json']);
    t.check(v && v.Rifel1 === 1 && v.Coins === 0 && v.Rifel === 1 && Object.keys(files).join() === 'prefs.json',
            `IndexedDB holds prefs.json in the game's format with the purchase (${JSON.stringify(v)})`);
    await g.shot('bought');

    // --- A reload brings it back ---------------------------------------------------------------
    await g.page.reload();
    g.log.lines.length = 0;
    await g.started();
    t.check((await g.print('prefs Rifel1')) === '1' && (await g.print('prefs Coins')) === '0' && (await g.print('prefs Rifel')) === '1',
            'after a reload the purchase is still there');
    await g.tap('Play');
    await g.tap('Rifle2');
    t.check(await g.becomes('active MainMenu.selectbtn', 'true'), 'and the shop offers the second rifle to select, not to buy');
    await g.shot('after-reload');

    // --- A second tab is refused while the first plays on -----------------------------------------
    const second = await GamePage.open(context, server.url, shots, 'second-tab');
    const message = second.page.locator('#message');
    await message.waitFor({ state: 'visible', timeout: 10000 });
    const text = await message.innerText();
    // The first plays on: its frames go on counting (waited for, however busy the machine is).
    const before = (await g.stats()).frames;
    const playsOn = await g.until(async () => (await g.stats()).frames > before + 5);
    t.check(/already open/.test(text) && !second.log.lines.some((l) => /^scene: /.test(l)) && playsOn,
            `a second tab is refused ("${text.replace(/\s+/g, ' ')}") and the first plays on`);
    await second.shot('refused');
    await second.page.close();

    // --- A stored file the game cannot read is moved aside, as on disk ------------------------
    await g.page.evaluate(() => new Promise((resolve) => {
      const open = indexedDB.open('shooter');
      open.onsuccess = () => {
        const tx = open.result.transaction('files', 'readwrite');
        tx.objectStore('files').put(new TextEncoder().encode('{"format": "shooter-prefs", "ver'), 'prefs.json');
        tx.oncomplete = () => resolve();
      };
    }));
    // Copies kept aside before: more than are kept, a megabyte each, none to be read at the start.
    for (let k = 0; k < 6; ++k)
      await plant(g.page, 'aside', [k + 1, 0, `prefs.json.corrupt-${k + 1}`], `() => new Uint8Array(1 << 20).fill(${48 + k})`);
    await g.page.reload();
    g.log.lines.length = 0;
    await g.started();
    await g.saved();
    const said = g.log.lines.find((l) => /^prefs: .*prefs\.json is not valid/.test(l));
    files = await stored(g.page);
    v = values(files['prefs.json']);
    let aside = await keptAside(g.page);
    const folder = await g.page.evaluate(() => Module.FS.readdir('/data').filter((n) => n[0] !== '.').sort()
      .map((n) => [n, Module.FS.stat('/data/' + n).size]));
    t.check(!!said && aside.length === 5 && aside[4].text === '{"format": "shooter-prefs", "ver' && aside[4].key[2] === 'prefs.json.corrupt-1' &&
            aside.slice(0, 4).every((a, k) => a.key[0] === k + 3) && Object.keys(files).join() === 'prefs.json' &&
            v && v.Rifel0 === 1 && !('Rifel1' in v) && (await g.print('prefs Coins')) === '0',
            `an unreadable prefs.json is kept aside, the oldest copies dropped to keep five, and the game starts from the defaults (${said}; ${aside.map((a) => a.key.join(':')).join(' ')})`);
    t.check(JSON.stringify(folder) === JSON.stringify([['prefs.json', folder[0][1]], ['prefs.json.corrupt-1', 32], ['prefs.lock', 0]]),
            `no copy kept aside is read at the start (the data folder: ${JSON.stringify(folder)})`);

    // --- A record that is not bytes is kept as it was, not read as an empty file and written over
    const kinds = [
      ['a string', "() => '{\"format\":\"shooter-prefs\",\"version\":1,\"values\":{\"Coins\":77}}'", 'string'],
      ['a number', '() => 1150', 'number'],
      ['an object', "() => ({ Coins: 77, nested: [1, 2] })", 'object'],
      ['a Blob', "() => new Blob(['Coins 77'])", 'Blob'],
    ];
    for (const [kind, make, type] of kinds) {
      await plant(g.page, 'files', 'prefs.json', make);
      const planted = await g.page.evaluate((m) => { const v = eval(m)(); return v instanceof Blob ? null : v; }, make);
      await g.page.reload();
      g.log.lines.length = 0;
      await g.started();
      await g.saved();
      aside = await keptAside(g.page);
      const last = aside[aside.length - 1];
      files = await stored(g.page);
      v = values(files['prefs.json']);
      const warned = g.log.lines.find((l) => l.startsWith('storage: prefs.json was stored as '));
      t.check(aside.length === 5 && last.key[2] === 'prefs.json' && last.kind === type &&
              JSON.stringify(last.value) === JSON.stringify(planted) && v && v.Rifel0 === 1 && v.Coins !== 77 && !!warned,
              `a prefs.json stored as ${kind} is kept aside as it was, and the game saves a file of its own (${warned})`);
    }

    // --- A browser that played an older page: its copies kept beside the files go aside -------
    {
      const older = await phone(browser);
      const o = await GamePage.open(older, server.url + 'manifest.webmanifest', shots, 'older-page');
      await o.page.evaluate(() => new Promise((resolve, reject) => {
        const open = indexedDB.open('shooter', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('files');
        open.onsuccess = () => {
          const tx = open.result.transaction('files', 'readwrite');
          const files = tx.objectStore('files');
          files.put(new TextEncoder().encode('{"format":"shooter-prefs","version":1,"values":{"Coins":321}}'), 'prefs.json');
          files.put(new Uint8Array(8 << 20).fill(65), 'prefs.json.corrupt-1');
          tx.oncomplete = () => {
            open.result.close();
            resolve();
          };
          tx.onerror = () => reject(tx.error);
        };
      }));
      await o.page.goto(server.url);
      await o.started();
      const there = await o.page.evaluate(() => Module.FS.readdir('/data').filter((n) => n[0] !== '.').sort());
      const kept = await keptAside(o.page);
      t.check((await o.print('prefs Coins')) === '321' && there.join() === 'prefs.json,prefs.lock' &&
              kept.length === 1 && kept[0].key[1] === 'prefs.json.corrupt-1' && kept[0].text.length === 8 << 20,
              `an older page's copy kept beside the files moves aside, unread at the start, and its progress plays on (${there.join(' ')})`);
      await older.close();
    }

    // --- Offline after the first visit -----------------------------------------------------------
    const cached = await g.page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      const names = await caches.keys();
      return names.length ? (await (await caches.open(names[0])).keys()).length : 0;
    });
    await server.close();
    await context.setOffline(true);
    await g.page.reload();
    g.log.lines.length = 0;
    await g.started();
    t.check((await g.print('prefs Rifel0')) === '1' && cached >= 10,
            `with the server gone and the phone offline, the game starts from the service worker's ${cached} files`);
    await g.shot('offline');

    // --- Quit ends the game with a card that starts it again ----------------------------------------
    await g.tap('Quit');  // the game asks for a house ad, never shown in front of the question
    await g.tap('Yes');
    await g.page.locator('#message').waitFor({ state: 'visible', timeout: 10000 });
    t.check(g.log.lines.includes('quit') && /Thanks for playing/.test(await g.page.locator('#message').innerText()),
            'Quit and Yes end the game with a card to play again');
    await g.shot('quit');
    t.check(!g.log.lines.some((l) => l.startsWith('pageerror')), 'no errors on the page');
  } finally {
    await browser.close();
    await server.close();
  }
});
