// The canvas's scale: the largest whole multiple of the picture that fits, in device pixels,
// unless the player asked it to fill the room or the picture is smaller than the room.
import { kept, keep } from './store.mjs';

const kFillKey = 'kalmaritari.fill';

// The picture's size in CSS pixels for `room` (CSS pixels) at `ratio` device pixels each.
// A phone's screen is small for its pixels: a whole multiple only when it wastes little.
export function pictureSize({ width, height, roomWidth, roomHeight, ratio, fill, touch }) {
  const fit = Math.max(0, Math.min((roomWidth * ratio) / width, (roomHeight * ratio) / height));
  const whole = Math.floor(fit);
  const crisp = fit >= 1 && !fill && (!touch || whole / fit >= 0.85);
  const scale = crisp ? whole : fit;
  return { width: (width * scale) / ratio, height: (height * scale) / ratio };
}

export function filling() {
  return kept(kFillKey) === '1';
}

// Lays the canvas out now and on every resize; `page.laidOut` hears of each layout.
export function setupScale(page) {
  const { canvas, fillButton } = page.elements;
  // The notch's and the rounded corners' margins (the body's padding; none on a desktop).
  function safeArea() {
    const style = getComputedStyle(document.body);
    return {
      width: parseFloat(style.paddingLeft) + parseFloat(style.paddingRight) || 0,
      height: parseFloat(style.paddingTop) + parseFloat(style.paddingBottom) || 0,
    };
  }
  // A phone in landscape has no height to spare for the notes.
  const kLowHeight = 500;
  function layout() {
    const safe = safeArea();
    const { controls, focusNote, message } = page.elements;
    const root = document.documentElement;
    root.classList.remove('notes-over');
    const notes = focusNote.getBoundingClientRect().height + message.getBoundingClientRect().height;
    const room = window.innerHeight - safe.height - controls.getBoundingClientRect().height;
    const size = (roomHeight) => pictureSize({
      width: canvas.width,
      height: canvas.height,
      roomWidth: window.innerWidth - safe.width,
      roomHeight,
      ratio: window.devicePixelRatio || 1,
      fill: filling(),
      touch: page.touch,
    });
    // The notes lie over the picture where under it they would push it below a whole
    // multiple that fits without them.
    let chosen = size(room - notes);
    const without = size(room);
    if (window.innerHeight <= kLowHeight ||
        (!filling() && without.height > chosen.height && isWhole(without, canvas))) {
      root.classList.add('notes-over');
      chosen = without;
    }
    canvas.style.width = chosen.width + 'px';
    canvas.style.height = chosen.height + 'px';
    fillButton.setAttribute('aria-pressed', filling() ? 'true' : 'false');
    page.laidOut(chosen);
  }
  // Whether `size` is the picture at a whole multiple of device pixels.
  function isWhole(size, picture) {
    const scale = (size.width * (window.devicePixelRatio || 1)) / picture.width;
    return Math.abs(scale - Math.round(scale)) < 1e-6 && scale >= 1;
  }
  window.addEventListener('resize', () => page.layout());
  fillButton.addEventListener('click', () => {
    keep(kFillKey, filling() ? null : '1');
    page.layout();
    page.focusGame();
  });
  return layout;
}
