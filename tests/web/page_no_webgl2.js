// A browser without WebGL2 (Chromium with it switched off) gets a page that says so, and
// downloads nothing of the game.
//   node page_no_webgl2.js PAGE_DIR SCREENSHOT_DIR
'use strict';
const path = require('path');
const { serve, launch, phone } = require('./lib/browser');
const { GamePage, runTest, colours } = require('./lib/game_page');

runTest(async (t) => {
  const [root, shots] = process.argv.slice(2).map((p) => path.resolve(p));
  const server = await serve(root);
  const browser = await launch(['--disable-webgl2']);
  try {
    const context = await phone(browser);
    const asked = [];
    context.on('request', (r) => asked.push(new URL(r.url()).pathname));
    const g = await GamePage.open(context, server.url, shots, 'no-webgl2');
    const message = g.page.locator('#message');
    await message.waitFor({ state: 'visible', timeout: 10000 });
    const text = (await message.innerText()).replace(/\s+/g, ' ');
    t.check(/WebGL 2/.test(text) && (await g.page.evaluate(() => !document.createElement('canvas').getContext('webgl2'))),
            `without WebGL2 the page says so: "${text}"`);
    t.check(!asked.some((p) => /shooter\.(wasm|data|js)$/.test(p)), `nothing of the game is downloaded (${asked.join(' ')})`);
    const png = await g.shot('message');
    t.check(colours(png) > 2, 'the message is shown, not a blank canvas');
  } finally {
    await browser.close();
    await server.close();
  }
});
