// The game's page (build/web/) as its browser tests use it: opened as a phone, the game's own
// controls found by name through the page and pressed with real touches, drags with one or
// more fingers, the trace read from the console, the game's state asked with the script's
// `print`, and a screenshot of each step kept for a person to look at.
'use strict';
const fs = require('fs');
const path = require('path');
const { consoleLines, decodePng } = require('./browser');

// A test's checks: each printed as it is made; the process fails at the end if one did.
class Checks {
  constructor() {
    this.failed = 0;
  }
  check(ok, what) {
    console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
    if (!ok) this.failed++;
    return ok;
  }
}

// Runs `body(checks)` and exits 0 when every check held, 1 otherwise (or on a throw).
function runTest(body) {
  const checks = new Checks();
  body(checks)
    .then(() => process.exit(checks.failed ? 1 : 0))
    .catch((e) => {
      console.error(e.stack || String(e));
      process.exit(1);
    });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

class GamePage {
  // Opens `url` in a new page of `context`; `shots` is the folder for screenshots, `name` their
  // prefix; `before(page)` runs before the page is opened.
  static async open(context, url, shots, name, before = null) {
    const g = new GamePage(await context.newPage(), shots, name);
    if (before) await before(g.page);
    await g.page.goto(url);
    return g;
  }

  constructor(page, shots, name) {
    this.page = page;
    this.log = consoleLines(page);
    this.shots = shots;
    this.name = name;
    this.step = 0;
    this.cdp = null;
    fs.mkdirSync(shots, { recursive: true });
    for (const old of fs.readdirSync(shots)) if (old.startsWith(`${name}-`)) fs.rmSync(path.join(shots, old));
  }

  // Resolves once the game has drawn its first frame; the milliseconds the page says it took.
  async started(ms = 60000) {
    const line = await this.log.waitFor(/^page: first frame at \d+ ms$/, ms);
    return Number(/(\d+) ms/.exec(line)[1]);
  }

  // The console lines from index `from` on; mark() is where the lines end now.
  mark() {
    return this.log.lines.length;
  }
  since(from) {
    return this.log.lines.slice(from);
  }
  count(re, from = 0) {
    return this.since(from).filter((l) => re.test(l)).length;
  }
  // Waits for a line matching `re` after `from`.
  async waitLine(re, from, ms = 20000) {
    const until = Date.now() + ms;
    for (;;) {
      const hit = this.since(from).find((l) => re.test(l));
      if (hit) return hit;
      if (Date.now() > until) throw new Error(`no console line matching ${re} within ${ms} ms; lines since:\n${this.since(from).join('\n')}`);
      await sleep(50);
    }
  }

  // Waits until the storage has saved the last change handed to it so far (the page numbers
  // them); that change's number.
  async saved(ms = 20000) {
    const { sent } = await this.page.evaluate(() => window.shooter.changes());
    await this.waitLine(new RegExp(`^storage: saved change ${sent}: `), 0, ms);
    return sent;
  }

  // Script commands run in the game between two frames (automation.md).
  run(script) {
    return this.page.evaluate((s) => window.shooter.run(s), script);
  }
  // The script's `print NAME`: the value as the trace shows it.
  async print(name) {
    const from = this.mark();
    await this.run(`print ${name}`);
    const line = await this.waitLine(new RegExp(`^${name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')} = `), from, 5000);
    return line.slice(name.length + 3);
  }
  // Polls `print NAME` until it reads `value`; false when it does not within `ms`.
  async becomes(name, value, ms = 10000) {
    const until = Date.now() + ms;
    while (Date.now() < until) {
      if ((await this.print(name)) === value) return true;
      await sleep(100);
    }
    return false;
  }

  // Where a shown control is (CSS pixels), waiting until it is shown.
  async where(control, ms = 10000) {
    const until = Date.now() + ms;
    for (;;) {
      const at = await this.page.evaluate((n) => window.shooter.locate(n), control);
      if (at) return at;
      if (Date.now() > until) throw new Error(`"${control}" is not shown within ${ms} ms`);
      await sleep(100);
    }
  }
  // A tap of a finger on a control of the game, as a player taps it.
  async tap(control) {
    const at = await this.where(control);
    await this.page.touchscreen.tap(at.x, at.y);
    return at;
  }
  view() {
    return this.page.evaluate(() => window.shooter.view());
  }
  // Waits until the game has played `n` more frames: whatever was sent to the page before has
  // then been taken by the game and shown. On a busy machine that takes as long as it takes.
  async frames(n = 2, ms = 30000) {
    const until = Date.now() + ms, start = (await this.stats()).frames;
    for (;;) {
      if ((await this.stats()).frames >= start + n) return;
      if (Date.now() > until) throw new Error(`the game played under ${n} frames in ${ms} ms`);
      await sleep(10);
    }
  }
  // Polls `test()` until it gives a true value (returned); false when it does not within `ms`.
  async until(test, ms = 20000) {
    const end = Date.now() + ms;
    for (;;) {
      const v = await test();
      if (v) return v;
      if (Date.now() > end) return false;
      await sleep(50);
    }
  }
  stats() {
    return this.page.evaluate(() => window.shooter.stats());
  }

  // Fingers put down, moved and lifted with the browser's own touch events. Each finger is
  // {id, x, y}. A touchStart or touchMove lists every finger down (new ones start, the others
  // stay or move); a touchEnd lists the fingers lifted.
  async touches(type, fingers) {
    if (!this.cdp) this.cdp = await this.page.context().newCDPSession(this.page);
    await this.cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: fingers.map((f) => ({ x: f.x, y: f.y, id: f.id, radiusX: 4, radiusY: 4, force: 1 })),
    });
  }
  // A finger dragged from `a` to `b` in `steps` moves, a frame of the game's apart; `held` are
  // fingers that stay down meanwhile (and must be in every event). Resolves once the game has
  // played the frames that carry the whole drag.
  async drag(a, b, { steps = 12, id = 7, held = [] } = {}) {
    const at = (t) => ({ id, x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t });
    await this.touches('touchStart', [...held, at(0)]);
    for (let k = 1; k <= steps; ++k) {
      await this.frames(1);
      await this.touches('touchMove', [...held, at(k / steps)]);
    }
    await this.frames(1);
    await this.touches('touchEnd', [at(1)]);
    await this.frames(2);
  }

  // A screenshot of the step, kept as NAME-NN-STEP.png; its pixels, decoded.
  async shot(step) {
    const file = path.join(this.shots, `${this.name}-${String(++this.step).padStart(2, '0')}-${step}.png`);
    const png = decodePng(await this.page.screenshot({ path: file }));
    png.file = file;
    return png;
  }
}

// How many different colours a picture has, on a grid of samples: a blank or one-colour page
// has one or two, a drawn game screen hundreds.
function colours(png, step = 7) {
  const seen = new Set();
  for (let y = 0; y < png.height; y += step)
    for (let x = 0; x < png.width; x += step) seen.add(png.at(x, y).slice(0, 3).join(','));
  return seen.size;
}

module.exports = { GamePage, Checks, runTest, colours, sleep };
