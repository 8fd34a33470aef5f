// The terminal platform on a pseudo-terminal in this process, an emulator on the other side.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "emulator.h"
#include "fd_reading.h"
#include "frontends/terminal/capabilities.h"
#include "frontends/terminal/raw_mode.h"
#include "frontends/terminal/terminal.h"
#include "model_frames.h"
#include "platform/vt/key_decoder.h"

namespace kr::test {
namespace {

// Volatile makes each call of Deep::down in AStackOverflowStillGivesTheTerminalBack read it
// afresh, so the compiler cannot conclude that the recursion has no end and fold it away.
volatile bool gNever = false;

// Most tests start from these capabilities and change single fields. Those that count frames by
// the marks of synchronized output need syncOutput on here; those that check whether an answer
// turns it on switch it off first.
TermCaps xtermCaps() {
    return modernVtCaps();
}

// Compares the four flag words and, of the control characters, VMIN and VTIME alone; the line
// speeds and the other characters are left out of the comparison.
bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// A pseudo-terminal whose master side is read continuously into a buffer, so the platform's
// writes never block, and fed into an emulator on demand.
class Pty {
  public:
    // The reader thread is started in the body and not in the initialiser list: reader_ is
    // declared before stop_, mutex_ and the buffers that the thread uses, and in the body they all
    // exist. altScreen goes to the emulator only and changes nothing on the pseudo-terminal.
    explicit Pty(int rows = 25, int cols = 80, bool altScreen = true)
        : emu(rows, cols, false, altScreen) {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
        // Read before a platform touches the slave, so the tests can hold what the game leaves
        // behind against the modes it found.
        tcgetattr(slave, &initial);
        reader_ = std::thread([this] {
            readUntilStopped(master, stop_, [this](const char* data, std::size_t size) {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.append(data, size);
                // settle() watches this counter to see whether output is still coming in.
                ++reads_;
                // A terminal that answers the start-up questions, once it has read them all.
                if (!answer_.empty() && received_.find("\x1b[c") != std::string::npos) {
                    // The answer is written to the master, so the platform reads it from the slave
                    // as if it had been typed. It waits for the request ESC [ c because that one
                    // closes the questions; an earlier answer could arrive between two of them.
                    [[maybe_unused]] const ssize_t w =
                        write(master, answer_.data(), answer_.size());
                    // received_ keeps the question for good, so without this the answer would be
                    // written again at every later read.
                    answer_.clear();
                }
            });
        });
    }
    // The thread has to be joined before the master is closed, or it would go on using a closed
    // descriptor. After hangUp() master is -1 and only the slave is left to close.
    ~Pty() {
        stopReading();
        if (master >= 0) close(master);
        close(slave);
    }

    // Waits until the output has stopped arriving, then shows it all in the emulator.
    std::string settle() {
        // reads_ is never -1, so the first pass cannot end the loop. With no output at all, the
        // pass at 60 ms sees 0 against -1 and the pass at 120 ms sees 0 against 0 and stops.
        long seen = -1;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            // Taken after the sleep and released at the end of each pass, so the reader can append
            // while this thread sleeps.
            std::lock_guard<std::mutex> lock(mutex_);
            if (reads_ == seen) break;
            seen = reads_;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // Only what came since the last call is fed and returned. Each byte thus reaches the
        // emulator once, and an empty result means that the platform has sent nothing in between,
        // which several tests check.
        std::string fresh = received_.substr(fedUpTo_);
        fedUpTo_ = received_.size();
        emu.feed(fresh);
        return fresh;
    }
    // To be called before the platform is opened: the reader looks at answer_ only when output
    // arrives, and the questions go out during the opening.
    void answerWith(std::string answer) {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = std::move(answer);
    }
    // What is written to the master is what the slave's side reads as keys.
    void send(std::string_view bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void resize(int rows, int cols) {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        ioctl(master, TIOCSWINSZ, &ws);
        // Bytes drawn for the old size must be in the emulator before it changes size. The signal
        // comes last, so the redraw it leads to meets an emulator of the new size.
        settle();
        emu.resize(rows, cols);
        raise(SIGWINCH);  // the kernel tells only the terminal's own process group
    }
    // Closing the master is what the slave sees as a terminal that went away. The reader is
    // stopped first because it reads that descriptor, and -1 keeps the destructor from closing it
    // twice.
    void hangUp() {
        stopReading();
        close(master);
        master = -1;
    }
    // Asked through the slave that the Pty itself holds open, so it also works after the platform
    // has been destroyed or the child using it has ended.
    termios modes() const {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }

    Emulator emu;
    int master = -1, slave = -1;
    termios initial{};

  private:
    // May run twice, from hangUp() and then from the destructor; the second time the thread is no
    // longer joinable and nothing is done.
    void stopReading() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
    }
    std::thread reader_;
    // Atomic because the reader thread checks it without taking mutex_.
    std::atomic<bool> stop_{false};
    // Guards received_, answer_, fedUpTo_ and reads_, which the reader thread and the test's
    // thread share.
    std::mutex mutex_;
    // All output since the start, never shortened; fedUpTo_ is the index of its first byte that
    // the emulator has not seen.
    std::string received_;
    std::string answer_;
    std::size_t fedUpTo_ = 0;
    long reads_ = 0;
};

// The slave serves as both input and output. The tests declare the Pty before the platform, so the
// platform is destroyed first and can still write its last bytes to an open terminal.
std::unique_ptr<Platform> open(Pty& pty, const TermCaps& caps = xtermCaps()) {
    std::string error;
    auto p = openTerminalPlatformOn(pty.slave, pty.slave, caps, error);
    EXPECT_TRUE(p) << error;
    return p;
}

// Timeouts and closings become text in angle brackets, so one string comparison covers every
// outcome. A closing carries its exit status, as in "<closed 130>". Other events, a modifier
// pressed alone included, give their key field. The default of -1 sets no time limit, and 0 only
// looks at what is there.
std::string keyOf(Platform& p, double timeout = -1) {
    const InputEvent ev = p.waitInput(timeout);
    if (ev.kind == InputKind::Timeout) return "<timeout>";
    if (ev.kind == InputKind::Closed) return "<closed " + std::to_string(ev.exitStatus) + ">";
    return ev.key;
}

// The search goes on one byte after each match, so overlapping matches would count too. The
// sequences looked for here start with ESC and hold no second one, so they cannot overlap.
std::size_t count(const std::string& s, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

TEST(TerminalPlatform, KeysComeInOrderAndAWaitEndsOnlyByAKeyOrItsTime) {
    Pty pty;
    auto p = open(pty);
    EXPECT_EQ(keyOf(*p, 0), "<timeout>");
    EXPECT_EQ(keyOf(*p, 0.02), "<timeout>");
    // One write holds six keys, and the decoder has to cut them apart: ESC [ A is Up and ESC O P
    // is F1, while the two UTF-8 bytes of ä come out as the single code page byte 0x84.
    pty.send("ab\x1b[Aä\r\x1bOP");
    EXPECT_EQ(keyOf(*p), "a");
    EXPECT_EQ(keyOf(*p), "b");
    EXPECT_EQ(keyOf(*p), extendedKey(scan::kUp));
    EXPECT_EQ(keyOf(*p), "\x84");
    EXPECT_EQ(keyOf(*p), "\r");
    EXPECT_EQ(keyOf(*p), extendedKey(scan::kF1));
    EXPECT_EQ(keyOf(*p, 0), "<timeout>");
    pty.send("\x1b");
    EXPECT_EQ(keyOf(*p), "\x1b");  // alone, after its grace time
}

// A lone ESC stays undecided for escapeSeconds. With 0.02 it is given out as a key within the
// first wait, and the later [ and A are plain keys. With 0.5 the wait of 0.15 s runs out first;
// the ESC must be kept across the two waits so that [A can still complete it to Up.
TEST(TerminalPlatform, AnArrowSlowerThanTheEscTimeoutOnlyWhenItIsSlowerThanESCDELAY) {
    for (const double escape : {0.02, 0.5}) {
        Pty pty;
        TermCaps caps = xtermCaps();
        caps.escapeSeconds = escape;
        auto p = open(pty, caps);
        pty.send("\x1b");
        const std::string first = keyOf(*p, 0.15);  // the rest comes 150 ms later
        pty.send("[A");
        if (escape > 0.15) {
            EXPECT_EQ(first, "<timeout>");
            EXPECT_EQ(keyOf(*p), extendedKey(scan::kUp));
        } else {
            EXPECT_EQ(first, "\x1b");
            EXPECT_EQ(keyOf(*p), "[");
            EXPECT_EQ(keyOf(*p), "A");
        }
        EXPECT_EQ(keyOf(*p, 0), "<timeout>");
    }
}

// The bytes a terminal sends back, and what the platform may use after them: synchronized output,
// the keyboard flags and the way of showing images.
struct Answering {
    const char* what;
    std::string answer;
    bool sync, keyboard;
    ImageProtocol images;
};

// In order: mode 2026 is known, the keyboard protocol is there with no flags set, kitty graphics
// work, sixel images may be 1000 x 1000, and the device attributes, whose 4 stands for sixel. The
// attributes come last because they end the wait. Both image protocols are on offer, and the tests
// expect kitty to be taken.
const std::string kAllAnswers =
    "\x1b[?2026;2$y\x1b[?0u\x1b_Gi=31;OK\x1b\\\x1b[?2;0;1000;1000S\x1b[?62;4c";

TEST(TerminalPlatform, AskedAtStartUpItUsesOnlyWhatTheTerminalSaysItHas) {
    const Answering terminals[] = {
        {"answers everything", kAllAnswers, true, true, ImageProtocol::Kitty},
        {"sixel only", "\x1b[?63;1;4c", false, false, ImageProtocol::Sixel},
        {"sixel too small", "\x1b[?2;0;256;256S\x1b[?63;4c", false, false, ImageProtocol::None},
        // The surface's 640 x 200 pixels with their rows doubled: 640 x 400 at the least.
        {"sixel just large enough", "\x1b[?2;0;640;400S\x1b[?63;4c", false, false,
         ImageProtocol::Sixel},
        {"sixel a row too short", "\x1b[?2;0;640;399S\x1b[?63;4c", false, false,
         ImageProtocol::None},
        {"sixel a column too narrow", "\x1b[?2;0;639;400S\x1b[?63;4c", false, false,
         ImageProtocol::None},
        {"sixel and synchronized output", "\x1b[?2026;2$y\x1b[?63;4c", true, false,
         ImageProtocol::Sixel},
        {"kitty graphics refused, sixel", "\x1b_Gi=31;ENOENT:no such\x1b\\\x1b[?62;4c", false,
         false, ImageProtocol::Sixel},
        {"mode 2026 not recognised", "\x1b[?2026;0$y\x1b[?1;2c", false, false, ImageProtocol::None},
        {"only DA1", "\x1b[?1;2c", false, false, ImageProtocol::None},
        {"nothing", "", false, false, ImageProtocol::None},
    };
    const auto hub = firstHub();
    for (const Answering& t : terminals) {
        Pty pty;
        pty.answerWith(t.answer);
        TermCaps caps = xtermCaps();
        // Switched off so that the marks of mode 2026 can appear only when the terminal's answer
        // has turned them on.
        caps.syncOutput = false;
        caps.ask = true;
        // The silent terminal gets 0.1 s because there the whole time is waited out; the others
        // get a limit so long that a busy machine does not reach it.
        caps.askSeconds = t.answer.empty() ? 0.1 : 20;  // an answer ends the wait at once
        auto p = open(pty, caps);
        p->present(hub->frame(), {});
        const std::string out = pty.settle();
        EXPECT_EQ(out.find("\x1b[?2026h") != std::string::npos, t.sync) << t.what;
        EXPECT_EQ(out.find("\x1b[>25u") != std::string::npos, t.keyboard) << t.what;
        EXPECT_EQ(keyOf(*p, 0), "<timeout>") << t.what << ": an answer reached the game";
        // Asking and answering must leave no trace on the screen: the emulator has to show just
        // what the layout says for this frame and size.
        EXPECT_EQ(differences(pty.emu, layoutView(canvasOf(hub->frame(), caps.depth), 25, 80)), "")
            << t.what;
        p->present(hub->frame(), {});
        EXPECT_EQ(pty.settle(), "") << t.what << ": an unchanged frame sends nothing";
        // The exit picture: an image where the terminal shows them, glyphs elsewhere.
        FrameCopy exit;
        exit.mode = DisplayMode::Graphics;
        // Pixel row 50 lies in cell row 50 / 8 = 6, and x = 0 is one of the set pixels, so cell
        // (6, 0) must hold a glyph with dots when no image is shown.
        for (int x = 0; x < kSurfaceWidth; x += 3) pixelAt(exit.surface, x, 50) = 1;
        p->present(exit.frame(), {});
        const std::string picture = pty.settle();
        EXPECT_EQ(picture.find("\x1bP0;1;0q") != std::string::npos,
                  t.images == ImageProtocol::Sixel)
            << t.what;
        EXPECT_EQ(picture.find("\x1b_Ga=T") != std::string::npos, t.images == ImageProtocol::Kitty)
            << t.what;
        const char32_t glyph = pty.emu.cell(6, 0).ch;  // the cell over the dotted row
        EXPECT_EQ(glyph >= 0x2800 && glyph <= 0x28FF, t.images == ImageProtocol::None)
            << t.what << ": braille";
        if (t.sync) {  // the cells and the picture in one frame, its marks around both
            // rfind with position 0 matches only at the start, so the opening mark must be the
            // first thing sent. The closing mark is 8 bytes long, so finding it at size - 8 means
            // that nothing follows it.
            EXPECT_EQ(picture.rfind("\x1b[?2026h", 0), 0u) << t.what;
            EXPECT_EQ(count(picture, "\x1b[?2026h"), 1u) << t.what;
            EXPECT_EQ(count(picture, "\x1b[?2026l"), 1u) << t.what;
            EXPECT_EQ(picture.find("\x1b[?2026l"), picture.size() - 8) << t.what;
        }
        p->present(exit.frame(), {});
        EXPECT_EQ(pty.settle(), "") << t.what << ": an unchanged picture sends nothing";
    }
}

// The exit picture's shifted cells come in braille, but where the terminal names a core X font
// (xterm -fn 9x15: no braille block, every dot an empty box), in the block shades.
TEST(TerminalPlatform, TheExitPictureInShadesWhereTheFontHasNoBraille) {
    // The answer to the font question ends with BEL in some rows and with ST in another, and both
    // must be understood. Where no font is named, braille is kept.
    const struct {
        const char* what;
        std::string answer;
        bool shades;
    } terminals[] = {
        {"a core X font", "\x1b]50;9x15\x07\x1b[?1;2c", true},
        {"a core X font's full name, ended by ST",
         "\x1b]50;-misc-fixed-medium-r-normal--15-140-75-75-c-90-iso10646-1\x1b\\\x1b[?1;2c", true},
        {"a FreeType font", "\x1b]50;DejaVu Sans Mono\x07\x1b[?1;2c", false},
        {"no font said", "\x1b[?1;2c", false},
    };
    FrameCopy exit;
    exit.mode = DisplayMode::Graphics;
    for (int x = 0; x < kSurfaceWidth; x += 3) pixelAt(exit.surface, x, 50) = 1;
    for (const auto& t : terminals) {
        Pty pty;
        pty.answerWith(t.answer);
        TermCaps caps = xtermCaps();
        // The font question needs askFont besides ask. Only terminals known to parse it should get
        // it, which chooseQuestions decides outside this test.
        caps.ask = caps.askFont = true;
        caps.askSeconds = 20;  // the answer ends the wait at once
        auto p = open(pty, caps);
        p->present(exit.frame(), {});
        const std::string picture = pty.settle();
        EXPECT_NE(picture.find("\x1b]50;?\x07"), std::string::npos) << t.what << ": not asked";
        // The whole screen is searched, not just the dotted row, so that a picture mixing braille
        // with block shades would fail.
        bool braille = false, shade = false;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                const char32_t ch = pty.emu.cell(r, c).ch;
                braille |= ch >= 0x2800 && ch <= 0x28FF;
                shade |= ch >= 0x2580 && ch <= 0x259F;
            }
        EXPECT_EQ(braille, !t.shades) << t.what;
        EXPECT_EQ(shade, t.shades) << t.what;
        // Pixel row 50 is row 50 - 48 = 2 within its cell, so in the upper half: the shades give
        // the upper half block there, and braille gives the dot second from the top on the left.
        EXPECT_EQ(pty.emu.cell(6, 0).ch, t.shades ? U'\u2580' : U'\u2802') << t.what;
        EXPECT_EQ(keyOf(*p, 0), "<timeout>") << t.what << ": the answer reached the game";
    }
}

// The picture takes the game's whole 80 x 25 cells: in a terminal a row short of that it is
// drawn in glyphs like the text, whatever pixels the terminal can show.
TEST(TerminalPlatform, APictureNeedsTheWholeScreen) {
    // All three terminals claim sixel, so only the size can make the difference: one lacks a row,
    // one lacks a column and the last fits exactly.
    for (const auto& [rows, cols] : {std::pair{24, 80}, std::pair{25, 79}, std::pair{25, 80}}) {
        const bool fits = rows == 25 && cols == 80;
        Pty pty(rows, cols);
        pty.answerWith("\x1b[?63;4c");
        TermCaps caps = xtermCaps();
        caps.ask = true;
        caps.askSeconds = 20;
        auto p = open(pty, caps);
        FrameCopy exit;
        exit.mode = DisplayMode::Graphics;
        for (int x = 0; x < kSurfaceWidth; x += 3) pixelAt(exit.surface, x, 50) = 1;
        p->present(exit.frame(), {});
        EXPECT_EQ(pty.settle().find("\x1bP") != std::string::npos, fits) << rows << "x" << cols;
    }
}

// The keyboard flags outlive the program in the terminal unless they are popped, and the shell
// would then get escape sequences for ordinary keys. The platform is destroyed at the end of the
// inner block in all three cases; for two of them the input has been ended before.
TEST(TerminalPlatform, KittyKeyboardFlagsArePoppedOnEveryWayOut) {
    enum class End { Quit, CtrlC, Term };
    for (End end : {End::Quit, End::CtrlC, End::Term}) {
        Pty pty;
        pty.answerWith(kAllAnswers);
        TermCaps caps = xtermCaps();
        caps.ask = true;
        caps.askSeconds = 20;
        {
            auto p = open(pty, caps);
            p->present(firstHub()->frame(), {});
            pty.send("\x1b[57441;2u\x1b[97u\x1b[13u");  // Shift alone, a, Enter
            // Read as an event and not through keyOf, which would not tell a modifier from a key.
            const InputEvent shift = p->waitInput(-1);
            EXPECT_EQ(shift.kind, InputKind::Modifier);
            EXPECT_EQ(keyOf(*p), "a");
            EXPECT_EQ(keyOf(*p), "\r");
            if (end == End::CtrlC) {
                // With the flags on, Ctrl-C comes as a sequence and not as byte 3: 99 is c, and 5
                // is 1 plus 4 for Ctrl. It must still end the input with 128 + 2 = 130.
                pty.send("\x1b[99;5u");
                EXPECT_EQ(keyOf(*p), "<closed 130>");
            } else if (end == End::Term) {
                raise(SIGTERM);
                EXPECT_EQ(keyOf(*p), "<closed 143>");
            }
        }
        const std::string out = pty.settle();
        // The last pop has to come after the last push, and the counts below must match: one pop
        // too few leaves the flags on, and one too many would take away flags that belonged to
        // whoever started the game.
        const std::size_t pushed = out.rfind("\x1b[>25u"), popped = out.rfind("\x1b[<u");
        ASSERT_NE(pushed, std::string::npos);
        EXPECT_TRUE(popped != std::string::npos && popped > pushed) << static_cast<int>(end);
        EXPECT_EQ(count(out, "\x1b[>25u"), count(out, "\x1b[<u")) << static_cast<int>(end);
        // Each frame ends its own synchronized update; the way out ends none again.
        EXPECT_EQ(count(out, "\x1b[?2026h"), count(out, "\x1b[?2026l")) << static_cast<int>(end);
        EXPECT_TRUE(sameModes(pty.modes(), pty.initial));
    }
}

// No answer is prepared, so the 0.05 s of askSeconds run out and the game starts with the plain
// capabilities. The answer is then sent by hand and must be recognised among the keys, taken out
// of the input and put to use from the next frame on.
TEST(TerminalPlatform, AnswersThatComeLateAreTakenWhenTheyComeAndNeverAsKeys) {
    struct Late {
        const char* what;
        std::string answer;
        bool sync, keyboard;
        ImageProtocol images;
    };
    const Late terminals[] = {
        {"answers everything", kAllAnswers, true, true, ImageProtocol::Kitty},
        {"sixel", "\x1b[?63;4c", false, false, ImageProtocol::Sixel},
    };
    for (const Late& t : terminals) {
        Pty pty;
        TermCaps caps = xtermCaps();
        caps.syncOutput = false;
        caps.ask = true;
        caps.askSeconds = 0.05;
        auto p = open(pty, caps);
        p->present(firstHub()->frame(), {});
        const std::string before = pty.settle();
        EXPECT_EQ(before.find("\x1b[?2026h"), std::string::npos) << t.what;
        EXPECT_EQ(before.find("\x1b[?2;1;0S"), std::string::npos) << t.what;  // not yet asked
        pty.send(t.answer);  // a slow link's round trip after the questions
        // The late answer is read during this wait. It must not end the wait, since for the game
        // no key has come.
        EXPECT_EQ(keyOf(*p, 0.3), "<timeout>") << t.what << ": an answer reached the game";
        const std::string after = pty.settle();
        EXPECT_EQ(after.find("\x1b[>25u") != std::string::npos, t.keyboard) << t.what;
        // The sixel geometry is asked once the terminal says it has sixel.
        EXPECT_EQ(count(after, "\x1b[?2;1;0S"), t.images == ImageProtocol::Sixel ? 1u : 0u)
            << t.what;
        FrameCopy exit;
        exit.mode = DisplayMode::Graphics;
        p->present(exit.frame(), {});
        const std::string picture = pty.settle();
        EXPECT_EQ(picture.find("\x1b[?2026h") != std::string::npos, t.sync) << t.what;
        EXPECT_EQ(picture.find("\x1bP0;1;0q") != std::string::npos,
                  t.images == ImageProtocol::Sixel)
            << t.what;
        EXPECT_EQ(picture.find("\x1b_Ga=T") != std::string::npos, t.images == ImageProtocol::Kitty)
            << t.what;
    }
}

// A console on p with the first hub in its grid (large: on the heap).
std::unique_ptr<Console> consoleWithHub(Platform& p) {
    // Only the grid is copied from the hub; all other state of the console stays as its
    // constructor leaves it.
    auto con = std::make_unique<Console>(p);
    con->grid = firstHub()->grid;
    return con;
}

TEST(TerminalPlatform, KeysTypedDuringAFlashWaitTheirTurn) {
    Pty pty;
    auto p = open(pty);
    const auto con = consoleWithHub(*p);
    // Sent before the flash begins, so the keys lie unread during all its steps. The zero timeouts
    // afterwards show that they are available at once and in their order.
    pty.send("xyz");
    flash(*con);
    EXPECT_EQ(keyOf(*p, 0), "x");
    EXPECT_EQ(keyOf(*p, 0), "y");
    EXPECT_EQ(keyOf(*p, 0), "z");
}

TEST(TerminalPlatform, AFlashShowsItsStepsAndEndsOnItsLastOne) {
    Pty pty;
    auto p = open(pty);
    const auto con = consoleWithHub(*p);
    // Shown and settled before the flash, so that the count of closing marks below covers the
    // steps of the flash alone.
    present(*con);
    pty.settle();
    flash(*con);
    const std::string out = pty.settle();
    const std::size_t frames = count(out, "\x1b[?2026l");
    EXPECT_GE(frames, 3u);  // the last step of each fade, however far behind the machine is
    EXPECT_LE(frames, 192u);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) ASSERT_EQ(pty.emu.cell(r, c).bg, 0u) << r << "," << c;
    EXPECT_EQ(pty.emu.cell(2, 0).fg, 0u);  // the text is black too: the palette is all black

    // Steps that may not be dropped are all shown, however short their hold.
    FrameCopy a, b;
    b.grid.fill(Cell{'#', 14});
    // a and b differ, so each of the 40 frames has something to send; an unchanged one would send
    // nothing and spoil the count. The false in Pace is what forbids dropping a step that is
    // already late.
    for (int i = 0; i < 40; ++i) p->present((i % 2 ? a : b).frame(), Pace{0.0001, false});
    EXPECT_EQ(count(pty.settle(), "\x1b[?2026l"), 40u);
}

TEST(TerminalPlatform, CtrlCAndHangUpEndInputForGood) {
    {
        Pty pty;
        auto p = open(pty);
        // The a was typed first and is still not delivered: the request to end overtakes keys that
        // are waiting. Asking again gives the same result, so a game that polls once more cannot
        // miss it.
        pty.send("a\x03");
        EXPECT_EQ(keyOf(*p), "<closed 130>");
        EXPECT_EQ(keyOf(*p, 0), "<closed 130>");
    }
    {
        Pty pty;
        auto p = open(pty);
        // A lost terminal ends input as SIGHUP would, with status 128 + 1 = 129.
        pty.hangUp();
        EXPECT_EQ(keyOf(*p), "<closed 129>");
        p->present(firstHub()->frame(), {});  // writing to a closed terminal does no harm
        EXPECT_EQ(keyOf(*p, 0), "<closed 129>");
    }
}

TEST(TerminalPlatform, SignalsEndInputAndTheTerminalIsGivenBackAsItWas) {
    for (auto [sig, status] :
         {std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}, std::pair{SIGINT, 130}}) {
        // Looked up before the platform is opened, because opening it may put a handler of its own
        // in place.
        struct sigaction before {};
        sigaction(sig, nullptr, &before);
        if (before.sa_handler == SIG_IGN) continue;  // started ignoring it (nohup): so do we
        Pty pty;
        // Fed straight to the emulator, bypassing the pseudo-terminal: it stands for what was on
        // the screen before the game and has to be there again afterwards.
        pty.emu.feed("prompt$ ");
        {
            auto p = open(pty);
            p->present(firstHub()->frame(), {});
            pty.settle();
            EXPECT_TRUE(pty.emu.altScreen());
            EXPECT_FALSE(pty.emu.cursorVisible());
            // Without this check the comparison with the initial modes at the end would also pass
            // if the platform had never changed them.
            EXPECT_FALSE(sameModes(pty.modes(), pty.initial));
            raise(sig);
            EXPECT_EQ(keyOf(*p), "<closed " + std::to_string(status) + ">");
        }
        pty.settle();
        EXPECT_FALSE(pty.emu.altScreen()) << sig;
        EXPECT_TRUE(pty.emu.cursorVisible()) << sig;
        EXPECT_TRUE(sameModes(pty.modes(), pty.initial)) << sig;
        EXPECT_EQ(pty.emu.rowText(0), "prompt$") << sig;
        EXPECT_FALSE(pty.emu.shows("Moraali"));
    }
}

TEST(TerminalPlatform, ResizingRedrawsAndATooSmallWindowDropsTheKeysWithTheBell) {
    Pty pty;
    auto p = open(pty);
    auto hub = firstHub();
    p->present(hub->frame(), {});
    pty.settle();
    EXPECT_EQ(differences(pty.emu, layoutView(canvasOf(hub->frame(), ColourDepth::Direct), 25, 80)),
              "");

    pty.resize(20, 60);
    // The zero wait gives the platform its chance to notice the resize and draw the notice for a
    // window below 80 x 24.
    EXPECT_EQ(keyOf(*p, 0), "<timeout>");
    pty.settle();
    EXPECT_TRUE(pty.emu.shows("80×24")) << pty.emu.text();
    EXPECT_TRUE(pty.emu.shows("The game waits")) << pty.emu.text();
    pty.send("qw\x1b[A");
    EXPECT_EQ(keyOf(*p, 0.3), "<timeout>");  // typed blind: never played
    pty.settle();
    EXPECT_GE(pty.emu.bells(), 1);

    // The window is large enough again. The wait must bring none of the dropped keys back, and the
    // hub has to be redrawn from the last frame, as the test presents no new one.
    pty.resize(30, 100);
    EXPECT_EQ(keyOf(*p, 0.3), "<timeout>");
    pty.send("e");
    EXPECT_EQ(keyOf(*p), "e");
    pty.settle();
    EXPECT_EQ(
        differences(pty.emu, layoutView(canvasOf(hub->frame(), ColourDepth::Direct), 30, 100)), "");
}

TEST(TerminalPlatform, TheLastTextStaysReadableAfterTheEnd) {
    Pty pty;
    pty.emu.feed("prompt$ kalmaritari\r\n");
    auto p = open(pty);
    auto hub = firstHub();
    p->present(hub->frame(), {});
    FrameCopy end;
    end.grid.fill(Cell{' ', 12});
    const std::string_view line = "Fyrkka loppu. Harmi! THE END."_cp;
    for (std::size_t i = 0; i < line.size(); ++i)
        cellAt(end.grid, 1, 1 + static_cast<int>(i)) = Cell{static_cast<std::uint8_t>(line[i]), 12};
    cellAt(end.grid, 3, 1) = Cell{0x84, 12};  // ä, a row below an empty one
    p->present(end.frame(), {});
    // finish() leaves the game's screen and writes the last text on the main one, under what the
    // shell had there. The modes are compared before p.reset(), so finish() itself must already
    // have restored them.
    p->finish(end.frame());
    pty.settle();
    EXPECT_FALSE(pty.emu.altScreen());
    EXPECT_TRUE(pty.emu.cursorVisible());
    EXPECT_EQ(pty.emu.rowText(0), "prompt$ kalmaritari");
    // Grid rows 1 to 3 land on screen rows 1 to 3, right below the prompt's line: the empty grid
    // row 0 at the top is not printed, while the empty row 2 between the texts is kept.
    EXPECT_EQ(pty.emu.rowText(1), "Fyrkka loppu. Harmi! THE END.");
    EXPECT_EQ(pty.emu.rowText(2), "");
    EXPECT_EQ(pty.emu.rowText(3), "ä");
    EXPECT_TRUE(sameModes(pty.modes(), pty.initial));
    p.reset();  // nothing more is written
    EXPECT_EQ(pty.settle(), "");
}

TEST(TerminalPlatform, WithoutAnAlternateScreenTheGameIsClearedAway) {
    for (const bool signal : {false, true}) {
        // Only the emulator is told that it has no alternate screen; the platform's capabilities
        // stay those of xtermCaps(). The game is therefore drawn over the main screen and has to
        // be wiped from it at the end.
        Pty pty(25, 80, false);
        pty.emu.feed("prompt$ kalmaritari\r\n");
        {
            auto p = open(pty);
            p->present(firstHub()->frame(), {});
            pty.settle();
            EXPECT_TRUE(pty.emu.shows("Moraali"));
            if (signal) {
                raise(SIGTERM);
                EXPECT_EQ(keyOf(*p), "<closed 143>");
            }
        }
        pty.settle();
        EXPECT_FALSE(pty.emu.shows("Moraali")) << signal << "\n" << pty.emu.text();
        EXPECT_EQ(pty.emu.cursor().col, 0) << signal;  // the shell's prompt starts a line
        EXPECT_TRUE(pty.emu.cursorVisible()) << signal;
    }
}

TEST(TerminalPlatform, BellAndClock) {
    Pty pty;
    auto p = open(pty);
    p->bell();
    pty.settle();
    EXPECT_EQ(pty.emu.bells(), 1);
    // Hundredths of a second since midnight: an hour has 3600 * 100 = 360000 of them, so a value
    // of 24 hours or more is out of range.
    const int h = p->clockHundredths();
    EXPECT_GE(h, 0);
    EXPECT_LT(h, 24 * 360000);
}

// Runs `body` in a child process on a fresh terminal platform; returns its wait status.
int inChild(Pty& pty, void (*body)(Platform&)) {
    // The child has only the thread that called fork; the reader goes on in the parent and
    // collects what the child writes. body gets the platform alone and should leave the Pty's lock
    // and buffers to the parent.
    const pid_t pid = fork();
    if (pid == 0) {
        std::string error;
        auto p = openTerminalPlatformOn(pty.slave, pty.slave, xtermCaps(), error);
        // 99 means that the platform could not be opened, and 98 below that body returned. _exit
        // runs no destructors, so the child does not tear down its copies of the test's objects,
        // and the platform gets no normal farewell either.
        if (!p) _exit(99);
        p->present(firstHub()->frame(), {});
        body(*p);
        _exit(98);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(TerminalPlatform, AnAbortOrASecondSignalStillGivesTheTerminalBack) {
    {
        Pty pty;
        // No destructor runs on an abort, so the terminal must be given back on the signal's way.
        // The process must still die of SIGABRT, so that its parent sees the true cause.
        const int status = inChild(pty, [](Platform&) { std::abort(); });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
        const std::string out = pty.settle();
        EXPECT_NE(out.find("Moraali"), std::string::npos);  // it had taken over
        EXPECT_FALSE(pty.emu.altScreen());
        EXPECT_TRUE(pty.emu.cursorVisible());
        EXPECT_TRUE(sameModes(pty.modes(), pty.initial));
    }
    {
        // A program stuck where it never reads its input is ended by the second request.
        Pty pty;
        const int status = inChild(pty, [](Platform&) {
            // No waitInput comes between the two signals, so the first request is never noticed by
            // the game. The second must restore the terminal and exit with 143 by itself;
            // otherwise body returns and the status is 98.
            raise(SIGTERM);
            raise(SIGTERM);
        });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143) << status;
        pty.settle();
        EXPECT_FALSE(pty.emu.altScreen());
        EXPECT_TRUE(pty.emu.cursorVisible());
        EXPECT_TRUE(sameModes(pty.modes(), pty.initial));
    }
}

TEST(TerminalPlatform, ATerminationSignalEndsAStoppedGame) {
    Pty pty;
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);  // a job of its own, as a shell would start it: Ctrl-Z may stop it
        std::string error;
        auto p = openTerminalPlatformOn(pty.slave, pty.slave, xtermCaps(), error);
        if (!p) _exit(99);
        p->present(firstHub()->frame(), {});
        p->waitInput(-1);  // Ctrl-Z arrives here
        _exit(98);
    }
    // Waits for the child to have drawn its frame, so that Ctrl-Z reaches a platform that has
    // already taken over the terminal.
    pty.settle();
    pty.send("\x1a");
    int status = 0;
    // WUNTRACED makes waitpid return when the child stops; without it the call would wait for the
    // child's end.
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    pty.settle();
    EXPECT_FALSE(pty.emu.altScreen());  // given back to the shell while stopped
    // A stopped process does not act on SIGTERM until it is continued, and nothing in this test
    // sends SIGCONT. The game has to see to it that it wakes up and ends.
    killpg(pid, SIGTERM);               // `kill %1`, no `fg`
    pid_t done = 0;
    // At most 200 looks, 50 ms apart, so about 10 s. waitpid with WNOHANG returns 0 as long as the
    // child has not ended.
    for (int i = 0; i < 200 && done == 0; ++i) {
        done = waitpid(pid, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (done == 0) {
        // SIGKILL works on a stopped process too. The child is reaped before FAIL, which leaves
        // the test at once.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "still stopped after SIGTERM";
    }
    // Here the child dies of the signal itself, unlike a running game, which takes the request as
    // closed input and exits with 143.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(sameModes(pty.modes(), pty.initial));
}

// Waits up to `seconds` for the child to end; its wait status, or -1 (then it is killed).
int reapWithin(pid_t pid, double seconds) {
    int status = 0;
    // Twenty looks a second: for 20 seconds that is 400 passes of 50 ms each.
    for (int i = 0; i < seconds * 20; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    // As a wait status, -1 passes for neither of the ends the callers expect, exit status 143 or
    // 0, so a child that had to be killed fails the test.
    return -1;
}

TEST(TerminalPlatform, AnEndRequestEndsTheGameWhileTheTerminalIsNotReading) {
    for (const int requests : {1, 2}) {
        // No reader on the other side at first: the frames fill the terminal's buffer and
        // the writer blocks, as with a terminal paused mid-melt.
        int master = -1, slave = -1;
        // Opened by hand and not as a Pty, whose reader thread would empty the buffer and keep the
        // writer from ever blocking.
        winsize ws{25, 80, 0, 0};
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
        termios initial{};
        tcgetattr(slave, &initial);
        const pid_t pid = fork();
        if (pid == 0) {
            std::string error;
            auto p = openTerminalPlatformOn(slave, slave, xtermCaps(), error);
            if (!p) _exit(99);
            FrameCopy a, b;
            a.grid.fill(Cell{'A', 14});
            b.grid.fill(Cell{'B', 10});
            // The two frames differ in every cell, so each one is a full screen of output and the
            // buffer fills quickly.
            for (long i = 0;; ++i) {
                p->present((i % 2 ? a : b).frame(), {});
                const InputEvent ev = p->waitInput(0);
                if (ev.kind == InputKind::Closed) {
                    // _exit runs no destructors, so the platform is destroyed explicitly here to
                    // give the terminal back.
                    p.reset();
                    _exit(ev.exitStatus);
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // long blocked by now
        for (int i = 0; i < requests; ++i) kill(pid, SIGTERM);
        // The terminal never reads again while the game runs: it must end all the same.
        const int status = reapWithin(pid, 20);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143)
            << requests << " request(s): status " << status;
        // Read through the parent's own slave descriptor, which therefore stays open until this
        // point.
        termios now{};
        tcgetattr(slave, &now);
        EXPECT_TRUE(sameModes(now, initial)) << requests;
        // Once the terminal reads again, what it was sent ends with it given back.
        close(slave);
        Emulator emu(25, 80);
        // Reads until nothing has come for 500 ms; each read that brings bytes starts that time
        // anew. An error or a closed other side counts as quiet, so the loop ends then as well.
        for (auto quiet = std::chrono::steady_clock::now();
             std::chrono::steady_clock::now() - quiet < std::chrono::milliseconds(500);) {
            pollfd p{master, POLLIN, 0};
            char buf[65536];
            const ssize_t n = poll(&p, 1, 50) > 0 ? read(master, buf, sizeof buf) : 0;
            if (n > 0) {
                emu.feed(std::string_view(buf, static_cast<std::size_t>(n)));
                quiet = std::chrono::steady_clock::now();
            }
        }
        EXPECT_FALSE(emu.altScreen()) << requests;
        EXPECT_TRUE(emu.cursorVisible()) << requests;
        // From the top left corner, 83 letters on 80 columns leave 3 for the second row, but only
        // if automatic line wrap is on again.
        emu.feed("\x1b[H" + std::string(83, 'w'));
        EXPECT_EQ(emu.rowText(1), "www") << requests << ": no line wrap";
        close(master);
    }
}

TEST(TerminalPlatform, AStackOverflowStillGivesTheTerminalBack) {
    Pty pty;
    const int status = inChild(pty, [](Platform&) {
        // Set in the child alone. With at least 2048 bytes for each call of down, 512 KiB are used
        // up after at most 256 calls.
        rlimit small{512 * 1024, 512 * 1024};  // ulimit -s 512
        setrlimit(RLIMIT_STACK, &small);
        struct Deep {
            static int down(int n) {
                volatile char frame[2048];
                frame[n % 2048] = static_cast<char>(n);
                // Adding frame[0] after the call leaves work to do on return, so the compiler
                // cannot turn the recursion into a loop that needs no stack.
                return gNever ? 0 : down(n + 1) + frame[0];
            }
        };
        Deep::down(0);
    });
    // Rules out only 99, a failed opening, and 98, a body that returned. Any other end counts as
    // the overflow, by a signal or by another status.
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) >= 98) << status;
    const std::string out = pty.settle();
    EXPECT_NE(out.find("Moraali"), std::string::npos);
    EXPECT_FALSE(pty.emu.altScreen());
    EXPECT_TRUE(pty.emu.cursorVisible());
    EXPECT_TRUE(sameModes(pty.modes(), pty.initial));
}

TEST(TerminalPlatform, RunningOutOfDescriptorsSaysWhatCouldNotBeMade) {
    Pty pty;
    open(pty).reset();  // first use here: UBSan's type check needs descriptors of its own once
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit few{64, 64};
        setrlimit(RLIMIT_NOFILE, &few);
        // Takes every descriptor still free below the limit of 64, so the platform fails at the
        // first one it asks for. report[1] is already open, and the message can still be written
        // to it.
        while (dup(report[1]) >= 0) {
        }
        std::string error;
        auto p = openTerminalPlatformOn(pty.slave, pty.slave, xtermCaps(), error);
        [[maybe_unused]] const ssize_t n = write(report[1], error.data(), error.size());
        // Success is turned round here: 0 means that the opening failed, as it should.
        _exit(p ? 1 : 0);
    }
    // The parent's copy of the writing end must be closed, or reading to the end would wait for
    // ever after the child has gone.
    close(report[1]);
    const std::string message = readToEndAndClose(report[0]);
    EXPECT_EQ(reapWithin(pid, 20), 0);
    EXPECT_NE(message.find("pipe"), std::string::npos) << message;
    EXPECT_NE(message.find(std::strerror(EMFILE)), std::string::npos) << message;
}

TEST(TerminalCaps, TheLocalesCharacterSetThroughIconv) {
    // A byte of 0 means that only the kind is checked; shows of 0 with a byte set means that the
    // byte must give no character.
    struct Row {
        const char* codeset;
        Charset kind;
        std::uint8_t byte;
        char32_t shows;
    };
    const Row rows[] = {
        {"UTF-8", Charset::Utf8, 0, 0},
        {"utf8", Charset::Utf8, 0, 0},
        {"ANSI_X3.4-1968", Charset::Ascii, 0, 0},
        {"US-ASCII", Charset::Ascii, 0, 0},
        {"646", Charset::Ascii, 0, 0},
        {"", Charset::Ascii, 0, 0},
        {"no-such-set", Charset::Ascii, 0, 0},
        {"ISO-8859-1", Charset::EightBit, 0xE4, U'ä'},
        {"ISO-8859-15", Charset::EightBit, 0xA4, U'€'},
        {"KOI8-R", Charset::EightBit, 0xC1, U'а'},
        {"ISO-8859-1", Charset::EightBit, 0x9B, 0},  // C1 controls are no glyphs
        {"EUC-JP", Charset::EightBit, 0xA4, 0},      // half a character shows nothing
    };
    for (const Row& r : rows) {
        const GlyphSet g = glyphSetOf(r.codeset);
        EXPECT_EQ(g.kind(), r.kind) << r.codeset;
        if (r.byte) {
            EXPECT_EQ(g.upper(r.byte), r.shows) << r.codeset;
        }
    }
    // The euro sign has a place in this set, byte 0xA4. The double-line cross has none and is
    // replaced by a plain + instead of being left out, which would shift the rest of the line.
    std::string latin9;
    glyphSetOf("ISO-8859-15").append(latin9, U'€');
    glyphSetOf("ISO-8859-15").append(latin9, U'╬');
    EXPECT_EQ(latin9, "\xA4+");
}

TEST(TerminalCaps, EachTerminalIsAskedOnlyWhatItParses) {
    const std::string modes = "\x1b[?2026$p\x1b[?u", graphics = "\x1b_Gi=31", da1 = "\x1b[c";
    const std::string font = "\x1b]50;?\x07";
    struct Case {
        const char* term;
        // The first pair is what the environment says, the second line what should be asked. A
        // multiplexer outweighs the xterm behind it: it gets neither the graphics nor the font
        // question.
        bool multiplexer, xterm;
        bool modes, graphics, font;
    };
    const Case cases[] = {
        {"xterm-256color", false, false, true, true, false},
        {"xterm-kitty", false, false, true, true, false},
        {"st-256color", false, false, false, false, false},
        {"st", false, false, false, false, false},
        {"tmux-256color", false, false, true, false, false},
        {"screen.xterm-256color", false, false, true, false, false},
        {"xterm-256color", true, false, true, false, false},  // TMUX or STY set
        {"xterm", false, true, true, true, true},             // XTERM_VERSION set: xterm itself
        {"xterm-256color", true, true, true, false, false},   // tmux in an xterm
        {"rxvt-unicode-256color", false, false, true, true, true},
    };
    for (const Case& c : cases) {
        TermCaps caps;
        chooseQuestions(caps, c.term, c.multiplexer, c.xterm);
        const std::string asked = term::questionBytes(caps);
        EXPECT_EQ(asked.find(modes) != std::string::npos, c.modes) << c.term;
        EXPECT_EQ(asked.find(graphics) != std::string::npos, c.graphics) << c.term;
        EXPECT_EQ(asked.find(font) != std::string::npos, c.font) << c.term;
        // Exactly once and at the very end: the answer to it closes the wait, so a question after
        // it could be answered when nobody is waiting any more.
        EXPECT_EQ(count(asked, da1), 1u) << c.term;
        EXPECT_TRUE(asked.ends_with(da1)) << c.term;
        EXPECT_EQ(asked.find("S"), std::string::npos) << c.term << ": the sixel geometry";
    }
}

// The fonts a terminal can name: the core X fonts (no braille) and FreeType's (braille found
// in another font where the named one lacks it).
TEST(TerminalCaps, CoreXFontsAreToldFromFreeTypeFonts) {
    // Besides the full names that begin with a hyphen, the size names count: digits on both sides
    // of the x, with letters directly after them allowed, as in 6x13bold. A space before the word,
    // as in "9x15 Bold", makes it another font's name.
    const struct {
        const char* name;
        bool core;
    } cases[] = {
        {"9x15", true},
        {"6x13bold", true},
        {"10x20", true},
        {"fixed", true},
        {" 9x15 ", true},
        {"-misc-fixed-medium-r-normal--15-140-75-75-c-90-iso10646-1", true},
        {"Monospace", false},
        {"DejaVu Sans Mono:size=11", false},
        {"xft:DejaVu Sans Mono:pixelsize=15", false},
        {"", false},
        {"9x", false},
        {"x15", false},
        {"9x15 Bold", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isCoreXFont(c.name), c.core) << '"' << c.name << '"';
}

// Sets or unsets variables for the test's length.
class EnvVars {
  public:
    void set(const char* name, const char* value) {
        // Only the first call for a name stores the old value, so setting it again does not
        // overwrite what must be put back. The value is copied because setenv may make the pointer
        // from getenv invalid.
        if (std::none_of(saved_.begin(), saved_.end(),
                         [&](const auto& s) { return s.first == name; })) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // set() finds each name already stored and adds nothing, so saved_ does not change while this
    // loop runs over it.
    ~EnvVars() {
        for (const auto& [name, old] : saved_) set(name.c_str(), old ? old->c_str() : nullptr);
    }

  private:
    // An empty optional means that the variable was not set, which is not the same as set to an
    // empty string.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// An installed locale says its set through nl_langinfo; one that is named but not installed
// by the codeset in its name, without the @modifier; the first of LC_ALL, LC_CTYPE and LANG
// that is set and not empty decides.
TEST(TerminalCaps, TheLocaleInstalledOrOnlyNamed) {
    // A null pointer leaves the variable unset and "" sets it to nothing; both must let the next
    // variable decide.
    struct Row {
        const char *lcAll, *lcCtype, *lang;
        Charset kind;
        std::uint8_t byte;
        char32_t shows;
    };
    const Row rows[] = {
        {"fi_FI.ISO-8859-15@euro", nullptr, nullptr, Charset::EightBit, 0xA4, U'€'},
        {"fi_FI.ISO-8859-1", nullptr, nullptr, Charset::EightBit, 0xE4, U'ä'},
        {"fi_FI.UTF-8@euro", nullptr, nullptr, Charset::Utf8, 0, 0},
        {"fi_FI@euro", nullptr, nullptr, Charset::Ascii, 0, 0},  // no codeset named
        {"", "ru_RU.KOI8-R", "fi_FI.ISO-8859-1", Charset::EightBit, 0xC1, U'а'},
        {nullptr, "", "ru_RU.KOI8-R", Charset::EightBit, 0xC1, U'а'},
        {"C.UTF-8", "fi_FI.ISO-8859-1", nullptr, Charset::Utf8, 0, 0},  // installed
        {nullptr, "C", "fi_FI.UTF-8", Charset::Ascii, 0, 0},
        {nullptr, nullptr, nullptr, Charset::Ascii, 0, 0},
    };
    // Copied into a string, since a later call of setlocale may overwrite the text it returned.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    for (const Row& r : rows) {
        const std::string what = std::string("LC_ALL=") + (r.lcAll ? r.lcAll : "(unset)") +
                                 " LC_CTYPE=" + (r.lcCtype ? r.lcCtype : "(unset)") +
                                 " LANG=" + (r.lang ? r.lang : "(unset)");
        // Lives for one row, so the environment is put back before the next row sets its own.
        EnvVars env;
        env.set("LC_ALL", r.lcAll);
        env.set("LC_CTYPE", r.lcCtype);
        env.set("LANG", r.lang);
        const GlyphSet g = localeGlyphSet();
        EXPECT_EQ(g.kind(), r.kind) << what;
        if (r.byte) {
            EXPECT_EQ(g.upper(r.byte), r.shows) << what;
        }
        EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before) << what << ": the locale is put back";
    }
}

TEST(TerminalCaps, ColourDepthFromTheEntryAndCOLORTERM) {
    // COLORTERM or the RGB flag gives direct colour whatever the count, even with 16. Otherwise
    // the count decides, and the rows stand on both sides of each limit: 256 gives the palette and
    // 255 only 16 colours, 16 and 15 part Ansi16 from Ansi8, and 8 and 7 part Ansi8 from none.
    const struct {
        int colours;
        bool rgbFlag;
        const char* colorterm;
        ColourDepth depth;
    } cases[] = {
        {256, false, "truecolor", ColourDepth::Direct},
        {256, false, "24bit", ColourDepth::Direct},
        {16, false, "24bit", ColourDepth::Direct},
        {256, false, "yes", ColourDepth::Palette256},
        {256, false, "", ColourDepth::Palette256},
        {256, false, nullptr, ColourDepth::Palette256},
        {256, true, nullptr, ColourDepth::Direct},  // the entry's RGB flag
        {0x1000000, false, nullptr, ColourDepth::Direct},
        {0xFFFFFF, false, nullptr, ColourDepth::Palette256},
        {255, false, nullptr, ColourDepth::Ansi16},
        {16, false, nullptr, ColourDepth::Ansi16},
        {15, false, nullptr, ColourDepth::Ansi8},
        {8, false, nullptr, ColourDepth::Ansi8},
        {7, false, nullptr, ColourDepth::None},
        {-1, false, nullptr, ColourDepth::None},  // no colours in the entry
    };
    for (const auto& c : cases)
        EXPECT_EQ(colourDepthFor(c.colours, c.rgbFlag, c.colorterm), c.depth)
            << c.colours << " colours, RGB " << c.rgbFlag << ", COLORTERM "
            << (c.colorterm ? c.colorterm : "(unset)");
}

TEST(TerminalCaps, ReadFromTheTerminfoEntry) {
    struct Case {
        const char* term;
        const char* colorterm;
        ColourDepth depth;
        // Whether erasing fills with the current background colour, and whether the entry has an
        // alternate screen, seen below as a non-empty enterScreen.
        bool bce, altScreen;
    };
    const Case cases[] = {
        {"xterm-256color", nullptr, ColourDepth::Palette256, true, true},
        {"xterm-256color", "truecolor", ColourDepth::Direct, true, true},
        {"tmux-256color", nullptr, ColourDepth::Palette256, false, true},
        {"screen", nullptr, ColourDepth::Ansi8, false, true},
        {"linux", nullptr, ColourDepth::Ansi8, true, false},
        // No entry: the common ground, 16 colours, and what COLORTERM adds.
        {"no-such-terminal", nullptr, ColourDepth::Ansi16, false, false},
        {"no-such-terminal", "24bit", ColourDepth::Direct, false, false},
        {"", "truecolor", ColourDepth::Direct, false, false},
    };
    // The values are copied at once because the setenv calls below may free the old text. The
    // pointers serve afterwards only to tell an unset variable from an empty one.
    const char* oldTerm = getenv("TERM");
    const std::string savedTerm = oldTerm ? oldTerm : "";
    const char* oldCt = getenv("COLORTERM");
    const std::string savedCt = oldCt ? oldCt : "";
    for (const Case& c : cases) {
        setenv("TERM", c.term, 1);
        if (c.colorterm)
            setenv("COLORTERM", c.colorterm, 1);
        else
            unsetenv("COLORTERM");
        TermCaps caps;
        std::string error;
        ASSERT_TRUE(readTerminalCaps(caps, error)) << c.term << ": " << error;
        EXPECT_EQ(caps.depth, c.depth) << c.term;
        EXPECT_EQ(caps.bce, c.bce) << c.term;
        EXPECT_EQ(!caps.enterScreen.empty(), c.altScreen) << c.term;
        EXPECT_FALSE(caps.bottomRightScrolls) << c.term;
    }
    // This terminal has an entry but cannot place text, so it is refused, and the error must name
    // it so that the player sees which setting is to blame.
    setenv("TERM", "dumb", 1);
    TermCaps caps;
    std::string error;
    EXPECT_FALSE(readTerminalCaps(caps, error));
    EXPECT_NE(error.find("dumb"), std::string::npos);
    if (oldTerm)
        setenv("TERM", savedTerm.c_str(), 1);
    else
        unsetenv("TERM");
    if (oldCt)
        setenv("COLORTERM", savedCt.c_str(), 1);
    else
        unsetenv("COLORTERM");
}

}  // namespace
}  // namespace kr::test
