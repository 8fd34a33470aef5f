// Touch: a tap presses the option under it, a typed line takes the soft keyboard, a long
// press is Esc; a row of the keys that a soft keyboard lacks.

export const kColumns = 80;
export const kRows = 25;
const kLongPressMs = 600;

// The letter of the option at (row, column) of the screen's text, from 0, or ''. An option is
// its "(X)" and the words after it, up to the next option or a wider gap; in a question's
// "(K/E)" the "(K" is K and the "/E)" is E.
export function optionAt(rows, row, column) {
  const line = Array.from(rows[row] || '');
  const text = line.join('');
  const marks = [];
  for (const m of text.matchAll(/\(([^\s()/])(?:\/([^\s()/]))?\)/g)) {
    const at = Array.from(text.slice(0, m.index)).length;
    if (m[2]) {
      marks.push({ at, end: at + 2, letter: m[1] }, { at: at + 2, end: at + 5, letter: m[2] });
    } else {
      marks.push({ at, letter: m[1] });
    }
  }
  for (let i = 0; i < marks.length; i++) {
    let end = marks[i].end;
    if (end === undefined) {
      const next = i + 1 < marks.length ? marks[i + 1].at : line.length;
      end = marks[i].at + 3;
      while (end < next && !(line[end] === ' ' && (line[end + 1] === ' ' || end + 1 >= next))) {
        end++;
      }
    }
    if (column >= marks[i].at && column < end) return marks[i].letter;
  }
  return '';
}

export function setupTouch(page, keys) {
  const { canvas, typing, touchKeys, keyboardButton } = page.elements;
  const { pressKey, pressLetter, onKeyDown, startAudio } = keys;

  function showTap() {
    canvas.classList.add('tapped');
    setTimeout(() => canvas.classList.remove('tapped'), 150);
  }

  // The soft keyboard comes up for a field focused from the player's tap.
  function raiseKeyboard() {
    if (page.raiseTextField()) return;
    typing.value = '';
    typing.focus({ preventScroll: true });
  }

  function tap(clientX, clientY) {
    startAudio();
    if (!page.KRPage.running) return;
    const Module = page.Module;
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
      if (pressLetter(letter)) showTap();
    } else {
      // A wait for any key, or the melt: a tap is a key.
      pressKey(' ', 'Space', 0);
    }
    // The key may have opened a typed line at once: the keyboard comes up within the tap,
    // where a browser lets a field take the focus.
    if (Module._kr_line_open()) raiseKeyboard();
    else if (document.activeElement === typing) page.focusGame();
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
  if (page.touch) touchKeys.hidden = false;
  for (const button of touchKeys.querySelectorAll('button')) {
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
      startAudio();
      if (button === keyboardButton) raiseKeyboard();
      else page.pressNamed(button.dataset.key);
    });
  }

  // A wait that opened a typed line after the tap (an effect first): the keyboard still comes
  // up while the tap's activation lasts.
  return {
    lineOpened() {
      if (!page.touch || page.textViewShown()) return;
      if (navigator.userActivation && !navigator.userActivation.isActive) return;
      raiseKeyboard();
    },
  };
}
