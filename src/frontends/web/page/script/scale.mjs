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
  // The height an element takes from the picture: none where it lies over it.
  const taken = (element) => (getComputedStyle(element).position === 'fixed' ? 0
    : element.getBoundingClientRect().height);
  function layout() {
    const safe = safeArea();
    const { controls, focusNote, message } = page.elements;
    const size = pictureSize({
      width: canvas.width,
      height: canvas.height,
      roomWidth: window.innerWidth - safe.width,
      roomHeight: window.innerHeight - safe.height - taken(controls) - taken(focusNote) -
        taken(message),
      ratio: window.devicePixelRatio || 1,
      fill: filling(),
      touch: page.touch,
    });
    canvas.style.width = size.width + 'px';
    canvas.style.height = size.height + 'px';
    fillButton.setAttribute('aria-pressed', filling() ? 'true' : 'false');
    page.laidOut(size);
  }
  window.addEventListener('resize', () => page.layout());
  fillButton.addEventListener('click', () => {
    keep(kFillKey, filling() ? null : '1');
    page.layout();
    page.focusGame();
  });
  return layout;
}
