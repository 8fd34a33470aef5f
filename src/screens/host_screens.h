// The screens of a host that serves the game over SSH, before the game's own: the first
// visit's name and language, the host's menu, the list of games played now and the hall. They
// draw on the console model as the game's screens do and know nothing of where their data
// comes from.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "console/console.h"

namespace kr {

// The longest name a player may take on a host, in characters.
inline constexpr std::size_t kHostNameMax = 20;

// A name as a player typed it (code page 437), with blanks at its ends taken off; "" when it
// is empty, longer than kHostNameMax or holds a byte that is no printable glyph (a control
// byte, DEL, or one of the line-drawing and symbol glyphs beyond the accented letters).
std::string cleanHostName(std::string_view typed);

// The first visit: asks for a name until one is clean and not `taken`, and returns it.
std::string askHostName(Console& con, const std::function<bool(const std::string&)>& taken);

// The first visit: the language, by a letter (S for Finnish, E for English); "fi" or "en".
std::string askHostLanguage(Console& con);

enum class HostChoice { Play, Watch, Hall, Quit };

// The host's menu. `resumable`: the last connection left a career unfinished (P takes it up).
HostChoice hostMenu(Console& con, std::string_view name, bool resumable, int playing);

struct LiveGameLine {
    std::string name;          // code page 437, clean
    float age = 0, money = 0;  // in the game
    long long playedSeconds = 0;
    long long idleSeconds = 0;
};

// The games played now, newest move first; returns the index chosen, or -1 to go back.
int chooseLiveGame(Console& con, std::span<const LiveGameLine> games);

// The hall's lines (code page 437, each within 80 columns), or that it is empty, until a key.
void showHostHall(Console& con, std::span<const std::string> lines);

// One line (code page 437) on a cleared screen, until a key.
void showHostNote(Console& con, std::string_view line);

// The texts the host says outside its screens, in the console's language.
inline constexpr std::string_view kHostFull = "Palvelin on täynnä. Tule myöhemmin uudelleen."_cp;
inline constexpr std::string_view kHostWatchersFull = "Peliä katsoo jo niin moni kuin voi."_cp;
inline constexpr std::string_view kHostGameOver = "Peli päättyi."_cp;
inline constexpr std::string_view kHostIdle = "Olit liian kauan poissa. Peli on tallessa."_cp;

}  // namespace kr
