// The page's side of the browser build: the canvas, the keys, the bell, the clock, the
// player's own word lists, the runs and the last unfinished one kept to be continued. The program (kalmaritari.js) calls in through
// library.js; this file loads first and sets up `Module` for it.
'use strict';

var Module = {};

(function () {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  // The page's own elements, by their ids.
  const [bar, focusNote, message, againButton, listInput, resetButton, fullscreenButton,
    fillButton, listLabel, langButton, touchKeys, typing, keyboardButton] = [
    'bar', 'focus-note', 'message', 'again', 'lists', 'reset-lists', 'fullscreen', 'fill',
    'lists-label', 'lang', 'touch-keys', 'typing', 'keyboard',
  ].map((id) => document.getElementById(id));
  // A phone or a tablet: the picture takes taps, and a row of keys a soft keyboard lacks.
  const touch = navigator.maxTouchPoints > 0;
  const [reader, readerWhole] = ['reader', 'reader-whole'].map((id) => document.getElementById(id));
  const continueButton = document.getElementById('continue');

  const kStorageKey = 'kalmaritari.wordlists';
  const kFillKey = 'kalmaritari.fill';
  const kLangKey = 'kalmaritari.lang';
  const kReaderKey = 'kalmaritari.reader'; // "whole": the region gets the whole screen
  const kRunKey = 'kalmaritari.run'; // the last unfinished run's recording, as it grows
  const kContinueKey = 'kalmaritari.continue'; // (this tab's session) the next load continues it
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
      'Jatka viimeistä uraa': 'Continue the last career',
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
      'Näppäimistö': 'Keyboard',
      'Askelpalautin': 'Backspace',
      'Pelin rivi': 'The game\'s line',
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
  for (const element of document.querySelectorAll(
    '#bar button, #bar label, #focus-note, #howto, #touch-keys button')) {
    for (const node of element.childNodes) {
      if (node.nodeType === Node.TEXT_NODE && node.textContent.trim()) {
        node.textContent = t(node.textContent);
      }
    }
    if (element.title) element.title = t(element.title);
  }
  for (const element of document.querySelectorAll('[aria-label]')) {
    element.setAttribute('aria-label', t(element.getAttribute('aria-label')));
  }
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

  // The notch's and the rounded corners' margins (the body's padding; none on a desktop).
  function safeArea() {
    const style = getComputedStyle(document.body);
    return {
      width: parseFloat(style.paddingLeft) + parseFloat(style.paddingRight) || 0,
      height: parseFloat(style.paddingTop) + parseFloat(style.paddingBottom) || 0,
    };
  }

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const safe = safeArea();
    const room = Math.max(0, window.innerHeight - safe.height - bar.offsetHeight -
      focusNote.offsetHeight - message.offsetHeight - touchKeys.offsetHeight);
    const fit = Math.min(((window.innerWidth - safe.width) * ratio) / canvas.width,
      (room * ratio) / canvas.height);
    // Smaller than the picture, or when asked: fit, not crisp (still without blending). A
    // phone's screen is small for its pixels: a whole multiple only when it wastes little.
    const whole = Math.floor(fit);
    const crisp = fit >= 1 && !filling() && (!touch || whole / fit >= 0.85);
    const scale = crisp ? whole : fit;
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

  // One key to the game (KeyboardEvent's key, code and flags); true when the game takes it.
  function pressKey(key, code, modifiers) {
    if (!KRPage.running) return false;
    Module.stringToUTF8(key, keyBuffer, 64);
    Module.stringToUTF8(code, codeBuffer, 64);
    // Called directly, not through ccall: ccall would wait for the sleeping run to finish.
    if (!Module._kr_key(keyBuffer, codeBuffer, modifiers)) return false;
    wake();
    return true;
  }

  function onKeyDown(event) {
    startAudio(); // browsers allow sound only after the player has done something
    // Tab and Shift+Tab are the browser's, to reach the buttons: the game asks for no Tab.
    if (event.key === 'Tab') return;
    // Between runs the keys are the browser's: Tab reaches "Pelaa uudelleen".
    if (!KRPage.running) return;
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) |
      (event.altKey ? 4 : 0) | (event.metaKey ? 8 : 0) | (event.repeat ? 16 : 0);
    if (!pressKey(event.key, event.code, modifiers)) return;
    // With Ctrl the browser acts too, so that its reload and other shortcuts keep working.
    if (!kBrowserKeys.has(event.key) && !event.ctrlKey) event.preventDefault();
  }
  canvas.addEventListener('keydown', onKeyDown);

  // --- touch: a tap presses the option under it, a typed line takes the soft keyboard ---

  const kColumns = 80;
  const kRows = 25;
  const kLongPressMs = 600;

  // The letter of the option at (row, column) of the screen's text, or ''. An option is its
  // "(X)" and the words after it, up to the next option or a wider gap.
  function optionAt(rows, row, column) {
    const line = Array.from(rows[row] || '');
    const text = line.join('');
    const marks = [];
    for (const m of text.matchAll(/\(([^\s()])\)/g)) {
      marks.push({ at: Array.from(text.slice(0, m.index)).length, letter: m[1] });
    }
    for (let i = 0; i < marks.length; i++) {
      const next = i + 1 < marks.length ? marks[i + 1].at : line.length;
      let end = marks[i].at + 3;
      while (end < next && !(line[end] === ' ' && (line[end + 1] === ' ' || end + 1 >= next))) {
        end++;
      }
      if (column >= marks[i].at && column < end) return marks[i].letter;
    }
    return '';
  }

  function showTap() {
    canvas.classList.add('tapped');
    setTimeout(() => canvas.classList.remove('tapped'), 150);
  }

  // The soft keyboard comes up for a field focused from the player's tap.
  function raiseKeyboard() {
    typing.value = '';
    typing.focus({ preventScroll: true });
  }

  function tap(clientX, clientY) {
    startAudio();
    if (!KRPage.running) return;
    if (Module._kr_line_open()) {
      raiseKeyboard();
      return;
    }
    const box = canvas.getBoundingClientRect();
    const column = Math.floor(((clientX - box.left) / box.width) * kColumns);
    const row = Math.floor(((clientY - box.top) / box.height) * kRows);
    const rows = Module.UTF8ToString(Module._kr_screen_text()).split('\n');
    const letter = optionAt(rows, row, column);
    if (letter) {
      const upper = letter.toUpperCase();
      if (pressKey(letter.toLowerCase(), /^[A-Z]$/.test(upper) ? 'Key' + upper : '', 0)) showTap();
    } else {
      // A wait for any key, or the melt: a tap is a key.
      pressKey(' ', 'Space', 0);
    }
    if (document.activeElement === typing) canvas.focus();
  }

  let touchStart = null;
  canvas.addEventListener('touchstart', (event) => {
    // No mouse events after it (the mousedown would take the focus from the soft keyboard),
    // no scroll and no zoom.
    event.preventDefault();
    const point = event.changedTouches[0];
    const start = { x: point.clientX, y: point.clientY, long: false, timer: 0 };
    start.timer = setTimeout(() => {
      start.long = true;
      pressKey('Escape', 'Escape', 0);
    }, kLongPressMs);
    touchStart = start;
  }, { passive: false });
  canvas.addEventListener('touchmove', (event) => event.preventDefault(), { passive: false });
  canvas.addEventListener('touchend', (event) => {
    event.preventDefault();
    const start = touchStart;
    touchStart = null;
    if (!start) return;
    clearTimeout(start.timer);
    if (!start.long) tap(start.x, start.y);
  }, { passive: false });
  canvas.addEventListener('touchcancel', () => {
    if (touchStart) clearTimeout(touchStart.timer);
    touchStart = null;
  });

  // The soft keyboard's text arrives as input events (its keydowns say "Unidentified"): each
  // character is a key; the field is emptied after each so that it never holds a line.
  function typeText(text) {
    for (const c of text) {
      if (c === '\n' || c === '\r') pressKey('Enter', 'Enter', 0);
      else pressKey(c, '', 0);
    }
  }
  typing.addEventListener('input', (event) => {
    if (event.isComposing) return;
    if (event.inputType === 'deleteContentBackward') pressKey('Backspace', 'Backspace', 0);
    else if (event.inputType === 'insertLineBreak') pressKey('Enter', 'Enter', 0);
    else typeText(typing.value);
    typing.value = '';
  });
  typing.addEventListener('compositionend', () => {
    typeText(typing.value);
    typing.value = '';
  });
  // Named keys (a tablet's keyboard, Enter and Backspace of some soft ones) as on the canvas;
  // characters come through the input events.
  typing.addEventListener('keydown', (event) => {
    if (event.key === 'Unidentified' || event.isComposing || event.keyCode === 229) return;
    if ([...event.key].length === 1 && !event.ctrlKey && !event.altKey && !event.metaKey) return;
    onKeyDown(event);
  });

  // The row of keys a soft keyboard lacks; a press keeps the focus where it is, so the soft
  // keyboard stays up.
  if (touch) touchKeys.hidden = false;
  for (const button of touchKeys.querySelectorAll('button')) {
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      startAudio();
      if (button === keyboardButton) raiseKeyboard();
      else pressKey(button.dataset.key, button.dataset.key, 0);
    });
  }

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

  // --- the last unfinished run, kept to be continued ---

  // The run's recording grows as the program writes it, before each frame and each wait. A
  // new run replaces the one kept from its first key on (until then it can still be
  // continued); a run that ended with the farewell is over, and nothing is kept.
  let recording = '';
  let keeping = false;

  function keptRun() {
    try {
      return localStorage.getItem(kRunKey) || '';
    } catch (e) {
      return '';
    }
  }

  // The farewell: the last line "e", not after an input that closed ("x N").
  function playedToItsEnd(text) {
    const lines = text.split('\n').map((l) => l.replace(/\r$/, '')).filter((l) => l && l[0] !== '#');
    return lines.length > 0 && lines[lines.length - 1] === 'e' &&
      !(lines.length > 1 && /^x /.test(lines[lines.length - 2]));
  }

  KRPage.record = (text, replace) => {
    recording = replace ? text : recording + text;
    if (!keeping && (replace || /\nk /.test(recording))) {
      keeping = true;
      continueButton.hidden = true;
    }
    if (!keeping) return;
    try {
      if (playedToItsEnd(recording)) localStorage.removeItem(kRunKey);
      else localStorage.setItem(kRunKey, recording);
    } catch (e) {
      // Out of room: the run plays on, no longer kept.
    }
  };

  function showContinue() {
    const kept = keptRun();
    continueButton.hidden = keeping || !kept || playedToItsEnd(kept);
  }

  // The page loads anew and its first run takes up the one kept.
  continueButton.addEventListener('click', () => {
    try {
      sessionStorage.setItem(kContinueKey, '1');
    } catch (e) {
      return;
    }
    location.reload();
  });

  function continuing() {
    try {
      const asked = sessionStorage.getItem(kContinueKey) === '1';
      sessionStorage.removeItem(kContinueKey);
      return asked;
    } catch (e) {
      return false;
    }
  }

  // --- runs ---

  function startRun(resume) {
    againButton.hidden = true;
    writePlayerLists();
    KRPage.runs++;
    KRPage.waits = 0;
    KRPage.running = true;
    KRPage.exitStatus = null;
    KRPage.continued = !!resume;
    recording = '';
    keeping = false;
    showContinue();
    canvas.focus();
    // A recording may be larger than the program's stack, where ccall would put a string.
    const text = resume || '';
    const size = text.length * 3 + 1;
    const taken = Module._malloc(size);
    Module.stringToUTF8(text, taken, size);
    Module.ccall('kr_run', 'number', ['string', 'number'], [language, taken], { async: true }).then(
      (status) => {
        Module._free(taken);
        endRun(status);
      },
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
    keeping = false;
    showContinue();
  }

  againButton.addEventListener('click', () => startRun());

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
    const kept = keptRun();
    startRun(continuing() && kept && !playedToItsEnd(kept) ? kept : '');
    // Installed, the page opens without a network: the worker keeps this version's files.
    // Registered once the program is here, so that its fetches never slow the first visit;
    // the single file from disk needs none.
    if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
      navigator.serviceWorker.register('sw.js').catch(() => {});
    }
  };

  layout();
  canvas.focus();
})();
