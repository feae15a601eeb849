// What the browser tests share: a static server for a build folder on 127.0.0.1, Debian's
// Chromium through playwright-core (no browser of its own is ever downloaded), an emulated
// phone, and the pixels of a page's screenshot.
'use strict';
const fs = require('fs');
const { spawn } = require('child_process');
const path = require('path');
const zlib = require('zlib');

// playwright-core comes from tools/web/package-lock.json, installed under build/web-deps/npm/.
function playwright() {
  const dir = process.env.SHOOTER_NODE_MODULES;
  if (!dir) throw new Error('SHOOTER_NODE_MODULES is not set (the folder tools/web/deps.sh installs into)');
  return require(path.resolve(dir, 'playwright-core'));
}

// Serves `root` on an ephemeral port of 127.0.0.1 with the server ./play --web runs (which
// compresses as a real host does); resolves to {url, close}.
const kServer = path.resolve(__dirname, '../../../tools/web/serve.py');
function serve(root) {
  const child = spawn('python3', [kServer, root, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const ended = new Promise((done) => child.once('exit', done));
  return new Promise((resolve, reject) => {
    let said = '';
    child.stdout.on('data', (d) => {
      said += d;
      const at = /http:\/\/127\.0\.0\.1:\d+\//.exec(said);
      if (at) resolve({
        url: at[0],
        // Every connection goes with the server at once.
        close: () => {
          if (child.exitCode === null && child.signalCode === null) child.kill();
          return ended;
        },
      });
    });
    ended.then((code) => reject(new Error(`serve.py ended (${code}) before serving: ${said}`)));
  });
}

// Chromium from SHOOTER_CHROMIUM or PATH, headless, with software WebGL (SwiftShader), and
// `extra` switches.
async function launch(extra = []) {
  const exe = process.env.SHOOTER_CHROMIUM || findOnPath('chromium');
  if (!exe) throw new Error('no chromium on PATH (Debian package chromium) and SHOOTER_CHROMIUM is not set');
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', ...extra];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // Chromium refuses its sandbox as root
  return playwright().chromium.launch({ executablePath: exe, headless: true, args });
}

function findOnPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const p = path.join(dir, name);
    try {
      fs.accessSync(p, fs.constants.X_OK);
      return p;
    } catch (e) { /* not here */ }
  }
  return null;
}

// A phone held in landscape: 844x390 CSS pixels at a device pixel ratio of 3, with touch.
function phone(browser) {
  return browser.newContext({
    viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
}

// The console lines of `page` as they come; waitFor(re) resolves to the first line matching.
function consoleLines(page) {
  const lines = [];
  const waiting = [];
  page.on('console', (m) => {
    const text = m.text();
    lines.push(text);
    for (const w of waiting.splice(0)) (w.re.test(text) ? w.resolve(text) : waiting.push(w));
  });
  page.on('pageerror', (e) => lines.push(`pageerror: ${e.message}`));
  return {
    lines,
    waitFor(re, ms) {
      const seen = lines.find((l) => re.test(l));
      if (seen) return Promise.resolve(seen);
      return new Promise((resolve, reject) => {
        const w = { re, resolve };
        waiting.push(w);
        setTimeout(() => reject(new Error(`no console line matching ${re} within ${ms} ms; got:\n${lines.join('\n')}`)), ms);
      });
    },
  };
}

// Decodes an 8-bit RGB or RGBA PNG (what Chromium's screenshots are) into {width, height, rgba}.
function decodePng(buf) {
  if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let pos = 8, width = 0, height = 0, type = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const kind = buf.toString('ascii', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0) throw new Error('unsupported PNG layout');
      type = body[9];
    } else if (kind === 'IDAT') {
      idat.push(body);
    }
    pos += 12 + len;
  }
  const channels = type === 6 ? 4 : 3;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4);
  const prev = Buffer.alloc(stride);
  const line = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let v = src[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = v & 0xff;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 3; ++k) out[(y * width + x) * 4 + k] = line[x * channels + k];
      out[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    line.copy(prev);
  }
  return { width, height, rgba: out, at: (x, y) => [...out.subarray((y * width + x) * 4, (y * width + x) * 4 + 4)] };
}

module.exports = { serve, launch, phone, consoleLines, decodePng };
