// The page's modules on their own, in Node: what a tap means, what the text view and the
// reader region make of a screen, the picture's scale, and that every word the page says by
// itself (its own and the program's reports) is there in each language. The browser test plays them in the page.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { optionAt } from '../../src/frontends/web/page/script/touch.mjs';
import { blocks, contrast, lifted, parseView } from '../../src/frontends/web/page/script/textview.mjs';
import { spoken } from '../../src/frontends/web/page/script/reader.mjs';
import { pictureSize } from '../../src/frontends/web/page/script/scale.mjs';
import { chosenLanguage, kPageTexts, translator } from '../../src/frontends/web/page/script/language.mjs';
import { playedToItsEnd } from '../../src/frontends/web/page/script/runs.mjs';
import { hallOrder, isRecording, recordingFileName, utcStamp } from '../../src/frontends/web/page/script/hall.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const pageDir = path.resolve(here, '../../src/frontends/web/page');
const t = translator('fi');

describe('a tap on the picture', () => {
  test('presses the option under it: every column of "(X) text", each half of "(K/E)"', () => {
    const rows = ['(U) Uusi peli   (I) Info', '', 'Tapa hänet? (K/E)', 'x(P) Poistu  kauas'];
    const cases = [
      // Row 0: "(U) Uusi peli" is columns 0-12, then a wide gap, "(I) Info" from 16.
      ...[...Array(13).keys()].map((c) => [0, c, 'U']),
      [0, 13, ''], [0, 15, ''], [0, 16, 'I'], [0, 17, 'I'], [0, 23, 'I'], [0, 24, ''],
      [1, 0, ''],
      // "(K" is K, "/E)" is E; the question's words are neither.
      [2, 11, ''], [2, 12, 'K'], [2, 13, 'K'], [2, 14, 'E'], [2, 15, 'E'], [2, 16, 'E'],
      [2, 17, ''],
      // An option is its words up to a double blank.
      [3, 0, ''], [3, 1, 'P'], [3, 10, 'P'], [3, 11, ''], [3, 14, ''],
      [30, 0, ''],
    ];
    for (const [row, column, letter] of cases) {
      assert.equal(optionAt(rows, row, column), letter, `row ${row}, column ${column}`);
    }
  });
});

// A screen as kr_screen_view() gives it: `rows` of text, all in colour `colour` but where
// `colours` says otherwise.
function view({ kind = 'M', mode = 'T', focus = [1, 1], keys = '', rows, colour = 7, colours = {} }) {
  const palette = ['000000', '0000aa', '00aa00', '00aaaa', 'aa0000', 'aa00aa', 'aa5500', 'aaaaaa',
    '555555', '5555ff', '55ff55', '55ffff', 'ff5555', 'ff55ff', 'ffff55', 'ffffff'];
  const all = [...rows, ...Array(25 - rows.length).fill('')];
  const tints = all.map((r, i) => Array.from({ length: 80 }, (_, c) =>
    (colours[i]?.[c] ?? colour).toString(16)).join(''));
  return [`${kind} ${mode} ${focus[0]} ${focus[1]} ${keys}`, palette.join(' '), ...all, ...tints,
    ''].join('\n');
}

describe('the text view', () => {
  test('a menu\'s options are buttons, once each, the other rows text and rules', () => {
    const screen = parseView(view({ keys: 'DAS', rows: ['|raha: 100', '─────────────',
      '(D) Diilerit', '(A) Asekauppa   (S) Seuraava Kuukausi', '(X) not on offer'] }));
    const got = blocks(screen, t).map((b) => b.text ? 'text:' + b.text.map((r) => r.text).join('')
      : b.rule ? 'rule' : b.choices ? b.choices.map((c) => c.letter + '=' + c.label).join(';')
        : JSON.stringify(b));
    assert.deepEqual(got, ['text:raha: 100', 'rule', 'D=(D) Diilerit',
      'A=(A) Asekauppa;S=(S) Seuraava Kuukausi', 'text:(X) not on offer']);
  });

  test('a rule is a long row of one dash, a short one text; a lower-case mark is its option', () => {
    const screen = parseView(view({ keys: 'DA', rows: ['==========', '-- 5 --', '--', '(d) diilerit',
      '(a) asekauppa'] }));
    const got = blocks(screen, t).map((b) => b.rule ? 'rule' : b.choices
      ? b.choices.map((c) => c.letter).join(';') : 'text:' + b.text.map((r) => r.text).join(''));
    assert.deepEqual(got, ['rule', 'text:-- 5 --', 'text:--', 'd', 'a']);
  });

  test('a question\'s "(K/E)" is its two choices, any other key wait one button', () => {
    const offer = parseView(view({ kind: 'K', rows: ['Tapa X.', '(K/E)'] }));
    assert.deepEqual(blocks(offer, t).map((b) => b.choices?.map((c) => c.letter + ' ' + c.label)),
      [undefined, ['K K Kyllä', 'E E Ei']]);
    const english = parseView(view({ kind: 'K', rows: ['Kill X.', '(Y/N)'] }));
    assert.deepEqual(blocks(english, translator('en'))[1].choices.map((c) => c.label),
      ['Y Yes', 'N No']);
    const wait = parseView(view({ kind: 'K', rows: ['Keikka onnistui.', '(K/E) ei viimeinen', 'x'] }));
    assert.deepEqual(blocks(wait, t).map((b) => Object.keys(b)[0]), ['text', 'text', 'text', 'anyKey']);
  });

  test('a typed line is its prompt; colours run by colour; a picture is a picture', () => {
    const line = parseView(view({ kind: 'L', focus: [2, 8], rows: ['Anna nimi:', '? Matti'],
      colours: { 0: { 0: 1, 1: 1 } } }));
    const got = blocks(line, t);
    assert.deepEqual(got[0].text, [{ text: 'An', colour: 1 }, { text: 'na nimi:', colour: 7 }]);
    assert.deepEqual(got[1], { line: { prompt: '? Matti', row: 1 } });
    assert.equal(parseView(view({ mode: 'G', rows: ['x'] })).picture, true);
    assert.equal(parseView(''), null);
  });

  test('every colour reads on the black: the dark ones lifted, the others kept', () => {
    const black = [0, 0, 0];
    for (const rgb of [[0, 0, 170], [0, 0, 0], [85, 85, 85], [170, 0, 0], [170, 0, 170],
      [0, 170, 0], [255, 255, 85], [170, 170, 170]]) {
      const shown = lifted(rgb, black);
      assert.ok(contrast(shown, black) >= 4.5, `${rgb} -> ${shown}`);
      if (contrast(rgb, black) >= 4.5) assert.deepEqual(shown, rgb);
      else assert.ok(contrast(shown, black) < 6, `${rgb} lifted no more than it needs: ${shown}`);
    }
    assert.ok(Math.abs(contrast([0, 0, 170], black) - 1.58) < 0.01);
  });
});

describe('the reader region', () => {
  test('says what a wait for any key asks, a question as its choices', () => {
    assert.equal(spoken('Keikka onnistui.\n', true, t), 'Keikka onnistui.\nPaina jotain näppäintä.');
    assert.equal(spoken('Tapa X.\n(K/E)\n', true, t), 'Tapa X.\nK Kyllä, E Ei');
    assert.equal(spoken('Kill X.\n(Y/N)\n', true, translator('en')), 'Kill X.\nY Yes, N No');
    assert.equal(spoken('U Uusi peli, P Poistu\n', false, t), 'U Uusi peli, P Poistu');
  });
});

describe('the picture\'s scale', () => {
  test('a whole multiple where one fits, else the room; a phone\'s only when it wastes little',
    () => {
      const cases = [
        [{ roomWidth: 800, roomHeight: 440, ratio: 1 }, [720, 400]],
        [{ roomWidth: 800, roomHeight: 399, ratio: 1 }, [718.2, 399]],
        [{ roomWidth: 1600, roomHeight: 900, ratio: 1 }, [1440, 800]],
        [{ roomWidth: 1100, roomHeight: 650, ratio: 2 }, [1080, 600]],
        [{ roomWidth: 1600, roomHeight: 900, ratio: 1, fill: true }, [1600, 888.9]],
        [{ roomWidth: 390, roomHeight: 700, ratio: 3, touch: true }, [390, 216.7]],
        [{ roomWidth: 400, roomHeight: 700, ratio: 1, touch: true }, [400, 222.2]],
        [{ roomWidth: 400, roomHeight: 700, ratio: 1 }, [400, 222.2]],
      ];
      for (const [room, [width, height]] of cases) {
        const got = pictureSize({ width: 720, height: 400, fill: false, touch: false, ...room });
        assert.deepEqual([Math.round(got.width * 10) / 10, Math.round(got.height * 10) / 10],
          [width, height], JSON.stringify(room));
      }
    });
});

describe('the page\'s words', () => {
  // Every text the modules give t(), and the page's own static words.
  function pageWords() {
    const words = new Set();
    for (const file of fs.readdirSync(path.join(pageDir, 'script'))) {
      const text = fs.readFileSync(path.join(pageDir, 'script', file), 'utf8');
      for (const m of text.matchAll(/\bt\(\s*'((?:[^'\\]|\\.)*)'/g)) words.add(m[1].replace(/\\'/g, "'"));
      for (const m of text.matchAll(/\bt\(wanted\(\) \? '([^']*)' : '([^']*)'\)/g)) {
        words.add(m[1]);
        words.add(m[2]);
      }
    }
    const html = fs.readFileSync(path.join(pageDir, 'index.html'), 'utf8');
    const body = html.slice(html.indexOf('<body>'));
    for (const m of body.matchAll(/(?:aria-label|title)="([^"]+)"/g)) words.add(m[1]);
    for (const m of body.replace(/<script[\s\S]*?<\/script>/g, '').matchAll(/>([^<>]+)</g)) {
      const text = m[1].trim();
      if (text && /\p{L}/u.test(text) && !['KalmaRitari', 'Enter', 'Esc', 'In English'].includes(text)) {
        words.add(text);
      }
    }
    words.add(html.match(/name="description" content="([^"]+)"/)[1]);
    // And what the program has the page say (kr_js_report's words).
    const program = fs.readFileSync(path.resolve(pageDir, '../../../main/web_main.cpp'), 'utf8');
    for (const m of program.matchAll(/kr_js_report\(\s*"([^"]+)"/g)) words.add(m[1]);
    return words;
  }

  test('each is there in English, and the English names no Finnish left over', () => {
    const words = pageWords();
    assert.ok(words.size > 30, [...words].join(' | '));
    const missing = [...words].filter((w) => !(w in kPageTexts.en));
    assert.deepEqual(missing, []);
    for (const [finnish, english] of Object.entries(kPageTexts.en)) {
      assert.ok(!/[äö]/i.test(english) || english === 'Suomeksi', `${finnish}: ${english}`);
    }
  });

  test('the language: the address first, then the choice kept, then the browser\'s', () => {
    assert.equal(chosenLanguage('?lang=en', 'fi', ['fi']), 'en');
    assert.equal(chosenLanguage('?lang=xx', 'en', ['fi']), 'en');
    assert.equal(chosenLanguage('', null, ['sv-SE', 'en-GB']), 'en');
    assert.equal(chosenLanguage('', null, ['de']), 'fi');
  });
});

describe('the kept run', () => {
  test('is over at the farewell, not where the input closed', () => {
    assert.equal(playedToItsEnd('# r\nw 1\nk u\ne\n'), true);
    assert.equal(playedToItsEnd('# r\nw 1\nk u\nx 130\ne\n'), false);
    assert.equal(playedToItsEnd('# r\nw 1\nk u\n'), false);
  });
});

describe('the hall', () => {
  test('ranks the retired by money, then the bankrupt by age, ties by the earlier end', () => {
    const e = (name, ending, age, money, ended) => ({ name, ending, age, money, ended });
    const entries = [
      e('young', 'bankrupt', 17, -5000, 10),
      e('poor retiree', 'retired', 100, -500, 50),
      e('old', 'bankrupt', 80, -1500, 30),
      e('rich later', 'retired', 100, 9000, 60),
      e('rich', 'retired', 100, 9000, 20),
      e('old earlier', 'bankrupt', 80, -9000, 5),
    ];
    assert.deepEqual(entries.sort(hallOrder).map((x) => x.name),
      ['rich', 'rich later', 'poor retiree', 'old earlier', 'old', 'young']);
  });

  test('an end in UTC as the native table writes it; a recording by its first line; a file ' +
    'name any system takes', () => {
    assert.equal(utcStamp(0), '1970-01-01 00:00');
    assert.equal(utcStamp(1768480496), '2026-01-15 12:34');
    assert.equal(isRecording('kalmaritari recording 1\nw 1\n'), true);
    assert.equal(isRecording('kalmaritari recording 1\r\nw 1\r\n'), true);
    for (const not of ['', 'kalmaritari recording 2\n', 'Matti\r\n', ' kalmaritari recording 1\n']) {
      assert.equal(isRecording(not), false, JSON.stringify(not));
    }
    assert.equal(recordingFileName({ name: 'Testi', ended: 1768480496 }),
      'kalmaritari-202601151234-Testi.rec');
    assert.equal(recordingFileName({ name: '../\u263a<x>', ended: 0 }),
      'kalmaritari-197001010000-_x_.rec');
    assert.equal(recordingFileName({ name: '', ended: 0 }), 'kalmaritari-197001010000-ura.rec');
  });
});

describe('the bundle', () => {
  test('is one script with every module, in the order of their imports; odd forms refused',
    () => {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kr-bundle-'));
      const out = path.join(dir, 'page.js');
      execFileSync('python3', [path.join(pageDir, 'bundle.py'), path.join(pageDir, 'script/main.mjs'), out]);
      const text = fs.readFileSync(out, 'utf8');
      assert.ok(!/^\s*(import|export)\b/m.test(text));
      const order = [...text.matchAll(/^\/\/ --- (\S+) ---$/gm)].map((m) => m[1]);
      assert.deepEqual([...order].sort(), fs.readdirSync(path.join(pageDir, 'script')).sort());
      assert.equal(order.at(-1), 'main.mjs');
      assert.ok(order.indexOf('store.mjs') < order.indexOf('language.mjs'));
      fs.writeFileSync(path.join(dir, 'a.mjs'), "export default 1;\n");
      assert.throws(() => execFileSync('python3', [path.join(pageDir, 'bundle.py'),
        path.join(dir, 'a.mjs'), out], { stdio: 'pipe' }));
      fs.rmSync(dir, { recursive: true, force: true });
    });
});
