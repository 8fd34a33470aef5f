// The text view: the screen that waits as HTML text that the page's width wraps, in the
// game's colours (those too dark on the black lifted), its choices as buttons and a typed
// line as a field. A picture (the exit screen, its melt) and an effect's steps show the canvas.
import { kept, keep } from './store.mjs';
import { questionLetters } from './reader.mjs';

const kViewKey = 'kalmaritari.view'; // "text" or "picture"; none: by the picture's size
// Picture rows shorter than this, in CSS pixels, are too small to read: text by default.
export const kSmallestRow = 12;
export const kLeastContrast = 4.5;

// The screen as kr_screen_view() describes it, or null for none.
export function parseView(text) {
  const lines = text.split('\n');
  if (lines.length < 52) return null;
  const [kind, mode, row, column, keys = ''] = lines[0].split(' ');
  const hex = (h) => [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16));
  return {
    kind,
    picture: mode === 'G',
    focus: { row: Number(row), column: Number(column) },
    keys,
    palette: lines[1].split(' ').map(hex),
    rows: lines.slice(2, 27).map((r) => Array.from(r)),
    colours: lines.slice(27, 52).map((r) => Array.from(r, (d) => parseInt(d, 16))),
  };
}

// WCAG's relative luminance and contrast of two [r, g, b] colours (0-255).
function luminance(rgb) {
  const [r, g, b] = rgb.map((v) => {
    const c = v / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

export function contrast(a, b) {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// `rgb` as the text view shows it on `background`: itself where it reads, else mixed toward
// white until it does.
export function lifted(rgb, background) {
  for (let step = 0; step <= 20; step++) {
    const mixed = rgb.map((v) => Math.round(v + ((255 - v) * step) / 20));
    if (contrast(mixed, background) >= kLeastContrast) return mixed;
  }
  return [255, 255, 255];
}

function isBlank(c) {
  return c === ' ' || c === '\u00a0';
}

// A row of box drawing, or of one repeated dash: a rule between parts of the screen.
function isRule(chars) {
  const ink = chars.filter((c) => !isBlank(c));
  if (!ink.length) return false;
  if (ink.every((c) => c >= '\u2500' && c <= '\u259f')) return true;
  return ink.length >= 10 && ink.every((c) => c === ink[0]) && '-=_'.includes(ink[0]);
}

// Runs of one colour in chars [from, to) of a row, blanks around them dropped.
function runsOf(view, row, from, to) {
  const chars = view.rows[row];
  let start = from;
  let end = Math.min(to, chars.length);
  while (start < end && isBlank(chars[start])) start++;
  while (end > start && isBlank(chars[end - 1])) end--;
  const runs = [];
  for (let i = start; i < end; i++) {
    if (chars[i] === '|') continue; // the status rows' edge, not a word
    const colour = view.colours[row][i] ?? 7;
    const last = runs[runs.length - 1];
    if (last && (last.colour === colour || isBlank(chars[i]))) last.text += chars[i];
    else runs.push({ text: chars[i], colour });
  }
  return runs;
}

const textOf = (runs) => runs.map((r) => r.text).join('');

// What the view shows of a screen, top to bottom: { text: runs }, { rule }, { choices:
// [{ letter, label, colour }] }, { line: { prompt, row } } and, for a wait for any key,
// { anyKey } last. `t` gives the page's words (a question's yes and no).
export function blocks(view, t) {
  const out = [];
  const menu = view.kind === 'M';
  const lineRow = view.kind === 'L' ? view.focus.row - 1 : -1;
  let last = -1;
  for (let r = 0; r < view.rows.length; r++) if (view.rows[r].some((c) => !isBlank(c))) last = r;
  for (let r = 0; r < view.rows.length; r++) {
    const chars = view.rows[r];
    if (r === lineRow) {
      out.push({ line: { prompt: textOf(runsOf(view, r, 0, view.focus.column - 1)), row: r } });
      continue;
    }
    if (!chars.some((c) => !isBlank(c))) continue;
    if (isRule(chars)) {
      out.push({ rule: true });
      continue;
    }
    const text = chars.join('');
    if (view.kind === 'K' && r === last) {
      const letters = questionLetters(text);
      if (letters) {
        const colour = view.colours[r][text.indexOf('(')] ?? 7;
        out.push({ choices: [
          { letter: letters[0], label: `${letters[0]} ${t('Kyllä')}`, colour },
          { letter: letters[1], label: `${letters[1]} ${t('Ei')}`, colour }] });
        continue;
      }
    }
    const marks = [];
    if (menu) {
      for (let i = 0; i + 2 < chars.length; i++) {
        if (chars[i] === '(' && chars[i + 2] === ')' && view.keys.includes(chars[i + 1].toUpperCase())) {
          marks.push(i);
        }
      }
    }
    if (!marks.length) {
      out.push({ text: runsOf(view, r, 0, chars.length) });
      continue;
    }
    const before = runsOf(view, r, 0, marks[0]);
    if (before.length) out.push({ text: before });
    out.push({ choices: marks.map((at, i) => ({
      letter: chars[at + 1],
      label: textOf(runsOf(view, r, at, i + 1 < marks.length ? marks[i + 1] : chars.length)),
      colour: view.colours[r][at + 3] ?? view.colours[r][at] ?? 7,
    })) });
  }
  if (view.kind === 'K' && !out.some((b) => b.choices)) out.push({ anyKey: true });
  return out;
}

export function setupTextView(page, keys) {
  const { view: root, viewText, viewLine, viewPrompt, viewField, viewActions, viewButton, canvas } =
    page.elements;
  const t = page.t;
  let pictureRowHeight = Infinity;
  let screen = null; // the screen that waits, as parsed
  let effect = false; // an effect's steps are being shown: the canvas shows them
  let sent = ''; // what the field has given the game of the typed line
  let lineOpen = false;

  const chosen = () => {
    const v = kept(kViewKey);
    return v === 'text' || v === 'picture' ? v : null;
  };
  const wanted = () => (chosen() || (pictureRowHeight < kSmallestRow ? 'text' : 'picture')) === 'text';
  // Shown from the first layout on, empty until the first screen waits, so that nothing moves.
  const shown = () => wanted() && !effect && !(screen && screen.picture);

  function colourOf(index) {
    const palette = screen.palette;
    return 'rgb(' + lifted(palette[index] || [170, 170, 170], palette[0]).join(',') + ')';
  }

  function paint(element, runs) {
    for (const run of runs) {
      const span = document.createElement('span');
      span.textContent = run.text;
      span.style.color = colourOf(run.colour);
      element.append(span);
    }
  }

  function choiceButton(letter, label, colour, key) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'choice';
    button.textContent = label;
    button.style.color = colourOf(colour);
    button.addEventListener('click', () => {
      keys.startAudio();
      if (key) keys.pressKey(key, key === ' ' ? 'Space' : key, 0);
      else keys.pressLetter(letter);
    });
    return button;
  }

  // The field's text to the game: what changed since it was last given, as the keys that
  // make the change (Backspace for each character taken back).
  function sync() {
    const now = Array.from(viewField.value);
    const was = Array.from(sent);
    let same = 0;
    while (same < now.length && same < was.length && now[same] === was[same]) same++;
    sent = now.join('');
    for (let i = same; i < was.length; i++) keys.pressKey('Backspace', 'Backspace', 0);
    for (const c of now.slice(same)) keys.pressKey(c, '', 0);
  }

  function endLine() {
    sync();
    lineOpen = false; // the next line the game opens is a new one
    keys.pressKey('Enter', 'Enter', 0);
  }

  viewField.addEventListener('input', (event) => {
    if (!event.isComposing) sync();
  });
  viewField.addEventListener('compositionend', sync);
  viewField.addEventListener('keydown', (event) => {
    if (event.isComposing || event.keyCode === 229) return;
    if (event.key === 'Enter') {
      event.preventDefault();
      endLine();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      keys.pressKey('Escape', 'Escape', 0);
    }
  });
  // Keys in the view go to the game, but those that press the button that has the focus.
  root.addEventListener('keydown', (event) => {
    if (event.target === viewField) return;
    if (event.target.tagName === 'BUTTON' && (event.key === 'Enter' || event.key === ' ')) return;
    keys.onKeyDown(event);
  });

  function render() {
    const show = shown();
    // The keys stay with the game when the view changes under them.
    const hadFocus = root.contains(document.activeElement) || document.activeElement === canvas;
    root.hidden = !show;
    canvas.hidden = show;
    if (!show && hadFocus && document.activeElement !== canvas) canvas.focus();
    viewButton.textContent = t(wanted() ? 'Kuvana' : 'Tekstinä');
    viewButton.title = t(wanted() ? 'Ruutu kuvana, kuten peli sen piirtää'
      : 'Ruutu tekstinä, jota sivun leveys rivittää, valinnat painikkeina');
    if (!show) return;
    viewText.replaceChildren();
    viewActions.replaceChildren();
    viewLine.hidden = true;
    if (!screen) return; // nothing waits yet
    let line = null;
    let group = null;
    for (const block of blocks(screen, t)) {
      if (block.line) {
        line = block.line;
        continue;
      }
      const target = line ? viewActions : viewText;
      if (block.choices) {
        if (!group) {
          group = document.createElement('div');
          group.className = 'choices';
          target.append(group);
        }
        for (const c of block.choices) group.append(choiceButton(c.letter, c.label, c.colour));
        continue;
      }
      group = null;
      if (block.rule) {
        target.append(document.createElement('hr'));
      } else if (block.text) {
        const p = document.createElement('p');
        paint(p, block.text);
        target.append(p);
      } else if (block.anyKey) {
        const button = choiceButton('', t('Jatka'), 7, ' ');
        button.classList.add('any-key');
        viewActions.append(button);
      }
    }
    viewLine.hidden = !line;
    if (line) {
      const opened = !lineOpen;
      lineOpen = true;
      if (opened) {
        viewField.value = '';
        sent = '';
      }
      // The prompt's row holds what was typed after it: the field shows that.
      viewPrompt.replaceChildren();
      paint(viewPrompt, runsOf(screen, line.row, 0,
        screen.focus.column - 1 - Array.from(sent).length));
      if (opened) viewField.focus({ preventScroll: true });
    } else {
      lineOpen = false;
      if (hadFocus || document.activeElement === document.body) root.focus({ preventScroll: true });
    }
  }

  viewButton.addEventListener('click', () => {
    keep(kViewKey, wanted() ? 'picture' : 'text');
    render();
    page.layout();
    page.focusGame();
  });

  return {
    render,
    shown,
    laidOut(size) {
      pictureRowHeight = size.height / 25;
      render();
    },
    // A wait: the screen that waits is the one to show.
    waiting() {
      effect = false;
      screen = parseView(page.Module.UTF8ToString(page.Module._kr_screen_view()));
      render();
    },
    holding() {
      if (effect) return;
      effect = true;
      render();
    },
    started() {
      screen = null;
      effect = false;
      lineOpen = false;
      render();
    },
    // The run has ended: its last screen stays, with nothing to choose.
    ended() {
      viewActions.replaceChildren();
      viewLine.hidden = true;
      lineOpen = false;
      for (const button of root.querySelectorAll('button')) button.disabled = true;
    },
    // The game's focus in this view: the typed line's field, else the view itself.
    focus() {
      if (!viewLine.hidden) viewField.focus({ preventScroll: true });
      else root.focus({ preventScroll: true });
    },
    raiseField() {
      if (!shown() || viewLine.hidden) return false;
      viewField.focus({ preventScroll: true });
      return true;
    },
    // Enter and Backspace of the touch row act on the field while a line is typed.
    pressNamed(key) {
      if (!shown() || viewLine.hidden) return false;
      if (key === 'Enter') endLine();
      else if (key === 'Backspace') {
        viewField.value = Array.from(viewField.value).slice(0, -1).join('');
        sync();
      } else return false;
      return true;
    },
  };
}
