// Keys to the game, the bell and the sound that browsers allow only after the player did
// something.

// Keys the browser keeps even when the game reads them: reload, full screen, developer tools.
const kBrowserKeys = new Set(['F5', 'F11', 'F12']);

// KeyboardEvent's flags as the program takes them.
export function modifierBits(event) {
  return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
    (event.metaKey ? 8 : 0) | (event.repeat ? 16 : 0);
}

export function setupKeys(page) {
  let audio = null;
  let keyBuffer = 0;
  let codeBuffer = 0;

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

  function bell() {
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
  }

  // One key to the game (KeyboardEvent's key, code and flags); true when the game takes it.
  function pressKey(key, code, modifiers) {
    if (!page.KRPage.running) return false;
    const Module = page.Module;
    if (!keyBuffer) {
      keyBuffer = Module._malloc(64);
      codeBuffer = Module._malloc(64);
    }
    Module.stringToUTF8(key, keyBuffer, 64);
    Module.stringToUTF8(code, codeBuffer, 64);
    // Called directly, not through ccall: ccall would wait for the sleeping run to finish.
    if (!Module._kr_key(keyBuffer, codeBuffer, modifiers)) return false;
    page.wake();
    return true;
  }

  // A letter as the keyboard would give it.
  function pressLetter(letter) {
    const upper = letter.toUpperCase();
    return pressKey(letter.toLowerCase(), /^[A-Z]$/.test(upper) ? 'Key' + upper : '', 0);
  }

  function onKeyDown(event) {
    startAudio();
    // Tab and Shift+Tab are the browser's, to reach the buttons: the game asks for no Tab.
    if (event.key === 'Tab') return;
    // Between runs the keys are the browser's: Tab reaches "Pelaa uudelleen".
    if (!page.KRPage.running) return;
    if (!pressKey(event.key, event.code, modifierBits(event))) return;
    // With Ctrl the browser acts too, so that its reload and other shortcuts keep working.
    if (!kBrowserKeys.has(event.key) && !event.ctrlKey) event.preventDefault();
  }
  page.elements.canvas.addEventListener('keydown', onKeyDown);

  return { pressKey, pressLetter, onKeyDown, startAudio, bell };
}
