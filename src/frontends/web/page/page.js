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
  const langButton = document.getElementById('lang');
  const reader = document.getElementById('reader');
  const readerWhole = document.getElementById('reader-whole');

  const kStorageKey = 'kalmaritari.wordlists';
  const kFillKey = 'kalmaritari.fill';
  const kLangKey = 'kalmaritari.lang';
  const kReaderKey = 'kalmaritari.reader'; // "whole": the region gets the whole screen
  const kListLimit = 1 << 20; // bytes; the game keeps 1000 lines of a list at most anyway
  // Keys the browser keeps even when the game reads them: reload, full screen, developer tools.
  const kBrowserKeys = new Set(['F5', 'F11', 'F12']);

  // --- the language: the player's choice on the page, else the browser's ---

  // The page's own words in each language beside the Finnish, keyed on the Finnish as the
  // game's catalogs are; the game's screens come from its catalog.
  const kPageTexts = {
    en: {
      'KalmaRitari: pelin ruutu, näppäimet menevät tälle':
        'KalmaRitari: the game\'s screen, the keys go here',
      'Pelaa uudelleen': 'Play again',
      'Koko näyttö': 'Full screen',
      'Täytä ikkuna': 'Fill the window',
      'Kuva täyttää ikkunan, vaikka kuvapisteet eivät ole kaikki samankokoisia':
        'The picture fills the window, though its pixels are then not all the same size',
      'Omat sanalistat…': 'Own word lists…',
      'Pelin kuuden listan nimiset .txt-tiedostot; voit myös pudottaa ne sivulle':
        '.txt files named as the game\'s six lists; you can also drop them on the page',
      'Alkuperäiset listat': 'Original lists',
      'Näppäimet eivät nyt mene peliin: napsauta peliä tai palaa siihen sarkaimella.':
        'The keys do not go to the game now: click the game or go back to it with Tab.',
      'Omat listat käytössä: ': 'Own lists in use: ',
      ' ei kelpaa: sanalistat ovat ': ' will not do: the word lists are ',
      ' ja ': ' and ',
      ' on liian suuri (yli ': ' is too large (over ',
      ' kt).': ' KB).',
      ' Ne tulevat voimaan seuraavassa pelissä.': ' They apply from the next game.',
      'Selain ei tallentanut listoja (tila lopussa?).':
        'The browser did not keep the lists (out of space?).',
      'Pelin omat listat palautettu: ne tulevat voimaan seuraavassa pelissä.':
        'The game\'s own lists restored: they apply from the next game.',
      'Peli pysähtyi virheeseen: ': 'The game stopped at an error: ',
      'Peli ei käynnistynyt (': 'The game did not start (',
      ' Tiedostosta avataan kalmaritari.html; index.html tarvitsee palvelimen: ':
        ' From a file, open kalmaritari.html; index.html needs a server: ',
      './scripts/web palvelee kansion.': './scripts/web serves the folder.',
      'selain ei hae tiedostosta ohjelmaa kalmaritari.wasm':
        'the browser does not fetch the program kalmaritari.wasm from a file',
      'In English': 'Suomeksi',
      'Tekstipeli: ruudun teksti luetaan tilarivistä sitä mukaa kuin se tulee. Valitse painamalla suluissa olevaa kirjainta; kirjoitettu vastaus päättyy Enteriin.':
        'A text game: the screen\'s text is read from the status line as it comes. Choose by pressing the letter in brackets; a typed answer ends with Enter.',
      'Ruudunlukijalle koko ruutu': 'The whole screen for a screen reader',
      'Mitä ruudunlukija saa kustakin ruudusta': 'What a screen reader gets of each screen',
    },
  };
  const kLanguages = ['fi', 'en'];

  function chosenLanguage() {
    const asked = new URLSearchParams(location.search).get('lang');
    if (kLanguages.includes(asked)) return asked;
    try {
      const kept = localStorage.getItem(kLangKey);
      if (kLanguages.includes(kept)) return kept;
    } catch (e) {
      // Storage off: the browser's language.
    }
    for (const tag of navigator.languages || [navigator.language || '']) {
      const primary = String(tag).toLowerCase().split('-')[0];
      if (kLanguages.includes(primary)) return primary;
    }
    return 'fi';
  }
  const language = chosenLanguage();
  function t(finnish) {
    const texts = kPageTexts[language];
    return (texts && texts[finnish]) || finnish;
  }

  // The page's static words, and the switch to the other language: the page loads anew in
  // it (an address's ?lang= comes first, then the choice kept, then the browser's).
  document.documentElement.lang = language;
  for (const element of document.querySelectorAll('#bar button, #bar label, #focus-note, #howto')) {
    for (const node of element.childNodes) {
      if (node.nodeType === Node.TEXT_NODE && node.textContent.trim()) {
        node.textContent = t(node.textContent);
      }
    }
    if (element.title) element.title = t(element.title);
  }
  canvas.setAttribute('aria-label', t(canvas.getAttribute('aria-label')));
  const otherLanguage = language === 'fi' ? 'en' : 'fi';
  langButton.lang = otherLanguage;
  langButton.addEventListener('click', () => {
    try {
      localStorage.setItem(kLangKey, otherLanguage);
    } catch (e) {
      // Storage off: the address alone carries the choice.
    }
    location.search = '?lang=' + otherLanguage;
  });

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
    return names.length ? t('Omat listat käytössä: ') + names.join(', ') + '.' : '';
  }

  async function addLists(files) {
    const names = wordListNames();
    const lists = storedLists();
    const lines = [];
    let taken = 0;
    for (const file of files) {
      const name = names.find((n) => n.toLowerCase() === file.name.toLowerCase());
      if (!name) {
        lines.push(file.name + t(' ei kelpaa: sanalistat ovat ') + names.slice(0, -1).join(', ') +
          t(' ja ') + names[names.length - 1] + '.');
        continue;
      }
      if (file.size > kListLimit) {
        lines.push(file.name + t(' on liian suuri (yli ') + kListLimit / 1024 + t(' kt).'));
        continue;
      }
      lists[name] = bytesToString(new Uint8Array(await file.arrayBuffer()));
      taken++;
    }
    if (taken) {
      if (storeLists(lists)) lines.push(describeOwnLists() + t(' Ne tulevat voimaan seuraavassa pelissä.'));
      else lines.push(t('Selain ei tallentanut listoja (tila lopussa?).'));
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
    say(t('Pelin omat listat palautettu: ne tulevat voimaan seuraavassa pelissä.'));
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
    Module.ccall('kr_run', 'number', ['string'], [language], { async: true }).then(
      (status) => endRun(status),
      (error) => {
        endRun(1);
        say(t('Peli pysähtyi virheeseen: ') + error);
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
    say(t('Peli ei käynnistynyt (') + what + ').' + (location.protocol === 'file:'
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
