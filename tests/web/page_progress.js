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
    const open = indexedDB.open('shooter', 1);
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
    t.check(!!bar && /^Loading… [\d.]+ of [\d.]+ MB$/.test(bar.status), `the download shows its progress (${JSON.stringify(bar)})`);
    await network.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await g.started();
    await g.waitLine(/^storage: saved prefs\.json$/, 0);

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
    await g.waitLine(/^storage: saved prefs\.json$/, from);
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
    const before = (await g.stats()).frames;
    await sleep(500);
    t.check(/already open/.test(text) && !second.log.lines.some((l) => /^scene: /.test(l)) && (await g.stats()).frames > before,
            `a second tab is refused ("${text.replace(/\s+/g, ' ')}") and the first plays on`);
    await second.shot('refused');
    await second.page.close();

    // --- A stored file the game cannot read is moved aside, as on disk ------------------------
    await g.page.evaluate(() => new Promise((resolve) => {
      const open = indexedDB.open('shooter', 1);
      open.onsuccess = () => {
        const tx = open.result.transaction('files', 'readwrite');
        tx.objectStore('files').put(new TextEncoder().encode('{"format": "shooter-prefs", "ver'), 'prefs.json');
        tx.oncomplete = () => resolve();
      };
    }));
    await g.page.reload();
    g.log.lines.length = 0;
    await g.started();
    await g.waitLine(/^storage: saved /, 0);
    const said = g.log.lines.find((l) => /^prefs: .*prefs\.json is not valid/.test(l));
    files = await stored(g.page);
    v = values(files['prefs.json']);
    t.check(!!said && files['prefs.json.corrupt-1'] === '{"format": "shooter-prefs", "ver' && v && v.Rifel0 === 1 && !('Rifel1' in v) &&
            (await g.print('prefs Coins')) === '0',
            `an unreadable prefs.json is kept aside as prefs.json.corrupt-1 and the game starts from the defaults (${said})`);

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
