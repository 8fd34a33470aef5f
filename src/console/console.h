// The console model: everything a screen may do with the screen, the keyboard, the palette
// and the random numbers, as plain functions over one record. No I/O happens here; frames
// go to the Platform, key presses and the clock come from it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "console/catalog.h"
#include "console/cp437.h"
#include "console/frame.h"
#include "console/keys.h"
#include "console/platform.h"

namespace kr {

// Keys that may wait unread, as on the PC: more are refused with the bell, so a flood typed
// while the game is busy costs seconds, not minutes. A typed line takes keys as they arrive
// and is not bound by it.
inline constexpr std::size_t kKeyQueueLimit = 15;
inline constexpr std::size_t kTypedLineLimit = 255;

// One per run, made with the platform it draws on and reads from: it starts blank in the text
// mode with the standard palette. Large (the 640 x 200 surface): keep it off the stack.
struct Console {
    explicit Console(Platform& on);

    Platform* platform;

    DisplayMode mode = DisplayMode::Text;
    TextGrid grid{};
    Surface surface{};
    Palette palette{};
    int row = 1, col = 1;  // col 81: the row is full and the wrap waits for the next character
    std::uint8_t colour = 7;
    bool cursorVisible = false;
    bool dirty = true;  // something changed since the last frame was shown
    int scrolls = 0;    // print-area scrolls so far, so a typed line can find its echoes
    int clears = 0;     // screens cleared so far, so a reader knows a new one began
    // Where the last line printed starts (row 0: none since the screen was cleared), what the
    // game waits for now, a letter menu's keys while it reads one, and the focus of the frame
    // shown last: a wait whose focus differs shows the frame again.
    int lastTextRow = 0, lastTextCol = 0;
    FocusKind waitingFor = FocusKind::None;
    std::string menuKeys, menuWords;
    Focus shownFocus;

    std::deque<std::string> keys;  // the keyboard queue, oldest first

    std::uint32_t rndState = 0x50000;  // 24 bits

    const Catalog* catalog = nullptr;  // the chosen language; none: the texts as written
};

// Thrown by the console when the platform reports that input has closed (hang-up, Ctrl-C).
// Only the driver catches it: the game itself has no error paths.
struct InputClosed {
    int exitStatus;
};

Palette standardPalette();

// --- screen ---
// The text to show for one of the game's own texts: its translation, else the text itself.
inline std::string_view tr(const Console& con, std::string_view text) {
    return translate(con.catalog, text);
}
void clearScreen(Console& con);
void printText(Console& con, std::string_view bytes);  // no line break
void printLine(Console& con, std::string_view bytes = {});
void printNumber(Console& con, float value);  // sign position, digits, one blank; no line break
std::string formatNumber(float value);
void newLine(Console& con);
void tabTo(Console& con, int column);
void setColour(Console& con, int colour);
void resetDisplay(Console& con);  // blank text screen, cursor 1,1, standard palette, colour 7
void ensureTextMode(Console& con);
void bell(Console& con);

// --- keyboard ---
std::string readKey(Console& con);  // oldest queued key, or "" at once
std::string upperCase(std::string_view text);
void waitForKey(Console& con);  // ends on a key pressed after it began; key stays queued
void waitUpToOneSecond(Console& con);
// Blocks until the queue holds a key or something was pressed (a modifier-only press wakes it
// with the queue still empty). Key loops use it instead of polling.
void awaitInput(Console& con);
// A key loop's read: the oldest key, blocking until there is one.
std::string nextKey(Console& con);
std::string readTypedLine(Console& con);  // "? ", echo, Enter; the answer after the rules

// While one lives, the waits for a key are a letter menu's, offering `keys` (upper case).
// `words` tells the choices where the screen shows their letters in one question, "(K/E)",
// rather than each as "(X) text": "K Kyllä, E Ei", in code page 437.
class MenuWait {
  public:
    MenuWait(Console& con, std::string keys, std::string words = {}) : con_(con) {
        con_.menuKeys = std::move(keys);
        con_.menuWords = std::move(words);
    }
    ~MenuWait() {
        con_.menuKeys.clear();
        con_.menuWords.clear();
    }
    MenuWait(const MenuWait&) = delete;
    MenuWait& operator=(const MenuWait&) = delete;

  private:
    Console& con_;
};

// The answer rules of a typed line; false when the line is invalid ("Redo from start").
bool parseTypedAnswer(std::string_view line, std::string& answer);

// --- effects ---
void fadePalette(Console& con, std::int32_t red, std::int32_t green, std::int32_t blue);
void flash(Console& con);

// --- random numbers and clock ---
float rnd(Console& con);
float clockSeconds(Console& con);
void reseed(Console& con);
std::uint32_t reseededState(std::uint32_t state, float clock);

// Shows what the model holds now (the waits do this themselves before they block).
void present(Console& con, Pace pace = {});
Frame currentFrame(const Console& con);

}  // namespace kr
