// The console front end's VT way, fed to a terminal emulator: what it counts on and sends
// shows the game exactly and gives the player's screen back.
#include <gtest/gtest.h>

#include "emulator.h"
#include "frontends/wincon/vt_caps.h"
#include "model_frames.h"

namespace kr::test {
namespace {

TEST(WinConsoleVt, TheHubShowsWholeAndThePlayersScreenComesBack) {
    const TermCaps caps = wincon::vtConsoleCaps();
    // A console window larger than the game, as Windows Terminal's usually is.
    for (const auto& [rows, cols] : {std::pair{25, 80}, std::pair{30, 120}}) {
        Emulator emu(rows, cols);
        emu.feed("C:\\> kalmaritari-console\r\n");
        emu.feed(wincon::vtEnterBytes(caps));
        EXPECT_TRUE(emu.altScreen());
        EXPECT_FALSE(emu.cursorVisible());
        TermScreen screen;
        const auto hub = firstHub();
        const TermView view = layoutView(canvasOf(hub->frame(), caps.depth), rows, cols);
        emu.feed(synchronized(renderFrame(screen, view, caps), caps));
        EXPECT_EQ(differences(emu, view), "") << rows << "x" << cols << "\n" << emu.text();
        EXPECT_TRUE(emu.shows("|raha:"));

        emu.feed(wincon::vtLeaveBytes(caps));
        EXPECT_FALSE(emu.altScreen());
        EXPECT_TRUE(emu.cursorVisible());
        EXPECT_EQ(emu.rowText(0), "C:\\> kalmaritari-console");
        EXPECT_FALSE(emu.shows("|raha:"));
    }
}

}  // namespace
}  // namespace kr::test
