// The screen reader's region: each settled screen's new text or all of it, as the player
// chose, with what its wait asks for.
import { kept, keep } from './store.mjs';

const kReaderKey = 'kalmaritari.reader'; // "whole": the region gets the whole screen

// A question's "(K/E)": its two letters, the yes first.
export function questionLetters(line) {
  const m = /^\((\S)\/(\S)\)$/.exec(line.trim());
  return m ? [m[1], m[2]] : null;
}

// What the region says of a screen's `text` (lines, each ended by a newline): at a wait for
// any key that it waits for one, and a question's "(K/E)" as its two choices.
export function spoken(text, anyKey, t) {
  const lines = text.split('\n').filter((l) => l !== '');
  if (anyKey) {
    const last = lines.length ? questionLetters(lines[lines.length - 1]) : null;
    if (last) lines[lines.length - 1] = `${last[0]} ${t('Kyllä')}, ${last[1]} ${t('Ei')}`;
    else lines.push(t('Paina jotain näppäintä.'));
  }
  return lines.join('\n');
}

export function setupReader(page) {
  const { reader, readerWhole } = page.elements;
  readerWhole.checked = kept(kReaderKey) === 'whole';
  readerWhole.addEventListener('change', () => {
    keep(kReaderKey, readerWhole.checked ? 'whole' : 'new');
    page.focusGame();
  });
  return {
    // One update per wait, never per step of an effect, so that each screen is said once.
    read(added, whole, anyKey) {
      reader.textContent = spoken(readerWhole.checked ? whole : added, anyKey, page.t);
    },
    ended() {
      reader.textContent = page.t('Peli on päättynyt: Pelaa uudelleen aloittaa uuden.');
    },
  };
}
