// The browser build's figures for BENCHMARKS.md: the size of what a server sends, the time
// from navigation to the title in headless Chromium, and the main thread's share of the wall
// time while the game waits at the hub. Not a test: the figures depend on the machine.
// The same first times on a phone's viewport.
// Usage (after ./scripts/web --build and the native build): node tests/web/measure.mjs [RUNS]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import * as h from './harness.mjs';

const runs = Number(process.argv[2] || 5);

function size(name) {
  const bytes = fs.readFileSync(path.join(h.pageDir, name));
  return { raw: bytes.length, gzip: zlib.gzipSync(bytes, { level: 9 }).length };
}

const kib = (n) => (n / 1024).toFixed(1) + ' KiB';
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const wasm = size('kalmaritari.wasm');
const js = size('kalmaritari.js');
const page = size('page.js');
const index = size('index.html');
const single = size('kalmaritari.html');

const server = await h.serve();
const chromium = await h.launch();
// The first picture and the title's wait of an opened page, in milliseconds.
const startTimes = async (opened, frames, titles) => {
  const times = await opened.page.evaluate(() => [KRPage.firstFrameAt, KRPage.firstWaitAt]);
  frames.push(Math.round(times[0]));
  titles.push(Math.round(times[1]));
};
const firstFrame = [];
const toTitle = [];
for (let i = 0; i < runs; i++) {
  const game = await h.openGame(chromium.browser, server.url);
  await startTimes(game, firstFrame, toTitle);
  await game.context.close();
}

// The same on a phone's viewport (390 x 844, touch), first visits and visits again through
// the worker's cache.
const phoneFrame = [];
const phoneTitle = [];
const phoneAgain = [];
for (let i = 0; i < runs; i++) {
  const phone = await h.openPhone(chromium.browser, server.url);
  await startTimes(phone, phoneFrame, phoneTitle);
  await phone.page.evaluate(() => navigator.serviceWorker.ready);
  await phone.page.reload();
  await h.waitFor(phone.page, () => window.KRPage && KRPage.waits >= 1);
  phoneAgain.push(Math.round(await phone.page.evaluate(() => KRPage.firstFrameAt)));
  await phone.context.close();
}

const game = await h.openGame(chromium.browser, server.url);
await h.steps(game, ['U', 'T', 'e', 's', 't', 'i', 'Enter']);
const before = await game.page.metrics();
await new Promise((resolve) => setTimeout(resolve, 10000));
const later = await game.page.metrics();
const idle = (later.TaskDuration - before.TaskDuration) / (later.Timestamp - before.Timestamp);
await game.context.close();

// The farewell's melt: from the key that starts it to the wait for the key after it.
const melt = [];
for (let i = 0; i < Math.min(runs, 3); i++) {
  const farewell = await h.openGame(chromium.browser, server.url);
  await h.steps(farewell, ['U', 'T', 'e', 's', 't', 'i', 'Enter', 'P', 'K', 'Enter']);
  const waits = await farewell.page.evaluate(() => KRPage.waits);
  const start = Date.now();
  await h.press(farewell.cdp, 'x');
  await h.waitFor(farewell.page, (n) => KRPage.waits > n, waits);
  melt.push((Date.now() - start) / 1000);
  await farewell.context.close();
}

// What the page's own server sends a browser that takes gzip.
const ours = await h.servePage();
const sent = {};
for (const name of ['kalmaritari.wasm', 'kalmaritari.js']) {
  sent[name] = (await h.fetchRaw(ours.url + name, { 'Accept-Encoding': 'gzip' })).body.length;
}
ours.close();
await chromium.close();
await server.close();

console.log('| what | bytes | gzip -9 |');
console.log('|---|---|---|');
console.log(`| kalmaritari.wasm | ${kib(wasm.raw)} | ${kib(wasm.gzip)} |`);
console.log(`| kalmaritari.js | ${kib(js.raw)} | ${kib(js.gzip)} |`);
console.log(`| .wasm + .js | ${kib(wasm.raw + js.raw)} | ${kib(wasm.gzip + js.gzip)} |`);
console.log(`| index.html + page.js | ${kib(index.raw + page.raw)} | ${kib(index.gzip + page.gzip)} |`);
console.log(`| kalmaritari.html (single file) | ${kib(single.raw)} | ${kib(single.gzip)} |`);
console.log('');
const figure = (xs) => `median ${median(xs)} ms (${Math.min(...xs)}-${Math.max(...xs)})`;
console.log(`From navigation, ${runs} runs: first picture ${figure(firstFrame)}; the title waiting` +
  ` for a key ${figure(toTitle)} (after the title's 1 s pause and its flash).`);
console.log(`On a phone's viewport (390 x 844, touch), ${runs} runs: first picture ` +
  `${figure(phoneFrame)}; the title waiting for a key ${figure(phoneTitle)}; visited again, ` +
  `from the worker's cache, first picture ${figure(phoneAgain)}.`);
console.log(`The farewell's melt, ${melt.length} runs: ${melt.map((t) => t.toFixed(2) + ' s').join(', ')}.`);
console.log(`./scripts/web sends kalmaritari.wasm in ${kib(sent['kalmaritari.wasm'])} and ` +
  `kalmaritari.js in ${kib(sent['kalmaritari.js'])} (gzip).`);
console.log(`Main thread at the hub over 10 s: task time ${(idle * 100).toFixed(3)} % of the wall time.`);
