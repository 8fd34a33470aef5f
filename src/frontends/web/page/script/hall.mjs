// The page's hall of fame: every career played here to the game's own end, kept in the
// browser's IndexedDB with its recording, ranked and shown as the native hall is. A
// recording opened or dropped on the page is played back.
const kDatabase = 'kalmaritari';
const kStore = 'hall';

// Retired careers first, by their money at the end; then bankruptcies by the age reached;
// ties by the earlier end.
export function hallOrder(a, b) {
  const retired = (e) => (e.ending === 'retired' ? 1 : 0);
  if (retired(a) !== retired(b)) return retired(b) - retired(a);
  const score = (e) => (e.ending === 'retired' ? e.money : e.age);
  if (score(a) !== score(b)) return score(b) - score(a);
  return a.ended - b.ended;
}

// When an entry ended, as the native table writes it: "2027-01-03 04:05", UTC.
export function utcStamp(seconds) {
  return new Date(seconds * 1000).toISOString().slice(0, 16).replace('T', ' ');
}

// Whether `text` is one of the game's recordings, by its first line.
export function isRecording(text) {
  return /^kalmaritari recording 1\r?\n/.test(text);
}

// The file an entry's recording is saved as: its end and name, in letters any system takes.
export function recordingFileName(entry) {
  const name = String(entry.name).replace(/[^A-Za-z0-9_-]+/g, '_').slice(0, 32) || 'ura';
  return `kalmaritari-${utcStamp(entry.ended).replace(/[^0-9]/g, '')}-${name}.rec`;
}

// IndexedDB, which a private window or a file:// page may refuse: then the hall is empty and
// an entry is lost, the game plays on.
function openDatabase() {
  return new Promise((resolve) => {
    let request;
    try {
      request = indexedDB.open(kDatabase, 1);
    } catch (e) {
      resolve(null);
      return;
    }
    request.onupgradeneeded = () => {
      request.result.createObjectStore(kStore, { autoIncrement: true });
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => resolve(null);
    request.onblocked = () => resolve(null);
  });
}

async function withStore(mode, work) {
  const db = await openDatabase();
  if (!db) return null;
  try {
    return await new Promise((resolve) => {
      const transaction = db.transaction(kStore, mode);
      const result = work(transaction.objectStore(kStore));
      transaction.oncomplete = () => resolve(result.result === undefined ? true : result.result);
      transaction.onerror = () => resolve(null);
      transaction.onabort = () => resolve(null);
    });
  } finally {
    db.close();
  }
}

export function setupHall(page) {
  const { hallButton, hall, hallTable, hallClose, replayButton, replayInput } = page.elements;
  const { KRPage, t } = page;

  async function entries() {
    const all = (await withStore('readonly', (store) => store.getAll())) || [];
    return all.sort(hallOrder);
  }

  function cell(row, text, tag = 'td') {
    const c = document.createElement(tag);
    c.textContent = text; // a name is the player's text, never markup
    row.appendChild(c);
    return c;
  }

  function download(entry) {
    const url = URL.createObjectURL(new Blob([entry.recording], { type: 'text/plain' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = recordingFileName(entry);
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  async function render() {
    const list = await entries();
    KRPage.hall = list;
    hallTable.textContent = '';
    const caption = document.createElement('caption');
    caption.textContent = t('KalmaRitari: kunniagalleria');
    hallTable.appendChild(caption);
    const head = document.createElement('tr');
    for (const h of ['#', 'Nimi', 'Loppu', 'Ikä', 'Rahaa Mk', 'Kk', 'Päättyi (UTC)', 'Kieli',
      'Pelattu', 'Tallenne']) {
      cell(head, h === '#' ? '#' : t(h), 'th').scope = 'col';
    }
    const thead = document.createElement('thead');
    thead.appendChild(head);
    hallTable.appendChild(thead);
    const body = document.createElement('tbody');
    if (!list.length) {
      const row = document.createElement('tr');
      cell(row, t('Kunniagalleria on tyhjä.')).colSpan = 10;
      body.appendChild(row);
    }
    list.forEach((entry, i) => {
      const row = document.createElement('tr');
      cell(row, String(i + 1), 'th').scope = 'row';
      cell(row, entry.name);
      cell(row, t(entry.ending === 'retired' ? 'eläkkeellä' : 'konkurssi'));
      cell(row, String(entry.age));
      cell(row, String(Math.round(entry.money)));
      cell(row, String(entry.months));
      cell(row, utcStamp(entry.ended));
      cell(row, entry.lang);
      cell(row, entry.frontEnd);
      const save = document.createElement('button');
      save.type = 'button';
      save.textContent = t('Tallenna');
      save.setAttribute('aria-label', t('Tallenna tallenne: ') + (i + 1) + '. ' + entry.name);
      save.addEventListener('click', () => download(entry));
      cell(row, '').appendChild(save);
      body.appendChild(row);
    });
    hallTable.appendChild(body);
  }

  // A modal dialog: the page behind it takes no key until it closes (Esc, or its button).
  function show(open) {
    if (open) {
      hall.showModal();
      hallButton.setAttribute('aria-expanded', 'true');
      render();
      hallClose.focus();
    } else {
      hall.close();
    }
  }
  hallButton.addEventListener('click', () => show(!hall.open));
  hallClose.addEventListener('click', () => show(false));
  hall.addEventListener('close', () => {
    hallButton.setAttribute('aria-expanded', 'false');
    page.focusGame();
  });

  // The program's word that a career reached the game's end: its fields with the recording
  // the page kept of it.
  KRPage.finished = (fields) => {
    const entry = { ...fields, frontEnd: 'web', recording: page.currentRecording() };
    KRPage.hallPending = withStore('readwrite', (store) => store.add(entry)).then((added) => {
      if (!added) page.say(t('Selain ei tallentanut uraa kunniagalleriaan.'));
      if (hall.open) return render();
      return null;
    });
  };

  async function replayFile(file) {
    const text = await file.text();
    if (!isRecording(text)) {
      page.say(file.name + t(' ei ole pelin tallenne.'));
      return;
    }
    show(false);
    page.say(t('Toistetaan tallenne ') + file.name + '.');
    page.replay(text);
  }
  replayButton.addEventListener('click', () => replayInput.click());
  replayInput.addEventListener('change', () => {
    const file = (replayInput.files || [])[0];
    replayInput.value = '';
    if (file) replayFile(file);
  });

  return { replayFile, isRecording, render };
}
