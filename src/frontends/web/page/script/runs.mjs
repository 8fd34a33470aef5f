// Runs: each started by the program's kr_run, and the last unfinished one kept in the browser
// to be continued.
import { kept, keep } from './store.mjs';

const kRunKey = 'kalmaritari.run'; // the last unfinished run's recording, as it grows
const kContinueKey = 'kalmaritari.continue'; // (this tab's session) the next load continues it

// The farewell: the last line "e", not after an input that closed ("x N").
export function playedToItsEnd(text) {
  const lines = text.split('\n').map((l) => l.replace(/\r$/, '')).filter((l) => l && l[0] !== '#');
  return lines.length > 0 && lines[lines.length - 1] === 'e' &&
    !(lines.length > 1 && /^x /.test(lines[lines.length - 2]));
}

export function setupRuns(page, lists) {
  const { againButton, continueButton } = page.elements;
  const { KRPage, t } = page;

  // The run's recording grows as the program writes it, before each frame and each wait. A
  // new run replaces the one kept from its first key on (until then it can still be
  // continued); a run that ended with the farewell is over, and nothing is kept.
  let recording = '';
  let keeping = false;

  const keptRun = () => kept(kRunKey) || '';

  KRPage.record = (text, replace) => {
    recording = replace ? text : recording + text;
    if (!keeping && (replace || /\nk /.test(recording))) {
      keeping = true;
      continueButton.hidden = true;
    }
    if (!keeping) return;
    // Out of room: the run plays on, no longer kept.
    keep(kRunKey, playedToItsEnd(recording) ? null : recording);
  };

  function showContinue() {
    const run = keptRun();
    continueButton.hidden = keeping || !run || playedToItsEnd(run);
  }

  // The page loads anew and its first run takes up the one kept.
  continueButton.addEventListener('click', () => {
    if (keep(kContinueKey, '1', true)) location.reload();
  });

  function continuing() {
    const asked = kept(kContinueKey, true) === '1';
    keep(kContinueKey, null, true);
    return asked;
  }

  // The run's recording as the program wrote it so far: whole once the run has ended.
  page.currentRecording = () => recording;

  let pendingReplay = null; // played once the run going has ended
  // A recording played back as --replay plays one: no run of the player's, nothing kept.
  page.replay = (text) => {
    if (KRPage.running) {
      KRPage.closeInput(); // the run going ends as at a hang-up, kept to be continued
      pendingReplay = text;
      return;
    }
    startRun('', text);
  };
  function startRun(resume, replayed) {
    const Module = page.Module;
    againButton.hidden = true;
    lists.writePlayerLists();
    KRPage.runs++;
    KRPage.waits = 0;
    KRPage.running = true;
    KRPage.exitStatus = null;
    KRPage.continued = !!resume;
    KRPage.replaying = !!replayed;
    recording = '';
    keeping = false;
    showContinue();
    page.runStarted();
    // A recording may be larger than the program's stack, where ccall would put a string.
    const text = replayed || resume || '';
    const size = text.length * 3 + 1;
    const taken = Module._malloc(size);
    Module.stringToUTF8(text, taken, size);
    Module.ccall(replayed ? 'kr_replay' : 'kr_run', 'number', ['string', 'number'],
      [page.language, taken], { async: true }).then(
      (status) => {
        Module._free(taken);
        endRun(status);
      },
      (error) => {
        endRun(1);
        page.say(t('Peli pysähtyi virheeseen: ') + error);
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
    page.runEnded();
    if (pendingReplay !== null) {
      const text = pendingReplay;
      pendingReplay = null;
      startRun('', text);
    }
  }

  againButton.addEventListener('click', () => startRun());

  // The first run takes up the kept one when the player asked to continue it.
  function startFirst() {
    const run = keptRun();
    startRun(continuing() && run && !playedToItsEnd(run) ? run : '');
  }

  return { startFirst };
}
