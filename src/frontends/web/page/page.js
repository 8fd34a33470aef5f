// The page's side of the browser build: the canvas, the keys, the bell, the clock, the
// player's own word lists and the runs. The program (kalmaritari.js) calls in through
// library.js; this file loads first and sets up `Module` for it.
'use strict';

var Module = {};

(function () {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const bar = document.getElementById('bar');
  const focusNote = document.getElementById('focus-note');
  const message = document.getElementById('message');
  const againButton = document.getElementById('again');
  const listInput = document.getElementById('lists');
  const resetButton = document.getElementById('reset-lists');
  const fullscreenButton = document.getElementById('fullscreen');
  const fillButton = document.getElementById('fill');
  const listLabel = document.getElementById('lists-label');
  const reader = document.getElementById('reader');
  const readerWhole = document.getElementById('reader-whole');

  const kStorageKey = 'kalmaritari.wordlists';
  const kFillKey = 'kalmaritari.fill';
  const kReaderKey = 'kalmaritari.reader'; // "whole": the region gets the whole screen
  const kListLimit = 1 << 20; // bytes; the game keeps 1000 lines of a list at most anyway
  // Keys the browser keeps even when the game reads them: reload, full screen, developer tools.
  const kBrowserKeys = new Set(['F5', 'F11', 'F12']);

  let wakeProgram = null; // set while the program waits for input
  let wakeTimer = 0;
  let audio = null;
  let keyBuffer = 0;
  let codeBuffer = 0;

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

    sleepForInput(milliseconds, wakeUp) {
      wakeProgram = wakeUp;
      if (milliseconds >= 0) wakeTimer = setTimeout(wake, milliseconds);
    },
    waiting(unlimited) {
      if (!unlimited) return;
      KRPage.waits++;
      if (KRPage.firstWaitAt === null) KRPage.firstWaitAt = performance.now();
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
      context.putImageData(new ImageData(pixels, width, height), 0, 0, x, y, rectWidth,
                           rectHeight);
    },
    // Local time of day in hundredths of a second.
    clock() {
      const d = new Date();
      return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 100 +
        Math.floor(d.getMilliseconds() / 10);
    },
    bell() {
      if (!audio || audio.state !== 'running') return;
      try {
        const tone = audio.createOscillator();
        const gain = audio.createGain();
        tone.type = 'square';
        tone.frequency.value = 880;
        gain.gain.value = 0.08;
        tone.connect(gain).connect(audio.destination);
        tone.start();
        tone.stop(audio.currentTime + 0.12);
      } catch (e) {
        // No sound: the bell is silent.
      }
    },
    report(line) {
      say(line);
    },
    // A settled screen: what it adds, and all of it. One update per wait, never per step of
    // an effect, so that a screen reader says each screen once.
    read(added, whole) {
      reader.textContent = readerWhole.checked ? whole : added;
    },
    // Ends the run as a terminal's hang-up would.
    closeInput() {
      Module._kr_close_input();
      wake();
    },
  });

  function wake() {
    clearTimeout(wakeTimer);
    const resume = wakeProgram;
    wakeProgram = null;
    if (resume) resume();
  }

  function say(line) {
    message.textContent = line;
  }

  // --- the canvas: the largest whole multiple of the picture that fits, in device pixels ---

  // Whether the player asked for the picture to fill the room, by an uneven multiple.
  function filling() {
    try {
      return localStorage.getItem(kFillKey) === '1';
    } catch (e) {
      return false;
    }
  }

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const room = Math.max(0, window.innerHeight - bar.offsetHeight - focusNote.offsetHeight -
      message.offsetHeight);
    const fit = Math.min((window.innerWidth * ratio) / canvas.width, (room * ratio) / canvas.height);
    // Smaller than the picture, or when asked: fit, not crisp (still without blending).
    const scale = fit >= 1 && !filling() ? Math.floor(fit) : fit;
    canvas.style.width = (canvas.width * scale) / ratio + 'px';
    canvas.style.height = (canvas.height * scale) / ratio + 'px';
    fillButton.setAttribute('aria-pressed', filling() ? 'true' : 'false');
  }
  window.addEventListener('resize', layout);

  fillButton.addEventListener('click', () => {
    try {
      if (filling()) localStorage.removeItem(kFillKey);
      else localStorage.setItem(kFillKey, '1');
    } catch (e) {
      // Storage off: the whole multiples stay.
    }
    layout();
    canvas.focus();
  });

  fullscreenButton.addEventListener('click', () => {
    const stage = document.documentElement;
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
    canvas.focus();
  });

  // --- keys ---

  function startAudio() {
    try {
      if (!audio) {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (Context) audio = new Context();
      }
      if (audio && audio.state === 'suspended') audio.resume().catch(() => {});
    } catch (e) {
      audio = null;
    }
  }

  canvas.addEventListener('keydown', (event) => {
    startAudio(); // browsers allow sound only after the player has done something
    // Tab and Shift+Tab are the browser's, to reach the buttons: the game asks for no Tab.
    if (event.key === 'Tab') return;
    // Between runs the keys are the browser's: Tab reaches "Pelaa uudelleen".
    if (!KRPage.running) return;
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) |
      (event.altKey ? 4 : 0) | (event.metaKey ? 8 : 0) | (event.repeat ? 16 : 0);
    Module.stringToUTF8(event.key, keyBuffer, 64);
    Module.stringToUTF8(event.code, codeBuffer, 64);
    // Called directly, not through ccall: ccall would wait for the sleeping run to finish.
    if (!Module._kr_key(keyBuffer, codeBuffer, modifiers)) return;
    // With Ctrl the browser acts too, so that its reload and other shortcuts keep working.
    if (!kBrowserKeys.has(event.key) && !event.ctrlKey) event.preventDefault();
    wake();
  });

  canvas.addEventListener('mousedown', () => canvas.focus());
  canvas.addEventListener('blur', () => focusNote.classList.remove('away'));
  canvas.addEventListener('focus', () => focusNote.classList.add('away'));

  // --- the screen reader's region: new text or the whole screen, as the player chose ---

  try {
    readerWhole.checked = localStorage.getItem(kReaderKey) === 'whole';
  } catch (e) {
    // No storage (a private window, file://): the default, new text.
  }
  readerWhole.addEventListener('change', () => {
    try {
      localStorage.setItem(kReaderKey, readerWhole.checked ? 'whole' : 'new');
    } catch (e) {
      // Not remembered, but it holds for this visit.
    }
    canvas.focus();
  });

  // --- the player's own word lists: kept in the browser, written for the loader each run ---

  function wordListNames() {
    return Module.UTF8ToString(Module._kr_word_list_names()).split('\n').filter((n) => n);
  }

  // The lists kept from earlier visits: { shipped name: bytes as a string }; whatever else
  // storage holds there is ignored.
  function storedLists() {
    const lists = {};
    try {
      const kept = JSON.parse(localStorage.getItem(kStorageKey) || '{}');
      const names = wordListNames();
      for (const name of Object.keys(kept || {})) {
        if (names.includes(name) && typeof kept[name] === 'string') lists[name] = kept[name];
      }
    } catch (e) {
      // Storage off or unreadable: the shipped lists.
    }
    return lists;
  }

  function storeLists(lists) {
    try {
      if (Object.keys(lists).length) localStorage.setItem(kStorageKey, JSON.stringify(lists));
      else localStorage.removeItem(kStorageKey);
      return true;
    } catch (e) {
      return false;
    }
  }

  // Bytes as a string of char codes 0-255, which storage keeps unchanged.
  function bytesToString(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return s;
  }

  function stringToBytes(s) {
    const bytes = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i) & 0xff;
    return bytes;
  }

  function writePlayerLists() {
    const FS = Module.FS;
    const dir = '/player';
    if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
    for (const name of FS.readdir(dir)) {
      if (name !== '.' && name !== '..') FS.unlink(dir + '/' + name);
    }
    const lists = storedLists();
    for (const name of Object.keys(lists)) FS.writeFile(dir + '/' + name, stringToBytes(lists[name]));
  }

  function describeOwnLists() {
    const names = Object.keys(storedLists());
    return names.length ? 'Omat listat käytössä: ' + names.join(', ') + '.' : '';
  }

  async function addLists(files) {
    const names = wordListNames();
    const lists = storedLists();
    const lines = [];
    let taken = 0;
    for (const file of files) {
      const name = names.find((n) => n.toLowerCase() === file.name.toLowerCase());
      if (!name) {
        lines.push(file.name + ' ei kelpaa: sanalistat ovat ' + names.slice(0, -1).join(', ') +
          ' ja ' + names[names.length - 1] + '.');
        continue;
      }
      if (file.size > kListLimit) {
        lines.push(file.name + ' on liian suuri (yli ' + kListLimit / 1024 + ' kt).');
        continue;
      }
      lists[name] = bytesToString(new Uint8Array(await file.arrayBuffer()));
      taken++;
    }
    if (taken) {
      if (storeLists(lists)) lines.push(describeOwnLists() + ' Ne tulevat voimaan seuraavassa pelissä.');
      else lines.push('Selain ei tallentanut listoja (tila lopussa?).');
    }
    say(lines.join(' '));
    canvas.focus();
  }

  // The file picker's label is a button for the keyboard too.
  listLabel.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    listInput.click();
  });

  listInput.addEventListener('change', () => {
    const files = Array.from(listInput.files || []);
    listInput.value = '';
    if (files.length) addLists(files);
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    const files = Array.from((event.dataTransfer && event.dataTransfer.files) || []);
    if (files.length) addLists(files);
  });
  resetButton.addEventListener('click', () => {
    storeLists({});
    say('Pelin omat listat palautettu: ne tulevat voimaan seuraavassa pelissä.');
    canvas.focus();
  });

  // --- runs ---

  function startRun() {
    againButton.hidden = true;
    writePlayerLists();
    KRPage.runs++;
    KRPage.waits = 0;
    KRPage.running = true;
    KRPage.exitStatus = null;
    canvas.focus();
    Module.ccall('kr_run', 'number', [], [], { async: true }).then(
      (status) => endRun(status),
      (error) => {
        endRun(1);
        say('Peli pysähtyi virheeseen: ' + error);
      });
  }

  // The canvas keeps the last picture (a bankruptcy's line stays readable). The focus stays
  // where it is: on the button, the key that ended the run would start the next one.
  function endRun(status) {
    KRPage.running = false;
    KRPage.exitStatus = status;
    againButton.hidden = false;
  }

  againButton.addEventListener('click', startRun);

  // The program stopped for good (it could not load, or failed): no new run can start.
  function failedToStart(what) {
    KRPage.running = false;
    KRPage.exitStatus = 1;
    say('Peli ei käynnistynyt (' + what + ').' + (location.protocol === 'file:'
      ? ' Tiedostosta avataan kalmaritari.html; index.html tarvitsee palvelimen: ' +
        './scripts/web palvelee kansion.'
      : ''));
  }
  Module.onAbort = failedToStart;
  // From disk a browser will not fetch the program beside the page, and says nothing to the
  // page when it refuses (kalmaritari.html carries the program inside). Said at once; a
  // browser that fetches it after all starts the game, which puts its own line here.
  document.addEventListener('DOMContentLoaded', () => {
    if (location.protocol === 'file:' && !Module.calledRun &&
        document.querySelector('script[src="kalmaritari.js"]')) {
      failedToStart('selain ei hae tiedostosta ohjelmaa kalmaritari.wasm');
    }
  });

  // The tab's icon: the game's own, drawn by its rasterizer.
  function showIcon() {
    const size = 16;
    const pixels = Module.HEAPU8.slice(Module._kr_icon_rgba(), Module._kr_icon_rgba() +
      size * size * 4);
    const drawn = document.createElement('canvas');
    drawn.width = drawn.height = size;
    drawn.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(pixels.buffer), size,
      size), 0, 0);
    document.getElementById('icon').href = drawn.toDataURL('image/png');
  }

  Module.onRuntimeInitialized = () => {
    showIcon();
    keyBuffer = Module._malloc(64);
    codeBuffer = Module._malloc(64);
    say(describeOwnLists());
    startRun();
  };

  layout();
  canvas.focus();
})();
