// What the browser tests stand on: a static server for build/web, Debian's headless Chromium
// over the DevTools protocol, keys through Input.dispatchKeyEvent, the canvas read back, and
// the native reference pictures of the same keys.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');
export const pageDir = process.env.KR_WEB_DIR || path.join(root, 'build/web');
const reference = process.env.KR_WEB_REFERENCE ||
  path.join(root, 'build/test/tests/web/kr_web_reference');

// The page's clock is frozen at this local time, before the game starts; only the test moves
// it on (advanceClock).
export const frozen = { hours: 12, minutes: 34, seconds: 56, milliseconds: 780 };
export const clockHundredths =
  ((frozen.hours * 60 + frozen.minutes) * 60 + frozen.seconds) * 100 + frozen.milliseconds / 10;

function freezeDate({ hours, minutes, seconds, milliseconds }) {
  const RealDate = Date;
  let instant = new RealDate(2026, 0, 15, hours, minutes, seconds, milliseconds).getTime();
  class FrozenDate extends RealDate {
    constructor(...args) {
      if (args.length) super(...args);
      else super(instant);
    }
    static now() {
      return instant;
    }
  }
  window.Date = FrozenDate;
  window.krAdvanceClock = (milliseconds) => {
    instant += milliseconds;
  };
}

export function advanceClock(page, milliseconds) {
  return page.evaluate((ms) => window.krAdvanceClock(ms), milliseconds);
}

const kTypes = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
  '.wasm': 'application/wasm', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json' };

export function serve() {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(pageDir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(pageDir + path.sep) || !fs.existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      close: () => new Promise((done) => {
        server.close(done);
        server.closeAllConnections?.();
      }),
    }));
  });
}

// The page's own server (what ./scripts/web runs) on build/web, on a port of its choosing.
export function servePage() {
  const child = spawn('python3', [path.join(root, 'src/frontends/web/page/serve.py'), pageDir, '0'],
    { stdio: ['ignore', 'ignore', 'pipe'] });
  return new Promise((resolve, reject) => {
    let said = '';
    child.stderr.on('data', (d) => {
      said += d;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(said);
      if (m) resolve({ url: m[0], close: () => child.kill() });
    });
    child.on('exit', () => reject(new Error('serve.py ended: ' + said)));
  });
}

// One GET as it comes, undecoded: status, headers and body bytes.
export function fetchRaw(url, headers) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers,
        body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on PATH (set CHROMIUM)');
}

export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kr-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`, '--window-size=1024,768',
    // The page follows the browser's language: the tests' browser is a Finnish one.
    '--lang=fi', '--accept-lang=fi',
    // Timers of a page in the background are not slowed down in a loaded CI machine.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true,
    args, defaultViewport: { width: 1024, height: 768 }, protocolTimeout: 120000 });
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A context of its own storage. Chromium may refuse the first one asked for while it still
// detaches from a closed context's service worker ("Session with given id not found"):
// asked again a moment later, it gives one.
async function newContext(browser) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await browser.createBrowserContext();
    } catch (e) {
      if (attempt >= 3 || !/Session with given id not found/.test(e.message)) throw e;
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
  }
}

// A page of its own storage, its clock frozen, on `url`; resolves when the title waits.
// `onPage` sees the page before it loads.
export async function openGame(browser, url, { onPage } = {}) {
  const context = await newContext(browser);
  const page = await context.newPage();
  if (onPage) onPage(page);
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.evaluateOnNewDocument(freezeDate, frozen);
  const cdp = await page.createCDPSession();
  await page.goto(url);
  await waitFor(page, () => window.KRPage && KRPage.waits >= 1);
  return { page, cdp, context };
}

// The same on a phone: `width` x `height` CSS pixels at three device pixels each, touch
// emulated with five touch points, before the page loads. `view`: the view chosen before
// ('text', 'picture'; none: the page's own choice).
export async function openPhone(browser, url, { width = 390, height = 844, view } = {}) {
  const context = await newContext(browser);
  const page = await context.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.evaluateOnNewDocument(freezeDate, frozen);
  if (view) {
    await page.evaluateOnNewDocument((v) => localStorage.setItem('kalmaritari.view', v), view);
  }
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 3,
    mobile: true, screenOrientation: width < height
      ? { type: 'portraitPrimary', angle: 0 } : { type: 'landscapePrimary', angle: 90 } });
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await page.goto(url);
  await waitFor(page, () => window.KRPage && KRPage.waits >= 1);
  return { page, cdp, context };
}

// A finger on (x, y) in CSS pixels, lifted after `holdMs`.
export async function tap(cdp, x, y, holdMs = 0) {
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
  if (holdMs) await new Promise((resolve) => setTimeout(resolve, holdMs));
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// A setting's control clicked, its menu opened first.
export async function chooseSetting(page, selector) {
  await page.evaluate(() => {
    document.getElementById('settings').open = true;
  });
  await page.click(selector);
}

// The middle of an element, in CSS pixels.
export function middleOf(page, selector) {
  return page.$eval(selector, (e) => {
    const box = e.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  });
}

// Where the text cell (row, column), from 0, of the 80 x 25 screen is on the page.
export function cellMiddle(page, row, column) {
  return page.$eval('#screen', (canvas, r, c) => {
    const box = canvas.getBoundingClientRect();
    return { x: box.left + ((c + 0.5) * box.width) / 80, y: box.top + ((r + 0.5) * box.height) / 25 };
  }, row, column);
}

export function waitFor(page, fn, arg) {
  return page.waitForFunction(fn, { timeout: 60000, polling: 20 }, arg);
}

// Keys as the DevTools protocol types them: what KeyboardEvent.key, .code and the text are.
const kNamed = {
  Enter: { key: 'Enter', code: 'Enter', text: '\r', windowsVirtualKeyCode: 13 },
  Escape: { key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 },
  Backspace: { key: 'Backspace', code: 'Backspace', windowsVirtualKeyCode: 8 },
  Shift: { key: 'Shift', code: 'ShiftLeft', windowsVirtualKeyCode: 16, modifiers: 8 },
  ArrowDown: { key: 'ArrowDown', code: 'ArrowDown', windowsVirtualKeyCode: 40 },
  Space: { key: ' ', code: 'Space', text: ' ', windowsVirtualKeyCode: 32 },
  Tab: { key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9 },
};

function keyEvent(name) {
  if (kNamed[name]) return kNamed[name];
  const upper = name.toUpperCase();
  const code = /^[A-Z]$/.test(upper) ? 'Key' + upper : 'Quote';
  return { key: name, code, text: name, windowsVirtualKeyCode: upper.charCodeAt(0) };
}

export async function press(cdp, name) {
  const e = keyEvent(name);
  await cdp.send('Input.dispatchKeyEvent', { ...e, type: e.text ? 'keyDown' : 'rawKeyDown' });
  await cdp.send('Input.dispatchKeyEvent', { ...e, type: 'keyUp', modifiers: 0 });
}

// Types one key while the game waits for one, and returns when it waits again (or the run
// has ended).
export async function step(game, name) {
  const waits = await game.page.evaluate(() => KRPage.waits);
  await press(game.cdp, name);
  await waitFor(game.page, (n) => KRPage.waits > n || !KRPage.running, waits);
}

export async function steps(game, names) {
  for (const name of names) await step(game, name);
}

export async function canvasPicture(page) {
  const { width, height, data } = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let s = '';
    for (let i = 0; i < pixels.length; i += 0x8000) {
      s += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
    }
    return { width: canvas.width, height: canvas.height, data: btoa(s) };
  });
  return { width, height, rgba: Buffer.from(data, 'base64') };
}

// The native pictures: `script` is a list of key names and {shot: NAME}; resolves to
// { NAME: picture }. `clock` is the time of day they are taken at, in hundredths.
// The English catalog as the native build made it, beside the reference tool's build tree.
export const englishCatalog = path.resolve(path.dirname(reference), '../..',
  'share/locale/en/LC_MESSAGES/kalmaritari.mo');

// The native program of the same build, for --verify and --replay of the page's recordings.
export const nativeProgram = path.resolve(path.dirname(reference), '../..', 'kalmaritari');

export function referencePictures(script, { lists = [], clock = clockHundredths,
  catalog = '' } = {}) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'kr-reference-'));
  const args = ['--clock', String(clock), '--out', out];
  for (const dir of lists) args.push('--lists', dir);
  if (catalog) args.push('--catalog', catalog);
  for (const item of script) {
    if (item.shot) args.push('shot:' + item.shot);
    else if (item === 'Shift') args.push('mod');
    else args.push('key:' + Buffer.from(referenceBytes(item), 'latin1').toString('hex'));
  }
  execFileSync(reference, args, { stdio: ['ignore', 'inherit', 'inherit'] });
  const pictures = {};
  for (const item of script.filter((s) => s.shot)) {
    pictures[item.shot] = readPam(path.join(out, item.shot + '.pam'));
  }
  fs.rmSync(out, { recursive: true, force: true });
  return pictures;
}

// The game's bytes of a key, as the page's mapping makes them.
function referenceBytes(name) {
  const special = { Enter: '\r', Escape: '\x1b', Backspace: '\b', Space: ' ', Tab: '\t',
    ArrowDown: '\x00\x50' };
  if (name in special) return special[name];
  const cp437 = { 'ä': '\x84', 'ö': '\x94', 'å': '\x86', 'Ä': '\x8e', 'Ö': '\x99', 'Å': '\x8f' };
  return cp437[name] || name;
}

function readPam(file) {
  const bytes = fs.readFileSync(file);
  const end = bytes.indexOf('ENDHDR\n') + 7;
  const header = bytes.subarray(0, end).toString('latin1');
  const width = Number(/WIDTH (\d+)/.exec(header)[1]);
  const height = Number(/HEIGHT (\d+)/.exec(header)[1]);
  return { width, height, rgba: bytes.subarray(end) };
}

// "" when the pictures are the same, else what differs (size, or the first pixel and count).
export function pictureDifference(actual, expected) {
  if (actual.width !== expected.width || actual.height !== expected.height) {
    return `size ${actual.width}x${actual.height}, expected ${expected.width}x${expected.height}`;
  }
  let first = -1;
  let count = 0;
  for (let i = 0; i < expected.rgba.length; i += 4) {
    if (actual.rgba.readUInt32BE(i) !== expected.rgba.readUInt32BE(i)) {
      if (first < 0) first = i / 4;
      count++;
    }
  }
  if (!count) return '';
  const x = first % expected.width;
  const y = Math.floor(first / expected.width);
  return `${count} pixels differ, the first at (${x}, ${y})`;
}

// axe-core's findings on the page as it stands: "rule: the first element's selector" each.
const axeSource = fs.readFileSync(path.join(here, 'node_modules/axe-core/axe.min.js'), 'utf8');
export async function axeViolations(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(axeSource);
  const found = await page.evaluate(async () => (await window.axe.run(document)).violations
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
  return found;
}

// The text view's state: its buttons' boxes, the computed font sizes of its text, and each
// text colour shown with the contrast it has on the page's black.
export function textViewState(page) {
  return page.evaluate(() => {
    const view = document.getElementById('text-view');
    const level = (v) => {
      const c = v / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    };
    const luminance = (css) => {
      const [r, g, b] = css.match(/\d+/g).map(Number);
      return 0.2126 * level(r) + 0.7152 * level(g) + 0.0722 * level(b);
    };
    const shown = (e) => e.checkVisibility({ visibilityProperty: true });
    // A check box is pressed by its label, which is the control's box.
    const buttons = [...document.querySelectorAll('button, summary, label:has(input[type=checkbox]), input[type=text]')]
      .filter(shown).map((b) => {
        const box = b.getBoundingClientRect();
        return { what: b.id || b.textContent, width: box.width, height: box.height };
      });
    const texts = [...view.querySelectorAll('span, button, label, input')].filter(shown);
    const colours = {};
    let smallest = Infinity;
    for (const e of texts) {
      const style = getComputedStyle(e);
      smallest = Math.min(smallest, parseFloat(style.fontSize));
      colours[style.color] = (luminance(style.color) + 0.05) / 0.05; // on black
    }
    return { shown: !view.hidden, text: view.innerText, buttons, smallest, colours,
      labels: [...view.querySelectorAll('button')].map((b) => b.textContent) };
  });
}
