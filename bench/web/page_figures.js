// The web page's figures, in headless Chromium with software WebGL (SwiftShader) on this machine:
// the download (every file of the page, gzipped), the time from opening the page to the menu's
// first frame on 127.0.0.1 (a first visit and one served by the service worker), and frames per
// second in the menu and in level 20 on an 844x390 phone at pixel ratio 1 and 3 and on a 1024x768
// tablet at ratio 2 (where the render scale picks the canvas's resolution: its ratio is given).
//   SHOOTER_NODE_MODULES=build/web-deps/npm/node_modules node bench/web/page_figures.js [PAGE_DIR] [SECONDS]
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { serve, launch } = require('../../tests/web/lib/browser');
const { GamePage, sleep } = require('../../tests/web/lib/game_page');

const root = path.resolve(process.argv[2] || path.join(__dirname, '../../build/web'));
const seconds = Number(process.argv[3] || 10);
const shots = path.join(root, '..', 'web-figures');

function download() {
  let raw = 0, gz = 0;
  const rows = [];
  for (const name of fs.readdirSync(root).sort()) {
    const data = fs.readFileSync(path.join(root, name));
    const packed = zlib.gzipSync(data, { level: 9 }).length;
    raw += data.length;
    gz += packed;
    rows.push(`  ${name.padEnd(24)} ${(data.length / 1024).toFixed(0).padStart(6)} KB  ${(packed / 1024).toFixed(0).padStart(6)} KB gzipped`);
  }
  console.log(rows.join('\n'));
  console.log(`download: ${(gz / 1048576).toFixed(2)} MB gzipped (${(raw / 1048576).toFixed(2)} MB as built)`);
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

function device(browser, width, height, ratio) {
  return browser.newContext({ viewport: { width, height }, deviceScaleFactor: ratio, isMobile: true, hasTouch: true });
}
const phone = (browser, ratio) => device(browser, 844, 390, ratio);

// Frames per second over `s` seconds, by the game's own frame count.
async function fps(g, s) {
  const a = await g.page.evaluate(() => ({ n: shooter.stats().frames, t: performance.now() }));
  await sleep(s * 1000);
  const b = await g.page.evaluate(() => ({ n: shooter.stats().frames, t: performance.now(), s: shooter.stats() }));
  return { fps: ((b.n - a.n) * 1000) / (b.t - a.t), ratio: b.s.ratio, size: `${b.s.width}x${b.s.height}` };
}

async function main() {
  download();
  const server = await serve(root);
  const browser = await launch();
  try {
    // Opening the page: five first visits, each in a fresh profile, then five served by the
    // service worker of one.
    const cold = [], warm = [];
    for (let i = 0; i < 5; ++i) {
      const context = await phone(browser, 3);
      const g = await GamePage.open(context, server.url, shots, 'start');
      cold.push(await g.started());
      if (i === 4) {
        await g.page.evaluate(() => navigator.serviceWorker.ready);
        for (let k = 0; k < 5; ++k) {
          await g.page.reload();
          g.log.lines.length = 0;
          warm.push(await g.started());
        }
      }
      await context.close();
    }
    console.log(`menu's first frame after opening the page: median ${median(cold)} ms (${cold.join(', ')}); ` +
                `from the service worker: median ${median(warm)} ms (${warm.join(', ')})`);

    // The phone at pixel ratio 1 and 3, and a 1024x768 tablet at 2.
    const devices = [['phone', 844, 390, 1], ['phone', 844, 390, 3], ['tablet', 1024, 768, 2]];
    for (const [kind, width, height, ratio] of devices) {
      const context = await device(browser, width, height, ratio);
      const g = await GamePage.open(context, server.url, shots, `fps-${kind}-${ratio}`);
      await g.started();
      await sleep(2000);
      const menu = await fps(g, seconds);
      await g.run('set MainMenu.currentlevel 20\nset MainMenu.rifle_code 1\nload Gameplay');
      await sleep(3000);
      const level = await fps(g, seconds);
      await g.shot('level20');
      console.log(`${kind} ${width}x${height} at pixel ratio ${ratio}: menu ${menu.fps.toFixed(1)} fps (${menu.size}, render ratio ${menu.ratio}); ` +
                  `level 20 ${level.fps.toFixed(1)} fps (${level.size}, render ratio ${level.ratio})`);
      await context.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
