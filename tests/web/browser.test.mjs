// The page in Debian's headless Chromium: the same pixels as the native rasterizer for the
// same keys and clock, the keys the browser must not take, the player's own word lists, the
// single file from file://, and a page that does nothing while the game waits.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import * as h from './harness.mjs';

let server;
let chromium;

before(async () => {
  server = await h.serve();
  chromium = await h.launch();
});

after(async () => {
  await chromium?.close();
  await server?.close();
});

async function assertPicture(page, expected, what) {
  const difference = h.pictureDifference(await h.canvasPicture(page), expected);
  assert.equal(difference, '', `${what}: ${difference}`);
}

const kName = ['T', 'e', 's', 't', 'i', 'Enter'];
// A month: the easy dealer's contract, the month end, and a key the redrawn hub ignores.
const kMonth = ['D', 'H', 'K', 'S', 'x'];
const kQuit = ['P', 'K', 'Enter'];

describe('a game in the page', () => {
  test('shows the native pictures from the title to the exit screen, idle at the hub', async () => {
    const pictures = h.referencePictures([{ shot: 'title' }, 'U', { shot: 'name' }, ...kName,
      ...kMonth, { shot: 'hub' }, ...kQuit, { shot: 'exit' }, 'Escape']);
    const game = await h.openGame(chromium.browser, server.url);
    const { page } = game;
    assert.equal(await page.title(), 'KalmaRitari');
    await assertPicture(page, pictures.title, 'title');
    await h.step(game, 'U');
    await assertPicture(page, pictures.name, 'name prompt');
    await h.steps(game, [...kName, ...kMonth]);
    await assertPicture(page, pictures.hub, 'hub after one month');

    // Waiting for a key, the page's main thread has nothing to do.
    const before = await page.metrics();
    await new Promise((resolve) => setTimeout(resolve, 5000));
    const later = await page.metrics();
    const busy = (later.TaskDuration - before.TaskDuration) / (later.Timestamp - before.Timestamp);
    assert.ok(busy < 0.01, `main thread busy ${(busy * 100).toFixed(2)} % of the time at the hub`);

    await h.steps(game, kQuit);
    await assertPicture(page, pictures.exit, 'exit screen before the melt');
    assert.ok(await page.evaluate(() => KRPage.running));

    // Esc ends the melt and the run; the last picture stays and a new run can start.
    await h.step(game, 'Escape');
    assert.equal(await page.evaluate(() => KRPage.exitStatus), 0);
    assert.ok(await page.$eval('#again', (b) => !b.hidden));
    await page.click('#again');
    await h.waitFor(page, () => KRPage.runs === 2 && KRPage.waits >= 1);
    await assertPicture(page, pictures.title, 'title of the new run');
    await game.context.close();
  });

  test('a long game of keys drawn at random ends on the native picture', async () => {
    // Every screen's waits, through every path the keys happen to take: the page must keep
    // in step with the native run to the last key.
    let seed = 12345;
    const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    const pool = ['D', 'H', 'K', 'V', 'E', 'A', 'P', 'U', 'B', 'S', 'S', 'x', 'Enter', 'N', 'T'];
    const keys = ['U', ...kName];
    for (let i = 0; i < 300; i++) keys.push(pool[Math.floor(random() * pool.length)]);
    const pictures = h.referencePictures([...keys, { shot: 'last' }]);
    const game = await h.openGame(chromium.browser, server.url);
    for (const key of keys) {
      if (!(await game.page.evaluate(() => KRPage.running))) break;
      await h.step(game, key);
    }
    await assertPicture(game.page, pictures.last, 'after the last key');
    await game.context.close();
  });

  test('a bankruptcy ends the run and its line stays on the canvas', async () => {
    // The drug den charges without a test: fifteen visits leave the money below -1000.
    const broke = ['U', ...kName, ...Array(15).fill('H'), 'S'];
    const pictures = h.referencePictures([...broke, { shot: 'end' }]);
    const game = await h.openGame(chromium.browser, server.url);
    await h.steps(game, broke);
    assert.equal(await game.page.evaluate(() => KRPage.running), false);
    await assertPicture(game.page, pictures.end, 'the bankruptcy line');
    assert.ok(await game.page.$eval('#again', (b) => !b.hidden));
    // Keys after the end start nothing by themselves.
    for (const key of ['Enter', 'Space']) await h.press(game.cdp, key);
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(await game.page.evaluate(() => KRPage.runs), 1);
    await assertPicture(game.page, pictures.end, 'the bankruptcy line after more keys');
    await game.context.close();
  });

  test('Shift alone ends a wait for a key; closed input ends the run through the driver',
    async () => {
      const pictures = h.referencePictures([{ shot: 'title' }, 'I', { shot: 'info' }, 'Shift',
        { shot: 'again' }]);
      const game = await h.openGame(chromium.browser, server.url);
      await h.step(game, 'I');
      await assertPicture(game.page, pictures.info, 'info page');
      await h.step(game, 'Shift');
      await assertPicture(game.page, pictures.again, 'title after Shift');

      await game.page.evaluate(() => KRPage.closeInput());
      await h.waitFor(game.page, () => !KRPage.running);
      assert.equal(await game.page.evaluate(() => KRPage.exitStatus), 0);
      await game.context.close();
    });

  test('keys the game reads stay with the page: Backspace deletes and does not navigate',
    async () => {
      const typed = ['T', 'x', 'Backspace', 'ä', 'Space', 'Tab', 'ArrowDown'];
      const pictures = h.referencePictures(['U', ...typed, { shot: 'typed' }]);
      const game = await h.openGame(chromium.browser, server.url);
      const { page } = game;
      await page.evaluate(() => {
        window.kept = [];
        window.addEventListener('keydown', (e) => kept.push(e.key + ':' + e.defaultPrevented));
      });
      const url = page.url();
      await h.steps(game, ['U', ...typed]);
      await assertPicture(page, pictures.typed, 'name prompt after editing');
      assert.equal(page.url(), url);
      assert.deepEqual(await page.evaluate(() => kept),
        ['U', ...typed].map((k) => (k === 'Space' ? ' ' : k) + ':true'));
      await game.context.close();
    });
});

describe('the canvas', () => {
  test('is scaled by the largest whole multiple of device pixels that fits, crisp', async () => {
    const game = await h.openGame(chromium.browser, server.url);
    const { page } = game;
    assert.equal(await page.$eval('#screen', (c) => getComputedStyle(c).imageRendering),
      'pixelated');
    const cases = [
      { width: 1024, height: 768, deviceScaleFactor: 1, css: [720, 400] },
      { width: 1600, height: 1000, deviceScaleFactor: 1, css: [1440, 800] },
      { width: 2400, height: 1400, deviceScaleFactor: 1, css: [2160, 1200] },
      // Three device pixels a picture pixel fit at a device scale of 2: 1.5 CSS pixels.
      { width: 1100, height: 720, deviceScaleFactor: 2, css: [1080, 600] },
    ];
    for (const { css, ...viewport } of cases) {
      await page.setViewport(viewport);
      // The page lays out again on its resize event, which comes when it comes.
      const size = () => page.$eval('#screen', (c) => {
        const r = c.getBoundingClientRect();
        return [r.width, r.height];
      });
      await h.waitFor(page, ([w, ht]) => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return r.width === w && r.height === ht;
      }, css).catch(() => {});
      assert.deepEqual(await size(), css, JSON.stringify(viewport));
    }
    await game.context.close();
  });

  test('has the keyboard from the start and back when clicked; says when it has not',
    async () => {
      const game = await h.openGame(chromium.browser, server.url);
      const { page } = game;
      const state = () => page.evaluate(() => [document.activeElement.id,
        getComputedStyle(document.getElementById('focus-note')).visibility]);
      assert.deepEqual(await state(), ['screen', 'hidden']);
      await page.focus('#reset-lists');
      assert.deepEqual(await state(), ['reset-lists', 'visible']);
      await page.click('#screen');
      assert.deepEqual(await state(), ['screen', 'hidden']);
      await h.step(game, 'I'); // the keys reach the game again: the info page waits
      await game.context.close();
    });
});

describe('a screen reader', () => {
  // The accessibility tree as a screen reader gets it: the live region's text and its
  // politeness, and the canvas's nodes that are not hidden.
  async function tree(game) {
    await game.cdp.send('Accessibility.enable');
    const { nodes } = await game.cdp.send('Accessibility.getFullAXTree');
    const byId = new Map(nodes.map((n) => [n.nodeId, n]));
    const text = (n) => [n.name?.value ?? '', ...(n.childIds ?? []).map((id) =>
      byId.has(id) ? text(byId.get(id)) : '')].join(' ');
    const status = nodes.filter((n) => !n.ignored && n.role?.value === 'status' &&
      (n.properties ?? []).some((p) => p.name === 'live' && p.value.value === 'polite'));
    return {
      regions: status.map(text),
      canvas: nodes.filter((n) => !n.ignored && n.role?.value === 'canvas'),
    };
  }

  test('hears each settled screen through the live region, the canvas hidden', async () => {
    const game = await h.openGame(chromium.browser, server.url);
    const { page } = game;
    assert.ok((await page.$eval('#howto', (p) => p.textContent)).includes('Enter'));
    let seen = await tree(game);
    assert.equal(seen.canvas.length, 0, 'the canvas exposes nothing');
    assert.ok(seen.regions.some((t) => t.includes('U Uusi peli, I Info, P Poistu')),
      JSON.stringify(seen.regions));

    await h.steps(game, ['U', ...kName]);
    seen = await tree(game);
    const hub = seen.regions.find((t) => t.includes('raha:'));
    assert.ok(hub, JSON.stringify(seen.regions));
    assert.ok(hub.includes('D Diilerit, A Asekauppa'), hub);
    assert.ok(!hub.includes('Anna nimi'), 'only the new screen: ' + hub);
    assert.equal(seen.canvas.length, 0);

    // The whole screen instead, remembered for the next visit.
    await page.click('#reader-whole');
    assert.equal(await page.evaluate(() => localStorage.getItem('kalmaritari.reader')), 'whole');
    await h.steps(game, ['D', 'P']); // the dealers and back: the hub again
    const whole = await page.$eval('#reader', (r) => r.textContent);
    assert.ok(whole.includes('|Moraali:') && whole.includes('S Seuraava Kuukausi'), whole);
    await page.reload();
    await h.waitFor(page, () => window.KRPage && KRPage.waits >= 1);
    assert.ok(await page.$eval('#reader-whole', (c) => c.checked));
    await game.context.close();
  });
});

describe('the player\'s own word lists', () => {
  test('a loaded list is offered in the next run, kept for the next visit and reset; a wrong name is refused',
    async () => {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kr-lists-'));
      // Named in another case, as a player's file may be.
      const own = path.join(dir, 'nimet.TXT');
      fs.writeFileSync(own, Buffer.from('Zorro\r\nZorro\r\n', 'latin1'));
      const offer = ['U', ...kName, 'D', 'H', { shot: 'offer' }];
      const listed = fs.mkdtempSync(path.join(os.tmpdir(), 'kr-listed-'));
      fs.copyFileSync(own, path.join(listed, 'Nimet.txt'));
      const pictures = h.referencePictures(offer, { lists: [listed, path.join(h.root, 'data')] });
      const shipped = h.referencePictures(offer);
      assert.notEqual(h.pictureDifference(pictures.offer, shipped.offer), '',
        'the own list must change the offer');

      const game = await h.openGame(chromium.browser, server.url);
      const { page } = game;
      // Dropped on the page, a file of another name is refused with the names expected.
      await page.evaluate(() => {
        const files = new DataTransfer();
        files.items.add(new File(['Matti\r\n'], 'lista.txt', { type: 'text/plain' }));
        document.getElementById('screen').dispatchEvent(
          new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
      });
      await h.waitFor(page, () => /lista\.txt/.test(document.getElementById('message').textContent));
      const refusal = await page.$eval('#message', (m) => m.textContent);
      for (const name of ['Nimet.txt', 'Nimet2.txt', 'jengit.txt', 'autot.txt', 'Syy1.txt', 'Syy2.txt']) {
        assert.ok(refusal.includes(name), `the refusal names ${name}: ${refusal}`);
      }
      await (await page.$('#lists')).uploadFile(own);
      await h.waitFor(page, () => /Nimet\.txt/.test(document.getElementById('message').textContent));

      // The run going on keeps its lists (the offer declined, the game quit); the next one
      // takes the player's.
      await h.steps(game, offer.filter((s) => !s.shot));
      await assertPicture(page, shipped.offer, 'offer of the run going on');
      await h.steps(game, ['E', 'P', ...kQuit, 'Escape']);
      await page.click('#again');
      await h.waitFor(page, () => KRPage.runs === 2 && KRPage.waits >= 1);
      await h.steps(game, offer.filter((s) => !s.shot));
      await assertPicture(page, pictures.offer, 'offer from the own list');

      // The next visit has it too, until the reset.
      await page.reload();
      await h.waitFor(page, () => KRPage.waits >= 1);
      assert.match(await page.$eval('#message', (m) => m.textContent), /Nimet\.txt/);
      await page.click('#reset-lists');
      await page.reload();
      await h.waitFor(page, () => KRPage.waits >= 1);
      await h.steps(game, offer.filter((s) => !s.shot));
      await assertPicture(page, shipped.offer, 'offer from the shipped lists after the reset');
      await game.context.close();
      fs.rmSync(dir, { recursive: true, force: true });
      fs.rmSync(listed, { recursive: true, force: true });
    });
});

describe('the single-file page', () => {
  test('opens from file:// and reaches the title', async () => {
    const pictures = h.referencePictures([{ shot: 'title' }]);
    const file = path.join(h.pageDir, 'kalmaritari.html');
    const game = await h.openGame(chromium.browser, pathToFileURL(file).href);
    await assertPicture(game.page, pictures.title, 'title');
    await game.context.close();
  });
});
