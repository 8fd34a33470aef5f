// The program's imports from the page (page.js, made of script/*.mjs, holds the page's side as KRPage). The first
// two return to the browser's event loop through Asyncify; the rest return at once.
mergeInto(LibraryManager.library, {
  kr_js_wait_input: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      KRPage.sleepForInput(milliseconds, wakeUp);
    });
  },
  kr_js_hold: function (milliseconds) {
    KRPage.holding();
    return Asyncify.handleSleep(function (wakeUp) {
      setTimeout(function () { wakeUp(); }, milliseconds);
    });
  },
  kr_js_waiting: function (unlimited) {
    KRPage.waiting(unlimited !== 0);
  },
  kr_js_show: function (rgba, width, height, x, y, rectWidth, rectHeight) {
    KRPage.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height,
                x, y, rectWidth, rectHeight);
  },
  kr_js_read: function (added, whole, anyKey) {
    KRPage.read(UTF8ToString(added), UTF8ToString(whole), anyKey !== 0);
  },
  kr_js_clock: function () {
    return KRPage.clock();
  },
  kr_js_bell: function () {
    KRPage.bell();
  },
  kr_js_report: function (words, detail) {
    KRPage.report(UTF8ToString(words), UTF8ToString(detail));
  },
  kr_js_record: function (text, replace) {
    KRPage.record(UTF8ToString(text), replace !== 0);
  },
  kr_js_hall: function (name, ending, age, money, months, ended, lang) {
    KRPage.finished({ name: UTF8ToString(name), ending: UTF8ToString(ending), age: age,
      money: money, months: months, ended: ended, lang: UTF8ToString(lang) });
  },
});
