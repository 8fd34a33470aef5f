// The page's side of the browser build, made into page.js (bundle.py): it sets up `Module`
// for the program (kalmaritari.js, which loads after it) and `KRPage`, which the program's
// imports (library.js) call. Each concern is a module of its own; this one ties them.
import { setupLanguage } from './language.mjs';
import { setupScale } from './scale.mjs';
import { setupKeys } from './keys.mjs';
import { setupTouch } from './touch.mjs';
import { setupReader } from './reader.mjs';
import { setupLists } from './lists.mjs';
import { setupRuns } from './runs.mjs';
import { setupTextView } from './textview.mjs';
import { setupHall } from './hall.mjs';

const Module = (window.Module = {});
const byId = (id) => document.getElementById(id);
const elements = {
  canvas: byId('screen'), controls: byId('controls'), bar: byId('bar'),
  focusNote: byId('focus-note'), message: byId('message'), againButton: byId('again'),
  continueButton: byId('continue'), listInput: byId('lists'), listButton: byId('lists-button'),
  resetButton: byId('reset-lists'), fullscreenButton: byId('fullscreen'), fillButton: byId('fill'),
  langButton: byId('lang'), viewButton: byId('view'), touchKeys: byId('touch-keys'),
  typing: byId('typing'), keyboardButton: byId('keyboard'), reader: byId('reader'),
  readerWhole: byId('reader-whole'), view: byId('text-view'), viewText: byId('view-text'),
  viewLine: byId('view-line'), viewPrompt: byId('view-prompt'), viewField: byId('view-field'),
  viewActions: byId('view-actions'), hallButton: byId('hall-button'), hall: byId('hall'),
  hallTable: byId('hall-table'), hallClose: byId('hall-close'), replayButton: byId('replay-button'),
  replayInput: byId('replay-file'),
};
const { canvas, focusNote, message } = elements;
const context = canvas.getContext('2d', { alpha: false });

let wakeProgram = null; // set while the program waits for input
let wakeTimer = 0;

function wake() {
  clearTimeout(wakeTimer);
  const resume = wakeProgram;
  wakeProgram = null;
  if (resume) resume();
}

// What the tests and a curious maintainer can watch: runs started, waits for a key without
// a time limit begun in this run, whether a run is going, the exit status of the last one,
// and when (ms after navigation) the first picture was shown and the first wait began.
const KRPage = (window.KRPage = {
  runs: 0,
  waits: 0,
  running: false,
  exitStatus: null,
  firstFrameAt: null,
  firstWaitAt: null,
});

const { language, t } = setupLanguage(document, elements.langButton);
// A phone or a tablet: the picture takes taps, and a row of keys a soft keyboard lacks.
const touch = navigator.maxTouchPoints > 0;
document.documentElement.classList.toggle('touch', touch);

const page = {
  Module, KRPage, elements, language, t, touch, wake,
  say(line) {
    message.textContent = line;
  },
};

const layout = setupScale(page);
const keys = setupKeys(page);
const textView = setupTextView(page, keys);
const touchInput = setupTouch(page, keys);
const reader = setupReader(page);
const lists = setupLists(page);

// Where the keys go to the game: the text view (its field while a line is typed) or the
// canvas.
function inGame(element) {
  return element === canvas || element === elements.typing || elements.view.contains(element);
}

// The note says when the keys do not reach the game, in the words of the screen at hand,
// and that a run has ended.
function showNote() {
  const ended = !KRPage.running && KRPage.runs > 0;
  focusNote.textContent = ended ? t('Peli on päättynyt: Pelaa uudelleen aloittaa uuden.')
    : touch ? t('Napauta peliä, niin kosketukset menevät taas siihen.')
      : t('Näppäimet eivät nyt mene peliin: napsauta peliä tai palaa siihen sarkaimella.');
  focusNote.classList.toggle('away', !ended && inGame(document.activeElement));
}
document.addEventListener('focusin', showNote);
document.addEventListener('focusout', () => setTimeout(showNote, 0));

Object.assign(page, {
  layout,
  laidOut: (size) => textView.laidOut(size),
  focusGame() {
    if (textView.shown()) textView.focus();
    else canvas.focus();
  },
  raiseTextField: () => textView.raiseField(),
  textViewShown: () => textView.shown(),
  pressNamed(key) {
    if (!textView.pressNamed(key)) keys.pressKey(key, key, 0);
  },
  runStarted() {
    textView.started();
    showNote();
    page.focusGame();
  },
  runEnded() {
    textView.ended();
    reader.ended();
    showNote();
  },
});

Object.assign(KRPage, {
  sleepForInput(milliseconds, wakeUp) {
    wakeProgram = wakeUp;
    if (milliseconds >= 0) wakeTimer = setTimeout(wake, milliseconds);
  },
  waiting(unlimited) {
    textView.waiting();
    if (Module._kr_line_open()) touchInput.lineOpened();
    if (!unlimited) return;
    KRPage.waits++;
    if (KRPage.firstWaitAt === null) KRPage.firstWaitAt = performance.now();
  },
  // An effect's step is held for a moment: the canvas shows it.
  holding() {
    textView.holding();
  },
  // The picture is width x height; only the rectangle at (x, y) of it has changed.
  show(rgba, width, height, x, y, rectWidth, rectHeight) {
    if (KRPage.firstFrameAt === null) KRPage.firstFrameAt = performance.now();
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      layout();
    }
    // A view of the program's memory, not a copy: putImageData copies it anyway.
    const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
    context.putImageData(new ImageData(pixels, width, height), 0, 0, x, y, rectWidth, rectHeight);
  },
  // Local time of day in hundredths of a second.
  clock() {
    const d = new Date();
    return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 100 +
      Math.floor(d.getMilliseconds() / 10);
  },
  bell: keys.bell,
  report: (words, detail) => page.say(t(words) + detail),
  read: reader.read,
  // Ends the run as a terminal's hang-up would.
  closeInput() {
    Module._kr_close_input();
    wake();
  },
});

const runs = setupRuns(page, lists);
const hall = setupHall(page);
Object.assign(page, { replayFile: hall.replayFile, isRecording: hall.isRecording });

canvas.addEventListener('mousedown', () => canvas.focus());

// The settings close once one is chosen (a check box stays, to be seen changed).
const settings = byId('settings');
for (const button of settings.querySelectorAll('button')) {
  button.addEventListener('click', () => {
    settings.open = false;
  });
}

elements.fullscreenButton.addEventListener('click', () => {
  const stage = document.documentElement;
  if (document.fullscreenElement) document.exitFullscreen();
  else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  page.focusGame();
});

// The program stopped for good (it could not load, or failed): no new run can start.
function failedToStart(what) {
  KRPage.running = false;
  KRPage.exitStatus = 1;
  page.say(t('Peli ei käynnistynyt (') + what + ').' + (location.protocol === 'file:'
    ? t(' Tiedostosta avataan kalmaritari.html; index.html tarvitsee palvelimen: ') +
      t('./scripts/web palvelee kansion.')
    : ''));
}
Module.onAbort = failedToStart;
// From disk a browser will not fetch the program beside the page, and says nothing to the
// page when it refuses (kalmaritari.html carries the program inside). Said at once; a
// browser that fetches it after all starts the game, which puts its own line here.
document.addEventListener('DOMContentLoaded', () => {
  if (location.protocol === 'file:' && !Module.calledRun &&
      document.querySelector('script[src="kalmaritari.js"]')) {
    failedToStart(t('selain ei hae tiedostosta ohjelmaa kalmaritari.wasm'));
  }
});

// The tab's icon: the game's own, drawn by its rasterizer.
function showIcon() {
  const size = 16;
  const at = Module._kr_icon_rgba();
  const pixels = Module.HEAPU8.slice(at, at + size * size * 4);
  const drawn = document.createElement('canvas');
  drawn.width = drawn.height = size;
  drawn.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(pixels.buffer), size,
    size), 0, 0);
  byId('icon').href = drawn.toDataURL('image/png');
}

Module.onRuntimeInitialized = () => {
  showIcon();
  page.say(lists.describeOwnLists());
  runs.startFirst();
  // Installed, the page opens without a network: the worker keeps this version's files.
  // Registered once the program is here, so that its fetches never slow the first visit;
  // the single file from disk needs none.
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }
};

layout();
page.focusGame();
