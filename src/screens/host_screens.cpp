// The host's own screens, in the look of the title: a heading, a menu in red at the title's
// column, typed answers after "? ".
#include "screens/host_screens.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "screens/menu.h"

namespace kr {

namespace {

constexpr int kColumn = 30;

// Only `key` and `line` matter here: hostMenu() switches on the key, so the Title in each row is a
// filler that nothing follows.
constexpr std::array<MenuChoice, 4> kMenu = {
    goTo('P', "(P) Pelaa"_cp, ScreenId::Title),
    goTo('K', "(K) Katso peliä"_cp, ScreenId::Title),
    goTo('H', "(H) Kunniagalleria"_cp, ScreenId::Title),
    goTo('L', "(L) Lopeta"_cp, ScreenId::Title),
};
// Replaces the label of the P row only. readChoice() still takes the letter from the "(P) Pelaa"
// row, so a translation must show the same letter in both texts.
constexpr std::string_view kContinue = "(P) Jatka uraa"_cp;

constexpr std::array<MenuChoice, 2> kLanguages = {
    goTo('S', "(S) Suomi"_cp, ScreenId::Title),
    goTo('E', "(E) English"_cp, ScreenId::Title),
};

constexpr std::string_view kBack = "(T) Takaisin"_cp;

// Clears first, then leaves colour 2 set and a blank row under the heading. With an empty `line`
// the second row stays blank; callers set their own colour before printing.
void heading(Console& con, std::string_view line) {
    clearScreen(con);
    resetDisplay(con);
    newLine(con);
    setColour(con, 14);
    tabTo(con, kColumn);
    printLine(con, "KalmaRitari");
    setColour(con, 2);
    tabTo(con, kColumn);
    if (!line.empty()) printLine(con, tr(con, line));
    newLine(con);
}

// A code page 437 byte a name may hold: the printable ASCII and the accented letters.
bool nameByte(unsigned char c) {
    return (c >= 0x20 && c < 0x7f) || (c >= 0x80 && c <= 0xa5);
}

// Below an hour this gives minutes and seconds, from there hours and minutes with the seconds cut
// off: 75 is "1:15", 3599 is "59:59" and 3725 is "1h02".
std::string duration(long long seconds) {
    char text[32];
    if (seconds < 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%lldh%02lld", seconds / 3600, seconds / 60 % 60);
    return text;
}

}  // namespace

std::string cleanHostName(std::string_view typed) {
    while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
    while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
    // The length is measured after trimming, so 20 letters with blanks around them still pass, and
    // a name of blanks alone comes out empty.
    if (typed.empty() || typed.size() > kHostNameMax) return "";
    // One bad byte refuses the whole name instead of being dropped, so a player never gets a name
    // other than the one typed. Blanks inside a name are kept.
    for (const char c : typed)
        if (!nameByte(static_cast<unsigned char>(c))) return "";
    return std::string(typed);
}

// The heading is drawn once; each refused name leaves its message in colour 4 and the question is
// printed again below it. `taken` is asked only about a trimmed, valid name.
std::string askHostName(Console& con, const std::function<bool(const std::string&)>& taken) {
    heading(con, "Tervetuloa, uusi pelaaja!"_cp);
    for (;;) {
        setColour(con, 2);
        tabTo(con, kColumn);
        printLine(con, tr(con, "Anna nimi:"_cp));
        setColour(con, 1);
        tabTo(con, kColumn);
        const std::string name = cleanHostName(readTypedLine(con));
        setColour(con, 4);
        tabTo(con, kColumn);
        if (name.empty())
            printLine(con, tr(con, "Nimessä saa olla 1-20 kirjainta, numeroa tai merkkiä."_cp));
        else if (taken(name))
            printLine(con, tr(con, "Nimi on jo käytössä."_cp));
        else
            return name;
    }
}

std::string askHostLanguage(Console& con) {
    heading(con, "Valitse kieli / Choose the language"_cp);
    setColour(con, 12);
    for (const MenuChoice& row : kLanguages) {
        tabTo(con, kColumn);
        printLine(con, row.line);  // each in its own language
    }
    setColour(con, 0);
    // The letters are the same in every language.
    const std::string keys = "SE";
    // Has to live as long as the loop, since it announces the letters being waited for. Other keys
    // are read and ignored.
    const MenuWait wait(con, keys);
    for (;;) {
        const char letter = keyLetter(nextKey(con));
        if (letter == 'S') return "fi";
        if (letter == 'E') return "en";
    }
}

HostChoice hostMenu(Console& con, std::string_view name, bool resumable, int playing) {
    heading(con, "Palvelimen valikko"_cp);
    setColour(con, 15);
    tabTo(con, kColumn);
    printText(con, tr(con, "Pelaaja: "_cp));
    printLine(con, name);
    tabTo(con, kColumn);
    printText(con, tr(con, "Yhteyksiä nyt:"_cp));
    printNumber(con, static_cast<float>(playing));
    newLine(con);
    newLine(con);
    setColour(con, 12);
    for (const MenuChoice& row : kMenu) {
        tabTo(con, kColumn);
        printLine(con, tr(con, row.key == 'P' && resumable ? kContinue : row.line));
    }
    setColour(con, 0);
    // `picked.key` is the row's own letter from kMenu, even where a translation shows another one,
    // so the cases below hold in every language.
    const MenuChoice& picked = readChoice(con, kMenu);
    switch (picked.key) {
        case 'P':
            return HostChoice::Play;
        case 'K':
            return HostChoice::Watch;
        case 'H':
            return HostChoice::Hall;
        default:
            return HostChoice::Quit;
    }
}

// Each row is picked by a single digit, and the digit is turned back into an index into `games`.
int chooseLiveGame(Console& con, std::span<const LiveGameLine> games) {
    heading(con, "Pelit nyt"_cp);
    if (games.empty()) {
        setColour(con, 7);
        tabTo(con, 5);
        printLine(con, tr(con, "Kukaan ei pelaa nyt."_cp));
    } else {
        setColour(con, 2);
        tabTo(con, 5);
        printText(con, tr(con, "Nimi"_cp));
        tabTo(con, 27);
        printText(con, tr(con, "Ikä"_cp));
        tabTo(con, 35);
        printText(con, tr(con, "Rahaa"_cp));
        tabTo(con, 52);
        printText(con, tr(con, "Pelannut"_cp));
        tabTo(con, 64);
        printLine(con, tr(con, "Tauolla"_cp));
    }
    // One key press can name only '1' to '9', so games after the ninth are not listed.
    const std::size_t shown = std::min<std::size_t>(games.size(), 9);
    std::vector<MenuChoice> rows;
    for (std::size_t i = 0; i < shown; ++i) {
        const LiveGameLine& game = games[i];
        setColour(con, 12);
        tabTo(con, 1);
        printText(con, "(" + std::to_string(i + 1) + ") ");
        setColour(con, 15);
        printText(con, game.name);
        tabTo(con, 26);
        printNumber(con, game.age);
        tabTo(con, 34);
        printNumber(con, game.money);
        tabTo(con, 52);
        printText(con, duration(game.playedSeconds));
        tabTo(con, 64);
        printLine(con, duration(game.idleSeconds));
        rows.push_back(goTo(static_cast<char>('1' + i), "", ScreenId::Title));
    }
    // Added after the games, so an empty list still leaves one valid choice.
    rows.push_back(goTo('T', kBack, ScreenId::Title));
    newLine(con);
    setColour(con, 12);
    tabTo(con, 1);
    printLine(con, tr(con, kBack));
    setColour(con, 0);
    // Refers into `rows`, which must outlive it.
    const MenuChoice& picked = readChoice(con, std::span<const MenuChoice>(rows));
    // '1' gives 0 and '3' gives 2.
    return picked.key == 'T' ? -1 : picked.key - '1';
}

void showHostHall(Console& con, std::span<const std::string> lines) {
    heading(con, "Kunniagalleria"_cp);
    setColour(con, 7);
    if (lines.empty()) printLine(con, tr(con, "Kunniagalleria on vielä tyhjä."_cp));
    // Lines after the eighteenth are not shown. They are printed as they come, without
    // translation.
    for (std::size_t i = 0; i < lines.size() && i < 18; ++i) printLine(con, lines[i]);
    // waitForKey() leaves the key queued; readKey() takes it, or the next screen would read it as
    // its own input.
    waitForKey(con);
    readKey(con);
}

void showHostNote(Console& con, std::string_view line) {
    heading(con, "");
    setColour(con, 15);
    tabTo(con, 1);
    printLine(con, tr(con, line));
    waitForKey(con);
    readKey(con);
}

}  // namespace kr
