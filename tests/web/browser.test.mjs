// The page in Debian's headless Chromium: the same pixels as the native rasterizer for the
// same keys and clock, the keys the browser must not take, the player's own word lists, the
// single file from file://, and a page that does nothing while the game waits.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync, spawnSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';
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

// Waits for the canvas to show `expected`, which the page draws in its own time.
async function assertPictureSoon(page, expected, what) {
  let difference = '';
  for (const end = Date.now() + 5000; Date.now() < end;) {
    difference = h.pictureDifference(await h.canvasPicture(page), expected);
    if (!difference) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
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

  test('the typed line\'s cursor blinks as the clock turns its phase, with no key', async () => {
    // The frozen 12:34:56.78 is in the shown half of the cursor's quarter second; 0.13 s on,
    // in the hidden half, and 0.125 s later shown again.
    const typed = ['U', 'T', { shot: 'prompt' }];
    const shown = h.referencePictures(typed).prompt;
    const hidden = h.referencePictures(typed, { clock: h.clockHundredths + 13 }).prompt;
    assert.notEqual(h.pictureDifference(shown, hidden), '', 'the cursor must blink');
    const game = await h.openGame(chromium.browser, server.url);
    await h.steps(game, ['U', 'T']);
    await assertPicture(game.page, shown, 'cursor shown');
    await h.advanceClock(game.page, 130);
    await assertPictureSoon(game.page, hidden, 'cursor hidden 0.13 s later');
    await h.advanceClock(game.page, 125);
    await assertPictureSoon(game.page, shown, 'cursor shown again 0.125 s later');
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
      const typed = ['T', 'x', 'Backspace', 'ä', 'Space', 'ArrowDown'];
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

describe('the page\'s hall of fame', () => {
  // The drug den charges without a test: fifteen visits leave the money below -1000.
  const kBroke = ['U', ...kName, ...Array(15).fill('H'), 'S'];

  // The native program's --verify of a recording: its status and its fields by their names.
  function verify(file) {
    const run = spawnSync(h.nativeProgram, ['--verify', file], { encoding: 'utf8',
      env: { ...process.env, LANG: 'C.UTF-8', LC_ALL: '', LANGUAGE: '' } });
    const fields = {};
    for (const line of run.stdout.split('\n')) {
      const m = line.match(/^([^:]+): (.*)$/);
      if (m) fields[m[1]] = m[2];
    }
    return { status: run.status, fields, out: run.stdout + run.stderr };
  }

  function hallRows(page) {
    return page.evaluate(() => {
      const table = document.getElementById('hall-table');
      return {
        caption: table.caption && table.caption.textContent,
        heads: [...table.querySelectorAll('thead th')].map((c) => [c.textContent, c.scope]),
        rows: [...table.querySelectorAll('tbody tr')].map((r) => [...r.cells].map((c) => c.textContent)),
        markup: table.querySelectorAll('tbody img, tbody b').length,
      };
    });
  }

  test('a career to bankruptcy lands with its fields, a quit one does not; the saved ' +
    'recording verifies natively', async () => {
    const game = await h.openGame(chromium.browser, server.url);
    const { page, cdp } = game;
    await h.steps(game, kBroke);
    await h.waitFor(page, () => !KRPage.running && !!KRPage.hallPending);
    await page.evaluate(() => KRPage.hallPending);
    await page.click('#hall-button');
    await h.waitFor(page, () => (KRPage.hall || []).length === 1);
    const [entry] = await page.evaluate(() => KRPage.hall);
    assert.equal(entry.name, 'Testi');
    assert.equal(entry.ending, 'bankrupt');
    assert.equal(entry.lang, 'fi');
    assert.equal(entry.frontEnd, 'web');
    assert.ok(entry.money < -1000, `money ${entry.money}`);
    assert.ok(entry.months >= 1, `months ${entry.months}`);
    // When it ended: the page's (frozen) clock, in seconds since 1970.
    assert.equal(entry.ended, Math.floor(await page.evaluate(() => Date.now()) / 1000));
    assert.match(entry.recording, /^kalmaritari recording 1\n/);
    assert.match(entry.recording, /\nf web\n/);

    // The table, as a screen reader reads it.
    const shown = await hallRows(page);
    assert.equal(shown.caption, 'KalmaRitari: kunniagalleria');
    assert.deepEqual(shown.heads.map(([, scope]) => scope), Array(10).fill('col'));
    assert.deepEqual(shown.heads.map(([text]) => text).slice(0, 9),
      ['#', 'Nimi', 'Loppu', 'Ikä', 'Rahaa Mk', 'Kk', 'Päättyi (UTC)', 'Kieli', 'Pelattu']);
    assert.deepEqual(shown.rows, [['1', 'Testi', 'konkurssi', String(entry.age),
      String(Math.round(entry.money)), String(entry.months),
      new Date(entry.ended * 1000).toISOString().slice(0, 16).replace('T', ' '), 'fi', 'web',
      'Tallenna']]);

    // Saved as its file, it is the recording the native program verifies, in the same fields.
    const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'kr-hall-'));
    await cdp.send('Page.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await page.click('#hall-table tbody button');
    let saved = [];
    for (const end = Date.now() + 10000; !saved.length && Date.now() < end;) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      saved = fs.readdirSync(downloads).filter((f) => f.endsWith('.rec'));
    }
    assert.equal(saved.length, 1, fs.readdirSync(downloads).join(' '));
    const file = path.join(downloads, saved[0]);
    assert.equal(fs.readFileSync(file, 'utf8'), entry.recording);
    const native = verify(file);
    assert.equal(native.status, 0, native.out);
    assert.deepEqual([native.fields.Nimi, native.fields.Loppu, native.fields['Ikä'],
      native.fields['Rahaa Mk'], native.fields.Kk, native.fields.Pelattu],
    ['Testi', 'konkurssi', String(entry.age), String(Math.round(entry.money)),
      String(entry.months), 'web'], native.out);
    fs.rmSync(downloads, { recursive: true, force: true });

    // A career quit before its end stays out.
    await page.click('#hall-close');
    assert.equal(await page.evaluate(() => document.getElementById('hall').open), false);
    await page.click('#again');
    await h.waitFor(page, () => KRPage.runs === 2 && KRPage.waits >= 1);
    await h.steps(game, ['U', ...kName, ...kQuit, 'Escape']);
    await h.waitFor(page, () => !KRPage.running);
    assert.equal(await page.evaluate(() => KRPage.exitStatus), 0);
    await new Promise((resolve) => setTimeout(resolve, 300));
    await page.click('#hall-button');
    await h.waitFor(page, () => document.querySelectorAll('#hall-table tbody tr').length === 1);
    assert.equal((await page.evaluate(() => KRPage.hall)).length, 1);

    // A name is text: markup in one is shown as it is. Ranked as the native hall: the
    // retired by money, then the bankrupt by age, ties by the earlier end.
    await page.evaluate(async () => {
      const base = { lang: 'fi', months: 5 };
      for (const e of [
        { name: '<img src=x onerror="window.pwned=1"><b>B</b>', ending: 'bankrupt', age: 40, money: -2000, ended: 200 },
        { name: 'Rikas', ending: 'retired', age: 100, money: 900, ended: 300 },
        { name: 'Rikkain', ending: 'retired', age: 100, money: 5000, ended: 400 },
        { name: 'Aiempi', ending: 'bankrupt', age: 40, money: -5000, ended: 100 },
      ]) {
        KRPage.finished({ ...base, ...e });
        await KRPage.hallPending;
      }
    });
    await h.waitFor(page, () => document.querySelectorAll('#hall-table tbody tr').length === 5);
    const ranked = await hallRows(page);
    assert.ok(entry.age < 40, `age ${entry.age}`);
    assert.deepEqual(ranked.rows.map((r) => r[1]), ['Rikkain', 'Rikas', 'Aiempi',
      '<img src=x onerror="window.pwned=1"><b>B</b>', 'Testi']);
    assert.equal(ranked.markup, 0);
    assert.equal(await page.evaluate(() => window.pwned), undefined);

    // In English, the same hall in the page's other words.
    await page.goto(`${server.url}?lang=en`);
    await h.waitFor(page, () => window.KRPage && KRPage.waits >= 1);
    await page.click('#hall-button');
    await h.waitFor(page, () => document.querySelectorAll('#hall-table tbody tr').length === 5);
    const english = await hallRows(page);
    assert.equal(english.caption, 'KalmaRitari: hall of fame');
    assert.deepEqual(english.heads.map(([text]) => text).slice(1, 9),
      ['Name', 'End', 'Age', 'Money Mk', 'Months', 'Ended (UTC)', 'Lang', 'Played in']);
    assert.deepEqual(english.rows.map((r) => r[2]).slice(0, 2), ['retired', 'retired']);
    await game.context.close();
  });

  test('a dropped recording plays back to its last picture, added to nothing; a file that ' +
    'is not a recording is refused in a line', async () => {
    const pictures = h.referencePictures([...kBroke, { shot: 'end' }]);
    const game = await h.openGame(chromium.browser, server.url);
    const { page } = game;
    await h.steps(game, kBroke);
    await h.waitFor(page, () => !KRPage.running && !!KRPage.hallPending);
    await page.evaluate(() => KRPage.hallPending);
    const text = (await page.evaluate(async () => {
      const db = await new Promise((resolve) => {
        const r = indexedDB.open('kalmaritari');
        r.onsuccess = () => resolve(r.result);
      });
      return new Promise((resolve) => {
        const get = db.transaction('hall').objectStore('hall').getAll();
        get.onsuccess = () => resolve(get.result);
      });
    }))[0].recording;
    // A new page: the title waits, and the recording dropped on it plays over it.
    await page.reload();
    await h.waitFor(page, () => window.KRPage && KRPage.waits >= 1);
    await page.evaluate((recorded) => {
      const files = new DataTransfer();
      files.items.add(new File([recorded], 'run-20260115-123456-00.rec', { type: 'text/plain' }));
      document.getElementById('screen').dispatchEvent(
        new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
    }, text);
    await h.waitFor(page, () => KRPage.runs === 2 && KRPage.replaying && !KRPage.running);
    assert.equal(await page.evaluate(() => KRPage.exitStatus), 0);
    await assertPictureSoon(page, pictures.end, 'the replay\'s last picture');
    assert.equal(await page.evaluate(async () => {
      await KRPage.hallPending;
      document.getElementById('hall-button').click();
      return new Promise((resolve) => setTimeout(() => resolve(KRPage.hall.length), 300));
    }), 1);

    // Through the file picker, a file that is not a recording.
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kr-notrec-'));
    const notOne = path.join(dir, 'muistiinpanot.rec');
    fs.writeFileSync(notOne, 'no recording here\n');
    await (await page.$('#replay-file')).uploadFile(notOne);
    await h.waitFor(page, () => /muistiinpanot\.rec/.test(document.getElementById('message').textContent));
    assert.equal(await page.$eval('#message', (m) => m.textContent),
      'muistiinpanot.rec ei ole pelin tallenne.');
    assert.equal(await page.evaluate(() => KRPage.runs), 2);
    fs.rmSync(dir, { recursive: true, force: true });
    await game.context.close();
  });
});

describe('the canvas', () => {
  test('Tab and Shift+Tab take the keyboard to the buttons and back, the focus shown',
    async () => {
      const game = await h.openGame(chromium.browser, server.url);
      const { page, cdp } = game;
      const focused = () => page.evaluate(() => {
        const e = document.activeElement;
        return [e.id, getComputedStyle(e).outlineStyle,
          getComputedStyle(document.getElementById('focus-note')).visibility];
      });
      const shiftTab = async () => {
        const e = { key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9, modifiers: 8 };
        await cdp.send('Input.dispatchKeyEvent', { ...e, type: 'rawKeyDown' });
        await cdp.send('Input.dispatchKeyEvent', { ...e, type: 'keyUp' });
      };
      const reached = [];
      for (let i = 0; i < 5; i++) {
        await h.press(cdp, 'Tab');
        const [id, outline, note] = await focused();
        reached.push(id);
        assert.notEqual(outline, 'none', id);
        assert.equal(note, 'visible');
      }
      assert.deepEqual(reached, ['view', 'fullscreen', 'hall-button', 'lang', 'settings-button']);
      for (let i = 0; i < 5; i++) await shiftTab();
      assert.deepEqual(await focused(), ['screen', 'none', 'hidden']);
      await h.step(game, 'I'); // the keys reach the game again: the info page waits
      await game.context.close();
    });

  test('fills the window by an uneven multiple only when asked, still without blending',
    async () => {
      const game = await h.openGame(chromium.browser, server.url);
      const { page } = game;
      await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
      const size = () => page.$eval('#screen', (c) => {
        const r = c.getBoundingClientRect();
        return [r.width, r.height];
      });
      await h.waitFor(page, () => innerWidth === 1280);
      assert.deepEqual(await size(), [720, 400]); // 2x would not fit: the largest sharp one
      await h.chooseSetting(page, '#fill');
      const [width, height] = await size();
      assert.ok(width > 1100 && height > 600, `${width}x${height}`);
      assert.ok(Math.abs(width / height - 1.8) < 0.01, `${width}x${height}`);
      assert.equal(await page.$eval('#screen', (c) => getComputedStyle(c).imageRendering),
        'pixelated');
      await page.reload();
      await h.waitFor(page, () => window.KRPage && KRPage.waits >= 1);
      assert.deepEqual(await size(), [width, height]); // kept for the next visit
      await h.chooseSetting(page, '#fill');
      assert.deepEqual(await size(), [720, 400]);
      await game.context.close();
    });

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
      await page.focus('#fullscreen');
      assert.deepEqual(await state(), ['fullscreen', 'visible']);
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
    assert.equal(seen.canvas.length, 0, 'the canvas exposes no picture');
    const title = seen.regions.find((t) => t.includes('U Uusi peli, I Info, P Poistu'));
    assert.ok(title, JSON.stringify(seen.regions));
    assert.ok(!title.includes('(U)'), 'each option once: ' + title);

    await h.steps(game, ['U', ...kName]);
    seen = await tree(game);
    const hub = seen.regions.find((t) => t.includes('raha:'));
    assert.ok(hub, JSON.stringify(seen.regions));
    assert.ok(hub.includes('D Diilerit, A Asekauppa'), hub);
    const region = await page.$eval('#reader', (r) => r.textContent);
    assert.equal(region.split('Diilerit').length, 2, 'each option once: ' + region);
    assert.ok(!hub.includes('|'), 'no status lines\' edges: ' + hub);
    assert.ok(!hub.includes('Anna nimi'), 'only the new screen: ' + hub);
    assert.equal(seen.canvas.length, 0);
    await game.context.close();
  });

  // The region's text after each of `keys`, in the setting given.
  async function heard(whole, keys) {
    const game = await h.openGame(chromium.browser, server.url);
    if (whole) await h.chooseSetting(game.page, '#reader-whole');
    const said = [];
    for (const key of keys) {
      await h.step(game, key);
      said.push(await game.page.$eval('#reader', (r) => r.textContent));
    }
    return { game, said };
  }

  test('new text holds what a screen adds, the whole screen all of it; the choice is kept',
    async () => {
      // The dealers' menu, then the offer printed under it: a question's choices, and a
      // month's end that waits for any key.
      const keys = ['U', ...kName, 'D', 'H', 'K', 'S'];
      const added = (await heard(false, keys)).said;
      const { game, said: whole } = await heard(true, keys);
      const [dealers, offer, , monthEnd] = [-4, -3, -2, -1].map((i) => keys.length + i);
      assert.match(added[offer], /^Tapa .*\nK Kyllä, E Ei$/, added[offer]);
      // No menu waits there: the dealers' lines are text now.
      assert.ok(whole[offer].startsWith('(H) Helppojen keikkojen diilerit.\n'), whole[offer]);
      assert.ok(whole[offer].endsWith('\n' + added[offer]), whole[offer]);
      assert.ok(whole[dealers].includes('H Helppojen keikkojen diilerit., K Keskitason'),
        whole[dealers]);
      for (const said of [added[monthEnd], whole[monthEnd]]) {
        assert.match(said, /^Keikan kohde: .*\nPaina jotain näppäintä\.$/s, said);
      }
      const { page } = game;
      assert.equal(await page.evaluate(() => localStorage.getItem('kalmaritari.reader')), 'whole');
      await page.reload();
      await h.waitFor(page, () => window.KRPage && KRPage.waits >= 1);
      assert.ok(await page.$eval('#reader-whole', (c) => c.checked));
      // Said when the run has ended, too.
      await h.steps(game, [...kQuit, 'Escape']);
      assert.match(await page.$eval('#reader', (r) => r.textContent), /Peli on päättynyt/);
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
      await h.chooseSetting(page, '#reset-lists');
      await page.reload();
      await h.waitFor(page, () => KRPage.waits >= 1);
      await h.steps(game, offer.filter((s) => !s.shot));
      await assertPicture(page, shipped.offer, 'offer from the shipped lists after the reset');
      await game.context.close();
      fs.rmSync(dir, { recursive: true, force: true });
      fs.rmSync(listed, { recursive: true, force: true });
    });
});

describe('the last career kept in the browser', () => {
  test('is offered after a reload, continues on the screen it had reached and plays on; ' +
    'the farewell ends it', async () => {
    // Into the easy dealer's offer; then its contract taken and the month ended.
    const before = ['U', ...kName, 'D', 'H'];
    const later = ['K', 'S', 'x'];
    const pictures = h.referencePictures([...before, { shot: 'offer' }, ...later, { shot: 'hub' }]);
    const game = await h.openGame(chromium.browser, server.url);
    const { page } = game;
    assert.ok(await page.$eval('#continue', (b) => b.hidden), 'nothing to continue at first');
    await h.steps(game, before);
    await assertPicture(page, pictures.offer, 'the offer before the reload');

    await page.reload();
    await h.waitFor(page, () => KRPage.waits >= 1);
    assert.ok(await page.$eval('#continue', (b) => !b.hidden), 'the career is offered');
    assert.equal(await page.$eval('#continue', (b) => b.textContent), 'Jatka viimeistä uraa');
    await Promise.all([page.waitForNavigation(), page.click('#continue')]);
    await h.waitFor(page, () => window.KRPage && KRPage.continued && KRPage.waits >= 1);
    await assertPictureSoon(page, pictures.offer, 'the offer after continuing');
    assert.ok(await page.$eval('#continue', (b) => b.hidden), 'not offered while it goes on');
    await h.steps(game, later);
    await assertPicture(page, pictures.hub, 'played on to the next month');

    // Ended with the farewell, the career is over: nothing is offered after a reload.
    await h.steps(game, [...kQuit, 'Escape']);
    assert.equal(await page.evaluate(() => KRPage.exitStatus), 0);
    assert.equal(await page.evaluate(() => localStorage.getItem('kalmaritari.run')), null);
    await page.reload();
    await h.waitFor(page, () => KRPage.waits >= 1);
    assert.ok(await page.$eval('#continue', (b) => b.hidden), 'nothing to continue after the farewell');
    await game.context.close();
  });
});

describe('the page in English', () => {
  test('the switch speaks English on the page and in the game, and is kept for the next visit',
    async () => {
      const lists = [path.join(h.root, 'data/en'), path.join(h.root, 'data')];
      const pictures = h.referencePictures([{ shot: 'title' }, 'N', { shot: 'name' }, ...kName,
        'D', 'E', 'Y', 'N', 'x', { shot: 'hub' }], { lists, catalog: h.englishCatalog });
      const finnish = h.referencePictures([{ shot: 'title' }]);
      const game = await h.openGame(chromium.browser, server.url);
      const { page } = game;
      assert.equal(await page.$eval('html', (e) => e.lang), 'fi', 'a Finnish browser');
      await assertPicture(page, finnish.title, 'Finnish title');
      await Promise.all([page.waitForNavigation(), page.click('#lang')]);
      await h.waitFor(page, () => KRPage.waits >= 1);
      // The next visit without asking keeps the choice.
      await page.goto(server.url);
      await h.waitFor(page, () => KRPage.waits >= 1);
      assert.equal(await page.$eval('html', (e) => e.lang), 'en');
      assert.equal(await page.$eval('#fullscreen', (e) => e.textContent), 'Full screen');
      assert.equal(await page.$eval('#lang', (e) => e.textContent), 'Suomeksi');
      assert.match(await page.$eval('#screen', (e) => e.getAttribute('aria-label')), /keys go here/);
      await assertPicture(page, pictures.title, 'English title');
      // The reader region tells the letters the English menus take.
      const reader = () => page.$eval('#reader', (r) => r.textContent);
      assert.ok((await reader()).includes('N New game, I Info, Q Quit'), await reader());
      await h.step(game, 'N');
      await assertPicture(page, pictures.name, 'English name prompt');
      await h.steps(game, kName);
      assert.ok((await reader()).includes('D Dealers, W Weapon shop'), await reader());
      await h.steps(game, ['D', 'E']);
      assert.ok((await reader()).includes('Y Yes, N No'), await reader());
      await h.steps(game, ['Y', 'N', 'x']);
      await assertPicture(page, pictures.hub, 'English hub after a month');
      await game.context.close();
    });
});

describe('the page\'s row of the table of careers', () => {
  test('an English career is continued in English after the page went back to Finnish',
    async () => {
      const lists = [path.join(h.root, 'data/en'), path.join(h.root, 'data')];
      const pictures = h.referencePictures(['N', ...kName, { shot: 'hub' }],
        { lists, catalog: h.englishCatalog });
      const game = await h.openGame(chromium.browser, server.url);
      const { page } = game;
      await Promise.all([page.waitForNavigation(), page.click('#lang')]);
      await h.waitFor(page, () => KRPage.waits >= 1);
      assert.equal(await page.$eval('html', (e) => e.lang), 'en');
      await h.steps(game, ['N', ...kName]);
      await assertPicture(page, pictures.hub, 'the English hub');
      // Back in Finnish, the career left at its hub is offered, and goes on as it was played.
      await Promise.all([page.waitForNavigation(), page.click('#lang')]);
      await h.waitFor(page, () => KRPage.waits >= 1);
      assert.equal(await page.$eval('html', (e) => e.lang), 'fi');
      assert.ok(await page.$eval('#continue', (b) => !b.hidden), 'the career is offered');
      await Promise.all([page.waitForNavigation(), page.click('#continue')]);
      await h.waitFor(page, () => window.KRPage && KRPage.continued && KRPage.waits >= 1);
      await assertPictureSoon(page, pictures.hub, 'the English hub, continued');
      await game.context.close();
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

  test('index.html from file:// cannot fetch its program and says what to do', async () => {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(pathToFileURL(path.join(h.pageDir, 'index.html')).href);
    await h.waitFor(page, () => document.getElementById('message').textContent !== '');
    const said = await page.$eval('#message', (m) => m.textContent);
    assert.match(said, /kalmaritari\.html/);
    assert.match(said, /\.\/scripts\/web/);
    await context.close();
  });
});

describe('the page\'s own server', () => {
  let ours;
  before(async () => {
    ours = await h.servePage();
  });
  after(() => ours?.close());

  test('sends the page and the program gzip-compressed where the browser takes it, each ' +
    'file its type, none kept by the browser without asking', async () => {
    for (const [file, type] of [['kalmaritari.wasm', 'application/wasm'],
      ['kalmaritari.js', 'text/javascript; charset=utf-8'],
      ['page.js', 'text/javascript; charset=utf-8'], ['', 'text/html; charset=utf-8'],
      ['index.html', 'text/html; charset=utf-8']]) {
      const plain = fs.readFileSync(path.join(h.pageDir, file || 'index.html'));
      for (const encoding of ['gzip, deflate, br', 'identity', 'gzip;q=0']) {
        const got = await h.fetchRaw(ours.url + file, { 'Accept-Encoding': encoding });
        assert.equal(got.status, 200);
        assert.equal(got.headers['content-type'], type);
        assert.equal(got.headers.vary, 'Accept-Encoding');
        assert.equal(got.headers['cache-control'], 'no-cache', file);
        const packed = encoding.startsWith('gzip,');
        assert.equal(got.headers['content-encoding'], packed ? 'gzip' : undefined, encoding);
        assert.deepEqual(packed ? zlib.gunzipSync(got.body) : got.body, plain, encoding);
        if (packed) assert.ok(got.body.length < plain.length / 2, `${got.body.length} B`);
      }
    }
    for (const file of ['sw.js', 'manifest.webmanifest', 'icon-192.png', 'kalmaritari.html']) {
      const got = await h.fetchRaw(ours.url + file, { 'Accept-Encoding': 'gzip' });
      assert.equal(got.status, 200, file);
      assert.equal(got.headers['cache-control'], 'no-cache', file);
    }
  });

  test('the page from it reaches the title, its icon the game\'s own, no favicon.ico asked',
    async () => {
      const pictures = h.referencePictures([{ shot: 'title' }]);
      const asked = [];
      const game = await h.openGame(chromium.browser, ours.url, {
        onPage: (page) => page.on('request', (r) => asked.push(new URL(r.url()).pathname)) });
      await assertPicture(game.page, pictures.title, 'title');
      const icon = await game.page.$eval('#icon', (l) => l.href);
      assert.match(icon, /^data:image\/png;base64,/);
      assert.ok(!asked.includes('/favicon.ico'), asked.join(' '));
      await game.context.close();
    });
});

describe('the page on a phone', () => {
  // Where `text` begins on the screen the page shows: its row and column, from 0.
  async function find(page, text) {
    const rows = await page.evaluate(() =>
      Module.UTF8ToString(Module._kr_screen_text()).split('\n'));
    const row = rows.findIndex((r) => r.includes(text));
    assert.ok(row >= 0, `"${text}" not on the screen:\n${rows.join('\n')}`);
    return { row, column: Array.from(rows[row].slice(0, rows[row].indexOf(text))).length };
  }

  async function tapCell(game, row, column, holdMs) {
    const { x, y } = await h.cellMiddle(game.page, row, column);
    await h.tap(game.cdp, x, y, holdMs);
  }

  async function tapButton(game, selector) {
    const { x, y } = await h.middleOf(game.page, selector);
    await h.tap(game.cdp, x, y);
  }

  // Taps until the game waits again: the next wait for a key.
  async function tapStep(game, tapIt) {
    const waits = await game.page.evaluate(() => KRPage.waits);
    await tapIt();
    await h.waitFor(game.page, (n) => KRPage.waits > n || !KRPage.running, waits);
  }

  test('taps play: an option\'s text presses its letter, the soft keyboard types the name, ' +
    'a tap passes a wait and a long press is Esc', async () => {
    const pictures = h.referencePictures([{ shot: 'title' }, 'U', { shot: 'name' },
      'M', 'ä', 'k', 'i', 'x', 'Backspace', { shot: 'typed' }, 'Enter', { shot: 'named' },
      ...kMonth, ...kQuit, { shot: 'exit' }]);
    const game = await h.openPhone(chromium.browser, server.url, { view: 'picture' });
    const { page, cdp } = game;
    assert.ok(await page.$eval('#touch-keys', (row) => !row.hidden && row.offsetHeight > 0));
    await assertPicture(page, pictures.title, 'title');

    // On the option's "(" (every column of it: modules.test.mjs). The tap that opens the
    // typed line gives the soft keyboard's field the focus at once.
    const option = await find(page, '(U) Uusi peli');
    await tapStep(game, () => tapCell(game, option.row, option.column));
    await assertPicture(page, pictures.name, 'name prompt');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');

    // Text arrives as input, not as keys; a tap on the line raises the keyboard again.
    await tapCell(game, 12, 40);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
    await cdp.send('Input.insertText', { text: 'Mäkix' });
    await tapButton(game, '#touch-keys [data-key="Backspace"]');
    await assertPictureSoon(page, pictures.typed, 'the name typed, its last letter deleted');
    await tapStep(game, () => tapButton(game, '#touch-keys [data-key="Enter"]'));
    await assertPicture(page, pictures.named, 'the game started with the name typed');

    // A dealer's question: its K tapped.
    await h.steps(game, ['D', 'H']);
    const question = await find(page, '(K/E)');
    await tapStep(game, () => tapCell(game, question.row, question.column + 1));
    await find(page, '(S) Seuraava Kuukausi'); // the K was taken: the hub waits
    await h.steps(game, ['S', 'x', ...kQuit]);
    await assertPicture(page, pictures.exit, 'exit screen, waiting for a key');
    // A tap anywhere passes the wait: the melt begins.
    const tapped = Date.now();
    await tapCell(game, 2, 2);
    let melting = '';
    for (const end = Date.now() + 3000; !melting && Date.now() < end;) {
      melting = h.pictureDifference(await h.canvasPicture(page), pictures.exit);
    }
    assert.notEqual(melting, '', 'the melt did not begin');
    assert.ok(await page.evaluate(() => KRPage.running));
    // A long press is Esc: the run ends before the melt would.
    await tapCell(game, 2, 2, 800);
    await h.waitFor(page, () => !KRPage.running);
    assert.equal(await page.evaluate(() => KRPage.exitStatus), 0);
    assert.ok(Date.now() - tapped < 4000, `${Date.now() - tapped} ms`);
    await game.context.close();
  });

  test('the picture fills the phone\'s width or height, crisp, with no scroll', async () => {
    for (const [width, height, filled] of [[390, 844, 'width'], [844, 390, 'height']]) {
      const game = await h.openPhone(chromium.browser, server.url, { width, height,
        view: 'picture' });
      const got = await game.page.evaluate(() => {
        const canvas = document.getElementById('screen').getBoundingClientRect();
        const keys = document.getElementById('touch-keys').getBoundingClientRect();
        const root = document.documentElement;
        return { canvas: { left: canvas.left, right: canvas.right, top: canvas.top,
          bottom: canvas.bottom, width: canvas.width, height: canvas.height },
        keysTop: keys.top, innerWidth, innerHeight, scrollWidth: root.scrollWidth,
        scrollHeight: root.scrollHeight,
        rendering: getComputedStyle(document.getElementById('screen')).imageRendering };
      });
      const what = `${width} x ${height}: ${JSON.stringify(got)}`;
      assert.ok(got.scrollWidth <= got.innerWidth && got.scrollHeight <= got.innerHeight, what);
      assert.ok(got.canvas.left >= 0 && got.canvas.right <= got.innerWidth, what);
      assert.ok(got.canvas.top >= 0 && got.canvas.bottom <= got.keysTop + 0.5, what);
      assert.ok(Math.abs(got.canvas.width / got.canvas.height - 720 / 400) < 0.01, what);
      if (filled === 'width') assert.ok(got.canvas.width >= 0.99 * width, what);
      // In landscape the notes lie over the picture: it has all the height above the keys.
      else assert.ok(got.canvas.top <= 1 && got.canvas.bottom >= got.keysTop - 1, what);
      assert.equal(got.rendering, 'pixelated', what);
      await game.context.close();
    }
  });

  test('a desktop shows no row of keys and the same picture', async () => {
    const pictures = h.referencePictures([{ shot: 'title' }]);
    const game = await h.openGame(chromium.browser, server.url);
    await game.page.setViewport({ width: 1280, height: 720 });
    assert.equal(await game.page.evaluate(() => navigator.maxTouchPoints), 0);
    assert.ok(await game.page.$eval('#touch-keys', (row) => row.hidden && row.offsetHeight === 0));
    const width = await game.page.$eval('#screen', (c) => c.getBoundingClientRect().width);
    assert.equal(width, 720);
    await assertPicture(game.page, pictures.title, 'title');
    await game.context.close();
  });
});

describe('the installed page', () => {
  test('opens offline after one visit; the manifest parses and its icons are the game\'s',
    async () => {
      const pictures = h.referencePictures([{ shot: 'title' }]);
      const own = await h.serve();
      const game = await h.openGame(chromium.browser, own.url);
      const { page, cdp } = game;
      const manifest = await page.evaluate(async () => {
        const link = document.querySelector('link[rel="manifest"]');
        return (await fetch(link.href)).json();
      });
      assert.equal(manifest.name, 'KalmaRitari');
      assert.equal(manifest.short_name, 'KalmaRitari');
      assert.equal(manifest.display, 'standalone');
      assert.ok(manifest.start_url && manifest.theme_color);
      // Each icon is the tab's icon, every pixel scaled by a whole number.
      const icons = await page.evaluate(async (list) => {
        const small = Module.HEAPU8.slice(Module._kr_icon_rgba(), Module._kr_icon_rgba() + 1024);
        const out = [];
        for (const icon of list) {
          const image = new Image();
          image.src = icon.src;
          await image.decode();
          const canvas = document.createElement('canvas');
          canvas.width = image.naturalWidth;
          canvas.height = image.naturalHeight;
          const context = canvas.getContext('2d');
          context.drawImage(image, 0, 0);
          const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
          const factor = canvas.width / 16;
          let wrong = 0;
          for (let i = 0; i < pixels.length; i++) {
            const p = i >> 2;
            const x = Math.floor((p % canvas.width) / factor);
            const y = Math.floor(Math.floor(p / canvas.width) / factor);
            if (pixels[i] !== small[(y * 16 + x) * 4 + (i & 3)]) wrong++;
          }
          out.push({ sizes: icon.sizes, got: `${canvas.width}x${canvas.height}`, wrong });
        }
        return out;
      }, manifest.icons);
      assert.deepEqual(icons.map((i) => i.sizes), ['192x192', '512x512']);
      for (const icon of icons) assert.deepEqual([icon.got, icon.wrong], [icon.sizes, 0]);

      await page.evaluate(() => navigator.serviceWorker.ready);
      // No network at all: the server gone, and the browser offline.
      await own.close();
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', { offline: true, latency: 0,
        downloadThroughput: -1, uploadThroughput: -1 });
      await page.reload();
      await h.waitFor(page, () => window.KRPage && KRPage.waits >= 1);
      await assertPicture(page, pictures.title, 'title offline');
      assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null));
      // An address with a query is the same page.
      await page.goto(own.url + 'index.html?lang=en');
      await h.waitFor(page, () => window.KRPage && KRPage.waits >= 1);
      assert.equal(await page.$eval('html', (e) => e.lang), 'en');
      assert.equal(await page.$eval('#fullscreen', (e) => e.textContent), 'Full screen');
      await game.context.close();
    });
});

describe('the text view on a phone', () => {
  // The text view's button whose words begin with `label`, tapped; resolves at the next wait.
  async function tapChoice(game, label) {
    const waits = await game.page.evaluate(() => KRPage.waits);
    const at = await game.page.evaluate((l) => {
      const b = [...document.querySelectorAll('#text-view button')]
        .find((e) => e.textContent.startsWith(l) && e.getClientRects().length);
      if (!b) return null;
      const box = b.getBoundingClientRect();
      return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
    }, label);
    assert.ok(at, `no button "${label}": ${JSON.stringify(await h.textViewState(game.page))}`);
    await h.tap(game.cdp, at.x, at.y);
    await h.waitFor(game.page, (n) => KRPage.waits > n || !KRPage.running, waits);
  }

  // The player's rules for every screen of the view: fingers' buttons, a readable size, and
  // colours that read on the black.
  async function assertReadable(game, what) {
    const state = await h.textViewState(game.page);
    assert.ok(state.shown, `${what}: the text view is shown`);
    for (const b of state.buttons) {
      assert.ok(b.width >= 44 && b.height >= 44, `${what}: ${JSON.stringify(b)}`);
    }
    assert.ok(state.smallest >= 16, `${what}: ${state.smallest} px`);
    for (const [colour, ratio] of Object.entries(state.colours)) {
      assert.ok(ratio >= 4.5, `${what}: ${colour} has contrast ${ratio.toFixed(2)}`);
    }
    return state;
  }

  async function typeLine(game, text) {
    assert.equal(await game.page.evaluate(() => document.activeElement.id), 'view-field');
    await game.cdp.send('Input.insertText', { text });
    const waits = await game.page.evaluate(() => KRPage.waits);
    const { x, y } = await h.middleOf(game.page, '#touch-keys [data-key="Enter"]');
    await h.tap(game.cdp, x, y);
    await h.waitFor(game.page, (n) => KRPage.waits > n || !KRPage.running, waits);
  }

  test('a career by taps alone: a contract taken by K, a shop, a month end, the farewell',
    async () => {
      const pictures = h.referencePictures(['U', ...kName, 'D', 'H', 'K', 'A', 'P', 'S', 'x', { shot: 'hub' }, 'P', 'k', 'Enter', { shot: 'exit' }]);
      const game = await h.openPhone(chromium.browser, server.url);
      const { page } = game;
      let state = await assertReadable(game, 'title');
      assert.deepEqual(state.labels, ['(U) Uusi peli', '(I) Info', '(P) Poistu']);
      // The choice that opens a typed line gives its field the focus: the keyboard comes up.
      await tapChoice(game, '(U)');
      state = await assertReadable(game, 'name prompt');
      assert.match(state.text, /Anna nimi:/);
      // The note says nothing while the field has the keys, and speaks of taps elsewhere.
      const note = () => page.$eval('#focus-note', (n) => [getComputedStyle(n).visibility,
        n.textContent]);
      assert.equal((await note())[0], 'hidden');
      await page.focus('#fullscreen');
      assert.deepEqual(await note(), ['visible',
        'Napauta peliä, niin kosketukset menevät taas siihen.']);
      await page.focus('#view-field');
      // The row's ⌫ takes back the field's last letter, in the field and in the game.
      await game.cdp.send('Input.insertText', { text: 'xy' });
      const back = await h.middleOf(page, '#touch-keys [data-key="Backspace"]');
      const typed = () => page.evaluate(() => [document.getElementById('view-field').value,
        Module.UTF8ToString(Module._kr_screen_text()).split('\n').map((r) => r.trim())
          .find((r) => r.startsWith('?'))]);
      for (const left of ['x', '']) {
        await h.tap(game.cdp, back.x, back.y);
        await h.waitFor(page, (l) => document.getElementById('view-field').value === l &&
          Module.UTF8ToString(Module._kr_screen_text()).includes(('? ' + l).trim() + '\n'), left);
        assert.deepEqual(await typed(), [left, ('? ' + left).trim()]);
      }
      await typeLine(game, 'Testi');
      state = await assertReadable(game, 'hub');
      assert.match(state.text, /Moraali:/);
      assert.ok(state.labels.includes('(S) Seuraava Kuukausi'), state.labels.join(' | '));
      await tapChoice(game, '(D)');
      await tapChoice(game, '(H)');
      state = await assertReadable(game, 'offer');
      assert.deepEqual(state.labels, ['K Kyllä', 'E Ei']);
      assert.ok(!/\(K\/E\)/.test(state.text), state.text);
      await tapChoice(game, 'K Kyllä');
      await tapChoice(game, '(A)');
      await assertReadable(game, 'gun shop');
      await tapChoice(game, '(P) Pistooli');
      assert.match((await h.textViewState(page)).text, /raha: 6500/);
      await tapChoice(game, '(S)');
      // A wait for any key has one large button.
      state = await assertReadable(game, 'month end');
      assert.deepEqual(state.labels, ['Jatka']);
      await tapChoice(game, 'Jatka');
      await assertPicture(page, pictures.hub, 'the canvas drew the same hub meanwhile');
      await tapChoice(game, '(P)');
      await typeLine(game, 'k');
      // The exit screen is a picture: the canvas shows it, and a tap passes it.
      assert.deepEqual(await page.evaluate(() => [document.getElementById('text-view').hidden,
        document.getElementById('screen').hidden]), [true, false]);
      await assertPicture(page, pictures.exit, 'exit screen');
      const { x, y } = await h.middleOf(page, '#screen');
      // The melt, and the wait after it: a tap each.
      for (let i = 0; i < 2 && (await page.evaluate(() => KRPage.running)); i++) {
        const waits = await page.evaluate(() => KRPage.waits);
        await h.tap(game.cdp, x, y);
        await h.waitFor(page, (n) => KRPage.waits > n || !KRPage.running, waits);
      }
      assert.equal(await page.evaluate(() => KRPage.running), false);
      assert.equal(await page.evaluate(() => KRPage.exitStatus), 0);
      assert.deepEqual(await note(), ['visible', 'Peli on päättynyt: Pelaa uudelleen aloittaa uuden.']);
      await game.context.close();
    });
});

describe('the audits', () => {
  // The title, the name prompt and the hub, by the keys of `lang`.
  const kScreens = { fi: ['U', ...kName], en: ['N', ...kName] };

  test('axe-core finds nothing on the title, the name prompt, the hub and the hall, in both ' +
    'views and both languages', async () => {
    const found = [];
    for (const lang of ['fi', 'en']) {
      for (const view of ['text', 'picture']) {
        const game = await h.openPhone(chromium.browser, `${server.url}?lang=${lang}`, { view });
        const keys = kScreens[lang];
        const check = async (what) => {
          for (const v of await h.axeViolations(game.page)) found.push(`${lang} ${view} ${what}: ${v}`);
        };
        await check('title');
        await h.step(game, keys[0]);
        await check('name prompt');
        await h.steps(game, keys.slice(1));
        await check('hub');
        // The hall, with an entry and with none.
        await game.page.click('#hall-button');
        await h.waitFor(game.page, () => document.querySelector('#hall-table caption'));
        await check('empty hall');
        await game.page.evaluate(async () => {
          KRPage.finished({ name: 'Testi', ending: 'bankrupt', age: 16, money: -1200, months: 3,
            ended: 1768480496, lang: 'fi' });
          await KRPage.hallPending;
        });
        await h.waitFor(game.page, () => document.querySelector('#hall-table tbody button'));
        await check('hall');
        await game.context.close();
      }
    }
    // And the desktop, its settings open.
    const game = await h.openGame(chromium.browser, server.url);
    await game.page.evaluate(() => {
      document.getElementById('settings').open = true;
    });
    for (const v of await h.axeViolations(game.page)) found.push(`desktop: ${v}`);
    await game.context.close();
    assert.deepEqual(found, []);
  });

  test('Lighthouse, as a phone and as a desktop, finds the page accessible, sound and findable',
    async () => {
      // Served as a host would serve it. Its performance score is a timing, and timings are
      // the benchmarks' (BENCHMARKS.md): said here, not asserted.
      const ours = await h.servePage();
      try {
        for (const [form, config] of [['mobile', undefined], ['desktop', desktopConfig]]) {
          const page = await chromium.browser.newPage();
          const { lhr } = await lighthouse(ours.url, { logLevel: 'error', output: 'json' }, config,
            page);
          await page.close();
          const scores = Object.fromEntries(Object.values(lhr.categories)
            .map((c) => [c.id, c.score]));
          console.log(`Lighthouse ${form}: ${JSON.stringify(scores)}`);
          const failing = (category) => lhr.categories[category].auditRefs
            .map((r) => lhr.audits[r.id])
            .filter((a) => a.score !== null && a.score < 1 && a.scoreDisplayMode === 'binary')
            .map((a) => a.id);
          for (const category of ['accessibility', 'best-practices', 'seo']) {
            assert.equal(scores[category], 1, `${form} ${category}: ${failing(category)}`);
          }
        }
      } finally {
        ours.close();
      }
    });

  test('a desktop at 800 x 500 shows the picture at 1x in either language, the bar on one row; ' +
    'where the notes would push it below 2x they lie over it', async () => {
      for (const [lang, width, height, size] of [['fi', 800, 500, [720, 400]],
        ['en', 800, 500, [720, 400]], ['fi', 800, 450, [720, 400]],
        ['en', 1500, 860, [1440, 800]]]) {
        const game = await h.openGame(chromium.browser, `${server.url}?lang=${lang}`);
        const { page } = game;
        await page.setViewport({ width, height, deviceScaleFactor: 1 });
        await h.waitFor(page, ([w, ht]) => innerWidth === w && innerHeight === ht, [width, height]);
        // Made as long as it gets: both run buttons shown, as after a run.
        await page.evaluate(() => {
          for (const id of ['again', 'continue']) document.getElementById(id).hidden = false;
          dispatchEvent(new Event('resize'));
        });
        const got = await page.evaluate(() => {
          const box = document.getElementById('screen').getBoundingClientRect();
          const tops = new Set([...document.querySelectorAll('#bar > *')]
            .filter((e) => !e.hidden).map((e) => Math.round(e.getBoundingClientRect().top)));
          return { size: [box.width, box.height], rows: tops.size };
        });
        assert.deepEqual(got, { size, rows: 1 }, `${lang} at ${width} x ${height}`);
        await game.context.close();
      }
    });

  test('on a phone the text view is the default where the picture\'s rows would be small',
    async () => {
      for (const [width, height, view] of [[390, 844, 'text'], [320, 640, 'text'],
        [844, 390, 'picture']]) {
        const game = await h.openPhone(chromium.browser, server.url, { width, height });
        const got = await game.page.evaluate(() => ({
          text: !document.getElementById('text-view').hidden,
          picture: !document.getElementById('screen').hidden,
          switch: document.getElementById('view').textContent,
          scroll: document.documentElement.scrollHeight <= innerHeight,
        }));
        assert.deepEqual(got, { text: view === 'text', picture: view === 'picture',
          switch: view === 'text' ? 'Kuvana' : 'Tekstinä', scroll: true }, `${width} x ${height}`);
        await game.context.close();
      }
      // The switch is kept, and a desktop can choose the text too.
      const game = await h.openGame(chromium.browser, server.url);
      await game.page.click('#view');
      await game.page.reload();
      await h.waitFor(game.page, () => window.KRPage && KRPage.waits >= 1);
      assert.equal(await game.page.$eval('#text-view', (v) => v.hidden), false);
      assert.equal(await game.page.$eval('#view', (b) => b.textContent), 'Kuvana');
      await h.step(game, 'U'); // a key in the text view goes to the game
      assert.match(await game.page.$eval('#text-view', (v) => v.innerText), /Anna nimi/);
      assert.equal(await game.page.evaluate(() => document.activeElement.id), 'view-field');
      await game.context.close();
    });
});
