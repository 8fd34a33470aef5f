// The player's own word lists: kept in the browser, written for the program's loader before
// each run.
import { kept, keep } from './store.mjs';

const kStorageKey = 'kalmaritari.wordlists';
const kListLimit = 1 << 20; // bytes; the game keeps 1000 lines of a list at most anyway

// Bytes as a string of char codes 0-255, which storage keeps unchanged.
export function bytesToString(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return s;
}

export function stringToBytes(s) {
  const bytes = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i) & 0xff;
  return bytes;
}

export function setupLists(page) {
  const { listInput, listButton, resetButton } = page.elements;
  const t = page.t;

  function wordListNames() {
    const Module = page.Module;
    return Module.UTF8ToString(Module._kr_word_list_names()).split('\n').filter((n) => n);
  }

  // The lists kept from earlier visits: { shipped name: bytes as a string }; whatever else
  // storage holds there is ignored.
  function storedLists() {
    const lists = {};
    try {
      const stored = JSON.parse(kept(kStorageKey) || '{}');
      const names = wordListNames();
      for (const name of Object.keys(stored || {})) {
        if (names.includes(name) && typeof stored[name] === 'string') lists[name] = stored[name];
      }
    } catch (e) {
      // Unreadable: the shipped lists.
    }
    return lists;
  }

  function storeLists(lists) {
    return keep(kStorageKey, Object.keys(lists).length ? JSON.stringify(lists) : null);
  }

  function writePlayerLists() {
    const FS = page.Module.FS;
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
    page.say(lines.join(' '));
    page.focusGame();
  }

  listButton.addEventListener('click', () => listInput.click());
  listInput.addEventListener('change', () => {
    const files = Array.from(listInput.files || []);
    listInput.value = '';
    if (files.length) addLists(files);
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  // A recording dropped on the page is played back; the other files are lists.
  document.addEventListener('drop', async (event) => {
    event.preventDefault();
    const files = Array.from((event.dataTransfer && event.dataTransfer.files) || []);
    const listFiles = [];
    for (const file of files) {
      if (page.isRecording(await file.slice(0, 64).text())) page.replayFile(file);
      else listFiles.push(file);
    }
    if (listFiles.length) addLists(listFiles);
  });
  resetButton.addEventListener('click', () => {
    storeLists({});
    page.say(t('Pelin omat listat palautettu: ne tulevat voimaan seuraavassa pelissä.'));
    page.focusGame();
  });

  return { writePlayerLists, describeOwnLists };
}
