// Opens the probe page (probe.cpp: SDL2 and SDL2_mixer for wasm) in headless Chromium as a
// phone and checks that it got a WebGL2 context, opened audio, played an Ogg and drew: its console lines,
// and its colour in a screenshot of the page. Usage: node webgl2_probe.js BUILD_DIR OUT_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const { serve, launch, phone, consoleLines, decodePng } = require('./lib/browser');

async function main() {
  const [root, out] = process.argv.slice(2).map((p) => path.resolve(p));
  fs.mkdirSync(out, { recursive: true });
  const server = await serve(root);
  const browser = await launch();
  let failed = false;
  const check = (ok, what) => {
    console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
    failed ||= !ok;
  };
  try {
    const page = await (await phone(browser)).newPage();
    const log = consoleLines(page);
    await page.goto(server.url + 'web_probe.html');
    const version = await log.waitFor(/^probe: (GL_VERSION|no OpenGL|SDL_Init)/, 30000);
    check(/^probe: GL_VERSION OpenGL ES 3\.0 \(WebGL 2\.0/.test(version), `a WebGL2 context (${version})`);
    check((await log.waitFor(/^probe: audio/, 10000)) === 'probe: audio open', 'SDL_mixer opened the audio device');
    // menu_music.ogg is eight seconds (soundgen's 16 beats at 120 a minute), decoded whole and played.
    const ogg = await log.waitFor(/^probe: ogg/, 10000);
    const m = /^probe: ogg ([\d.]+) s, played on channel (-?\d+)$/.exec(ogg);
    check(m && Math.abs(Number(m[1]) - 8) < 0.01 && Number(m[2]) >= 0, `SDL_mixer decoded and played an Ogg (${ogg})`);
    await log.waitFor(/^probe: frames/, 10000);
    const shot = await page.screenshot({ path: path.join(out, 'probe.png') });
    const png = decodePng(shot);
    const [r, g, b] = png.at(10, 10);  // inside the 320x200 canvas, at any pixel ratio
    check(Math.abs(r - 255) < 3 && Math.abs(g - 128) < 3 && b < 3, `the canvas shows the clear colour (got ${r},${g},${b})`);
    check(!log.lines.some((l) => l.startsWith('pageerror')), 'no page errors');
    console.log(`screenshot: ${path.join(out, 'probe.png')} (${png.width}x${png.height})`);
  } finally {
    await browser.close();
    await server.close();
  }
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
