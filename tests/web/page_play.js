// A phone player's first session on the game's page, in headless Chromium as an 844x390
// landscape phone at pixel ratio 3 with touch: the menu, the shop, the level selection, a
// level, looking and firing with the fingers, the page hidden and turned upright, and the
// browser's own gestures held off. Every step is checked through the game's state (its trace
// on the console and the script's `print`) and kept as a screenshot.
//   node page_play.js PAGE_DIR SCREENSHOT_DIR
'use strict';
const path = require('path');
const { serve, launch, phone } = require('./lib/browser');
const { GamePage, runTest, colours, sleep } = require('./lib/game_page');

// Degrees the view turns per CSS pixel dragged, at the default look sensitivity.
const kDegreesPerPoint = 0.12;

const turned = (a, b) => ((b - a + 540) % 360) - 180;

function hidePage(page, hidden) {
  return page.evaluate((h) => {
    for (const [key, value] of [['hidden', h], ['visibilityState', h ? 'hidden' : 'visible']])
      Object.defineProperty(document, key, { configurable: true, get: () => value });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

runTest(async (t) => {
  const [root, shots] = process.argv.slice(2).map((p) => path.resolve(p));
  const server = await serve(root);
  const browser = await launch();
  try {
    const context = await phone(browser);
    // What the page asks of the screen's orientation, as it asks it.
    await context.addInitScript(() => {
      window.orientationLocks = [];
      const lock = screen.orientation.lock.bind(screen.orientation);
      screen.orientation.lock = (o) => {
        window.orientationLocks.push(o);
        return lock(o);
      };
      // And what it asks of the phone's motor.
      window.buzzes = [];
      navigator.vibrate = (ms) => {
        window.buzzes.push(ms);
        return true;
      };
    });
    const g = await GamePage.open(context, server.url, shots, 'play');
    const audio = () => g.page.evaluate(() => window.Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);

    // --- The menu, drawn sharp ------------------------------------------------------------
    const ms = await g.started();
    await g.waitLine(/^scene: 0 MainMenu$/, 0);
    let png = await g.shot('menu');
    t.check(colours(png) > 20, `the menu is drawn (${path.basename(png.file)}, first frame at ${ms} ms)`);
    const css = await g.page.evaluate(() => [innerWidth, innerHeight, devicePixelRatio]);
    let s = await g.stats();
    // The canvas at the screen's own ratio (the HUD and text sharp), the 3D at the render scale's;
    // once the 3D's scale fell under 2, the canvas at 2 (never under the 3D's).
    const canvasRatio = (r) => Math.max(r < 2 ? 2 : 3, r);
    t.check(css.join() === '844,390,3' && s.width === 844 * 3 && s.height === 390 * 3 && s.ratio >= 1 && s.ratio <= 3,
            `the canvas fills the page at the screen's pixel ratio (${s.width}x${s.height}, 3D at ratio ${s.ratio})`);
    const before = await audio();
    await g.page.evaluate(() => {
      window.mice = [];
      for (const type of ['mousedown', 'mouseup', 'click']) document.addEventListener(type, () => window.mice.push(type), true);
    });

    // --- One tap is one press: the sound toggle flips once, not twice --------------------
    let from = g.mark();
    await g.tap('soundOnOff');
    t.check(await g.becomes('MainMenu.sounOnOff', 'true'), 'a tap on the sound button mutes');
    await g.frames(10);
    const mice = await g.page.evaluate(() => window.mice);
    t.check(g.count(/^audio: (paused|resumed)$/, from) === 1 && (await g.print('MainMenu.sounOnOff')) === 'true' && !mice.length,
            `the tap pressed the button once: no mouse event came after it (${mice.join(' ') || 'none'})`);
    t.check((await audio()) === 'running', `the sound started at the first tap (before it: ${before})`);
    const screenAsked = await g.page.evaluate(() => [document.fullscreenElement && document.fullscreenElement.tagName, window.orientationLocks]);
    t.check(screenAsked[0] === 'HTML' && screenAsked[1].join() === 'landscape',
            `the first tap asked for full screen and a landscape lock (${JSON.stringify(screenAsked)})`);
    await g.tap('soundOnOff');
    t.check(await g.becomes('MainMenu.sounOnOff', 'false'), 'a second tap unmutes');

    // --- Play opens the shop; Select goes on to the levels ---------------------------------
    from = g.mark();
    await g.tap('Play');
    t.check(await g.becomes('active MainMenu.rifleSelectionPanel', 'true'), 'a tap on Play opens the rifle shop');
    await g.frames(10);
    t.check(g.count(/^sound: click$/, from) === 2, "Play's press clicked twice (its own and the nested Rifle's), no more");
    await g.shot('shop');
    await g.tap('Rifle1');
    t.check(await g.becomes('MainMenu.rifle_code', '1'), 'the first rifle is chosen');
    await g.tap('Select');
    t.check(await g.becomes('active MainMenu.levelSelectionPanel', 'true'), 'Select opens the level selection');
    await g.shot('levels');

    // --- Level 1: the game asks for a house ad, which a new player is not shown ------------
    from = g.mark();
    await g.tap('Level1');
    await g.waitLine(/^ad: interstitial$/, from);
    await g.frames(20);
    t.check(!(await g.page.evaluate(() => window.shooter.locate('Close'))), 'no ad card in a new player\'s first minutes');
    await g.waitLine(/^scene: 2 Gameplay$/, from, 20000);
    t.check((await g.print('MainMenu.currentlevel')) === '1', 'level 1 is played');
    await g.where('Got it');
    await g.frames(5);
    png = await g.shot('level');
    t.check(colours(png) > 50, 'the level is drawn');
    // A new player's first level opens on the hint, with the touch controls named.
    await g.tap('Got it');
    t.check(await g.becomes('timescale', '1'), 'the hint closed, the level plays');

    // --- A drag on free screen turns the view -----------------------------------------------
    let v0 = await g.view();
    await g.drag({ x: 300, y: 200 }, { x: 420, y: 200 });
    let v1 = await g.view();
    const yaw = turned(v0.yaw, v1.yaw);
    t.check(Math.abs(yaw - 120 * kDegreesPerPoint) < 0.5 && Math.abs(v1.pitch - v0.pitch) < 0.5,
            `a 120-pixel drag to the right turns the view ${yaw.toFixed(2)} degrees right (pitch ${v0.pitch.toFixed(2)} -> ${v1.pitch.toFixed(2)})`);
    await g.shot('turned');

    // --- FIRE fires as the finger lands, and on while it is held -----------------------------
    const fired = (from) => g.count(/^sound: rifle\d_fire$/, from);
    const bullets = async () => Number(await g.print('Raycast_Shooting.currentBullets'));
    const full = await bullets();
    from = g.mark();
    await g.tap('Fire');
    await g.waitLine(/^sound: rifle\d_fire$/, from);
    await g.frames(10);
    t.check((await bullets()) === full - 1 && fired(from) === 1, 'a tap on FIRE fires one shot');
    const buzzes = await g.page.evaluate(() => window.buzzes);
    t.check(buzzes.length >= 1 && buzzes.every((ms) => ms > 0 && ms <= 200), `the shot buzzed the phone briefly (${buzzes.join(' ')} ms)`);
    await g.shot('fired');

    const fire = await g.where('Fire');
    const holder = { id: 1, x: fire.x, y: fire.y };
    from = g.mark();
    await g.touches('touchStart', [holder]);
    await g.waitLine(/^sound: rifle\d_fire$/, from);
    t.check(fired(from) === 1, 'FIRE fires as the finger lands, before it lifts');
    const landed = Number(await g.print('time'));
    // The first rifle fires 6 a second of game time while held.
    await g.until(async () => Number(await g.print('time')) >= landed + 1);
    const heldShots = fired(from), heldFor = Number(await g.print('time')) - landed;
    await g.touches('touchEnd', [holder]);
    await g.frames(2);
    const lifted = fired(from);
    await g.frames(20);
    t.check(Math.abs(heldShots - (1 + 6 * heldFor)) <= 1.5 && fired(from) === lifted && lifted - heldShots <= 1,
            `held ${heldFor.toFixed(2)} s of game time, FIRE fired ${heldShots} shots (6 a second after the first), none after the lift`);

    // --- Two fingers: one holds FIRE, the other looks ---------------------------------------
    from = g.mark();
    await g.touches('touchStart', [holder]);
    await g.waitLine(/^sound: rifle\d_fire$/, from);
    v0 = await g.view();
    await g.drag({ x: 400, y: 150 }, { x: 340, y: 150 }, { held: [holder] });
    v1 = await g.view();
    const during = fired(from);
    await g.touches('touchEnd', [holder]);
    await g.frames(2);
    const after = fired(from);
    await g.frames(20);
    t.check(Math.abs(turned(v0.yaw, v1.yaw) + 60 * kDegreesPerPoint) < 0.5 && during >= 2 && fired(from) === after,
            `the view turns with one finger (${turned(v0.yaw, v1.yaw).toFixed(2)} degrees) while another holds FIRE, which fires on (${during} shots) until it lifts`);

    // --- The page hidden pauses the game and holds its sound -----------------------------------
    const soundBecomes = async (state) => {
      for (let k = 0; k < 100; ++k) {
        if ((await audio()) === state) return true;
        await sleep(50);
      }
      return false;
    };
    const playing = await audio();
    await hidePage(g.page, true);
    t.check((await g.print('active GameManager.pausepanel')) === 'true' && (await g.print('timescale')) === '0',
            'hiding the page pauses the level at once');
    t.check(playing === 'running' && (await soundBecomes('suspended')), `and suspends its sound (${playing} before, ${await audio()} hidden)`);
    await hidePage(g.page, false);
    t.check(await soundBecomes('running'), `shown again, the sound runs again (${await audio()})`);
    await g.shot('paused');
    await g.tap('Resume');
    t.check(await g.becomes('timescale', '1'), 'Resume plays on');

    // --- Held upright: asked to turn the phone, and paused --------------------------------------
    await g.page.setViewportSize({ width: 390, height: 844 });
    const asked = await g.until(() => g.page.evaluate(() => getComputedStyle(document.getElementById('turn')).display !== 'none'));
    await g.until(async () => (await g.print('active GameManager.pausepanel')) === 'true');
    t.check(asked && (await g.print('active GameManager.pausepanel')) === 'true', 'upright, the page asks to turn the phone and the game pauses');
    await g.shot('upright');
    await g.page.setViewportSize({ width: 844, height: 390 });
    await g.until(async () => {
      const now = await g.stats();
      return now.width === Math.round(844 * canvasRatio(now.ratio)) && now.height === Math.round(390 * canvasRatio(now.ratio));
    });
    s = await g.stats();
    const gone = await g.page.evaluate(() => getComputedStyle(document.getElementById('turn')).display === 'none');
    t.check(gone && s.width === Math.round(844 * canvasRatio(s.ratio)) && s.height === Math.round(390 * canvasRatio(s.ratio)),
            `turned back, the canvas follows the new size (${s.width}x${s.height})`);
    await g.tap('Resume');

    // --- The browser's own gestures are held off --------------------------------------------
    // Headless Chromium zooms, scrolls and opens menus for no synthetic gesture, so what is
    // checked is what holds them off on a phone: the game takes every touch (its default action
    // prevented: no scroll, pull to refresh, zoom, or mouse click after it), a long press's
    // menu is refused, and the page allows no zoom, selection or overscroll.
    await g.page.evaluate(() => {
      window.touchDefaults = [];
      for (const type of ['touchstart', 'touchmove', 'touchend'])
        document.addEventListener(type, (e) => window.touchDefaults.push(`${type} ${e.defaultPrevented}`));
    });
    await g.drag({ x: 250, y: 250 }, { x: 250, y: 280 }, { steps: 3 });
    await g.page.touchscreen.tap(250, 250);
    await sleep(60);
    await g.page.touchscreen.tap(250, 250);
    const defences = await g.page.evaluate(() => {
      const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      document.getElementById('canvas').dispatchEvent(menu);
      const canvas = getComputedStyle(document.getElementById('canvas')), root = getComputedStyle(document.documentElement);
      return {
        touches: window.touchDefaults, menu: menu.defaultPrevented, touchAction: canvas.touchAction,
        select: canvas.userSelect || canvas.webkitUserSelect, overscroll: root.overscrollBehaviorY,
        viewport: document.querySelector('meta[name=viewport]').content, scale: visualViewport.scale,
      };
    });
    t.check(defences.touches.length >= 7 && defences.touches.every((e) => e.endsWith(' true')),
            `the game takes every touch: ${defences.touches.join(', ')}`);
    t.check(defences.menu && defences.touchAction === 'none' && defences.select === 'none' && defences.overscroll === 'none' &&
            /user-scalable=no/.test(defences.viewport) && /maximum-scale=1/.test(defences.viewport) && defences.scale === 1,
            `no long-press menu, zoom, selection or pull to refresh (${JSON.stringify({ ...defences, touches: undefined })})`);
    await g.shot('after-gestures');
    t.check(!g.log.lines.some((l) => l.startsWith('pageerror')), 'no errors on the page');
  } finally {
    await browser.close();
    await server.close();
  }
});
