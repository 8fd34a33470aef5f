// The page's language: the player's choice on the page, else the browser's. The page's own
// words in each language beside the Finnish, keyed on the Finnish as the game's catalogs are;
// the game's screens come from its catalog.
import { kept, keep } from './store.mjs';

const kLangKey = 'kalmaritari.lang';

export const kPageTexts = {
  en: {
    'KalmaRitari: pelin ruutu, näppäimet menevät tälle':
      'KalmaRitari: the game\'s screen, the keys go here',
    'KalmaRitari, tekstipeli: palkkatappajan ura kuukausi kuukaudelta. Pelaa selaimessa, myös puhelimella ja ilman verkkoa.':
      'KalmaRitari, a text game: a contract killer\'s career month by month. Play in the browser, on a phone too, and offline.',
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
    'Asetukset': 'Settings',
    'Tekstinä': 'As text',
    'Kuvana': 'As picture',
    'Ruutu tekstinä, jota sivun leveys rivittää, valinnat painikkeina':
      'The screen as text that the page\'s width wraps, the choices as buttons',
    'Ruutu kuvana, kuten peli sen piirtää': 'The screen as a picture, as the game draws it',
    'Pelin ruutu tekstinä': 'The game\'s screen as text',
    'Näppäimet eivät nyt mene peliin: napsauta peliä tai palaa siihen sarkaimella.':
      'The keys do not go to the game now: click the game or go back to it with Tab.',
    'Napauta peliä, niin kosketukset menevät taas siihen.':
      'Tap the game, and your taps go to it again.',
    'Peli on päättynyt: Pelaa uudelleen aloittaa uuden.':
      'The game has ended: Play again starts a new one.',
    'Paina jotain näppäintä.': 'Press a key.',
    'Jatka': 'Continue',
    'Kyllä': 'Yes',
    'Ei': 'No',
    'Kirjoita ja paina Enter': 'Type and press Enter',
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
    'Fonttia ei voi käyttää: ': 'The font cannot be used: ',
    'Kieltä ei voi ladata: ': 'The language cannot be loaded: ',
    'Sanalistoja ei voi ladata: ': 'The word lists cannot be loaded: ',
    'Viimeistä uraa ei voi jatkaa: ': 'The last career cannot be continued: ',
    'Viimeinen ura on pelattu loppuun: jatkettavaa ei ole.':
      'The last career was played to its end: there is nothing to continue.',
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
    'Kunniagalleria': 'Hall of fame',
    'KalmaRitari: kunniagalleria': 'KalmaRitari: hall of fame',
    'Kunniagalleria on tyhjä.': 'The hall of fame is empty.',
    'Nimi': 'Name',
    'Loppu': 'End',
    'Ikä': 'Age',
    'Rahaa Mk': 'Money Mk',
    'Kk': 'Months',
    'Päättyi (UTC)': 'Ended (UTC)',
    'Kieli': 'Lang',
    'Pelattu': 'Played in',
    'Tallenne': 'Recording',
    'eläkkeellä': 'retired',
    'konkurssi': 'bankrupt',
    'Tallenna': 'Save',
    'Tallenna tallenne: ': 'Save the recording: ',
    'Sulje': 'Close',
    'Toista tallenne…': 'Play a recording…',
    'Pelin tallenne (.rec), esimerkiksi kunniagalleriasta tallennettu; voit myös pudottaa sen sivulle':
      'A recording of the game (.rec), such as one saved from the hall of fame; you can also drop it on the page',
    ' ei ole pelin tallenne.': ' is not a recording of the game.',
    'Toistetaan tallenne ': 'Playing back the recording ',
    'Selain ei tallentanut uraa kunniagalleriaan.': 'The browser did not keep the career in the hall of fame.',
    'Tiedosto ei ole pelin tallenne: ': 'The file is not a recording of the game: ',
    'Tallenteen toisto keskeytyi: ': 'The recording\'s playback stopped: ',
  },
};
export const kLanguages = ['fi', 'en'];

// An address's ?lang= comes first, then the choice kept, then the browser's languages.
export function chosenLanguage(search, keptChoice, browserLanguages) {
  const asked = new URLSearchParams(search).get('lang');
  if (kLanguages.includes(asked)) return asked;
  if (kLanguages.includes(keptChoice)) return keptChoice;
  for (const tag of browserLanguages) {
    const primary = String(tag).toLowerCase().split('-')[0];
    if (kLanguages.includes(primary)) return primary;
  }
  return 'fi';
}

// The words of `language` for the page's Finnish: the Finnish itself where none is given.
export function translator(language) {
  const texts = kPageTexts[language];
  return (finnish) => (texts && texts[finnish]) || finnish;
}

// The page's static words in the language, and the switch to the other one: the page loads
// anew in it.
export function setupLanguage(document, langButton) {
  const language = chosenLanguage(location.search, kept(kLangKey),
    navigator.languages || [navigator.language || '']);
  const t = translator(language);
  document.documentElement.lang = language;
  for (const element of document.querySelectorAll(
    '#bar button, #bar label, #bar summary, #focus-note, #howto, #touch-keys button, #hall button')) {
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
  const description = document.querySelector('meta[name="description"]');
  if (description) description.content = t(description.content);
  const otherLanguage = language === 'fi' ? 'en' : 'fi';
  langButton.lang = otherLanguage;
  langButton.addEventListener('click', () => {
    keep(kLangKey, otherLanguage); // refused: the address alone carries the choice
    location.search = '?lang=' + otherLanguage;
  });
  return { language, t };
}
