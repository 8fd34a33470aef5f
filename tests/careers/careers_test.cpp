// The table of careers: one run, whatever its way in, language and mode. Each row plays from
// the title to the hub and on to the farewell: through the real program in a pseudo-terminal
// (the full screen, read by a terminal emulator), in the plain mode from a pipe and on a
// pseudo-terminal, and headless in this process; in Finnish, in English by --lang and in
// English by the environment; played live, replayed, and resumed after the game was killed at
// the hub. Every screen must be in the run's language, the plain mode's options line must
// offer the language's letters, and the full screen's cursor must stand on the first option.
// The rows are pairwise: every way with every language and mode, every language with every
// mode.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/language.h"
#include "core/word_lists.h"
#include "emulator.h"
#include "frontends/headless/headless_platform.h"
#include "main/replay.h"
#include "main/runs.h"
#include "screens/driver.h"

namespace kr::test {
namespace {

namespace fs = std::filesystem;

enum class Way { Terminal, PlainPipe, PlainPty, Headless };
enum class Lang { Finnish, EnglishByOption, EnglishByEnvironment };
enum class Mode { Live, Replayed, Resumed };

struct Row {
    Way way;
    Lang lang;
    Mode mode;
};

// Way by language, the mode going round: each pair of the three shows up.
constexpr Row kCareers[] = {
    {Way::Terminal, Lang::Finnish, Mode::Live},
    {Way::Terminal, Lang::EnglishByOption, Mode::Replayed},
    {Way::Terminal, Lang::EnglishByEnvironment, Mode::Resumed},
    {Way::PlainPipe, Lang::Finnish, Mode::Replayed},
    {Way::PlainPipe, Lang::EnglishByOption, Mode::Resumed},
    {Way::PlainPipe, Lang::EnglishByEnvironment, Mode::Live},
    {Way::PlainPty, Lang::Finnish, Mode::Resumed},
    {Way::PlainPty, Lang::EnglishByOption, Mode::Live},
    {Way::PlainPty, Lang::EnglishByEnvironment, Mode::Replayed},
    {Way::Headless, Lang::Finnish, Mode::Live},
    {Way::Headless, Lang::EnglishByOption, Mode::Replayed},
    {Way::Headless, Lang::EnglishByEnvironment, Mode::Resumed},
};

std::string nameOf(const Row& r) {
    static const char* ways[] = {"terminal", "plain from a pipe", "plain on a pty", "headless"};
    static const char* langs[] = {"Finnish", "English by --lang", "English by LANG"};
    static const char* modes[] = {"live", "replayed", "resumed after a kill"};
    return std::string(ways[int(r.way)]) + ", " + langs[int(r.lang)] + ", " + modes[int(r.mode)];
}

// What the run's language shows and takes.
struct Words {
    std::string title, titleOptions, newGame, namePrompt, hub, hubOptions, quit, sure, yes,
        farewell;
    std::vector<std::string> foreign;  // the other language's words, never on a screen
};

const Words kFinnish{"(U) Uusi peli",
                     "U Uusi peli, I Info, P Poistu",
                     "u",
                     "Anna nimi:",
                     "|raha:",
                     "D Diilerit, A Asekauppa, E Eduskunta",
                     "p",
                     "Oletko varma?",
                     "k",
                     "Kiitos kun pelasit",
                     {"New game", "money", "Are you sure", "Thank you"}};
const Words kEnglish{"(N) New game",
                     "N New game, I Info, Q Quit",
                     "n",
                     "Your name:",
                     "|money:",
                     "D Dealers, W Weapon shop",
                     "q",
                     "Are you sure?",
                     "y",
                     "Thank you for playing",
                     {"Uusi peli", "raha", "Oletko varma", "Kiitos"}};

const Words& wordsOf(Lang lang) {
    return lang == Lang::Finnish ? kFinnish : kEnglish;
}

// The environment of a row: the language, or a UTF-8 locale of no language (Finnish).
std::vector<std::string> environmentOf(Lang lang) {
    std::vector<std::string> env{"TERM=xterm-256color", "COLORTERM=truecolor",
                                 "LANGUAGE=", "LC_MESSAGES="};
    if (lang == Lang::EnglishByEnvironment) {
        env.insert(env.end(), {"LC_ALL=", "LANG=en_GB.UTF-8"});
    } else {
        env.insert(env.end(), {"LC_ALL=C.UTF-8", "LANG="});
    }
    return env;
}

class Folder {
  public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "kr-careers-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// The program in one of its ways, as a player or a script meets it: keys in, text out.
class Session {
  public:
    virtual ~Session() = default;
    virtual bool waitFor(const std::string& text) = 0;  // shown (since the start)
    virtual void send(const std::string& keys) = 0;
    virtual void enter(const std::string& line) = 0;  // a typed line and Enter
    virtual int waitExit() = 0;                       // the exit status
    virtual void endInput() = 0;                      // Ctrl-D, or the pipe closed
    virtual void kill() = 0;
    virtual std::string seen() const = 0;  // for the failure message
};

// The full screen in a pseudo-terminal, through libvterm.
class TerminalSession final : public Session {
  public:
    TerminalSession(const std::vector<std::string>& argv, const fs::path& dir,
                    const std::vector<std::string>& env)
        : child_(kRows, kCols, argv, dir.string(), env) {}
    bool waitFor(const std::string& text) override { return child_.waitForText(text); }
    void send(const std::string& keys) override { child_.send(keys); }
    void enter(const std::string& line) override { child_.send(line + "\r"); }
    int waitExit() override {
        const int st = child_.waitExit();
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    void endInput() override { ::kill(child_.pid, SIGHUP); }
    void kill() override {
        ::kill(child_.pid, SIGKILL);
        child_.waitExit();
    }
    std::string seen() const override { return child_.emu.text(); }
    // The cursor stands on the "(" of `option` on the screen now.
    bool cursorOn(const std::string& option) {
        return child_.waitFor([&] {
            for (int r = 0; r < child_.emu.rows(); ++r) {
                const std::string row = child_.emu.rowText(r);
                const std::size_t at = row.find(option);
                if (at != std::string::npos)
                    return child_.emu.cursor().row == r &&
                           child_.emu.cursor().col == static_cast<int>(at);
            }
            return false;
        });
    }
    PtyChild& child() { return child_; }

  private:
    PtyChild child_;
};

// The plain mode on a pseudo-terminal: its lines as the terminal got them.
class PlainPtySession final : public Session {
  public:
    PlainPtySession(const std::vector<std::string>& argv, const fs::path& dir,
                    const std::vector<std::string>& env)
        : child_(kRows, kCols, argv, dir.string(), env) {}
    bool waitFor(const std::string& text) override {
        return child_.waitFor([&] { return child_.raw.find(text) != std::string::npos; });
    }
    void send(const std::string& keys) override { enter(keys); }  // it reads lines
    void endInput() override { child_.send("\x04"); }
    void enter(const std::string& line) override { child_.send(line + "\r"); }
    int waitExit() override {
        const int st = child_.waitExit();
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    void kill() override {
        ::kill(child_.pid, SIGKILL);
        child_.waitExit();
    }
    std::string seen() const override { return child_.raw; }

  private:
    PtyChild child_;
};

// The plain mode from a pipe, its output to a pipe, as a script or a screen reader's shell
// runs it.
class PipeSession final : public Session {
  public:
    PipeSession(const std::vector<std::string>& argv, const fs::path& dir,
                const std::vector<std::string>& env) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
            if (::chdir(dir.c_str()) != 0) ::_exit(120);
            for (const std::string& e : env) ::putenv(::strdup(e.c_str()));
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(121);
        }
        ::close(in[0]);
        ::close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~PipeSession() override {
        if (in_ >= 0) ::close(in_);
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    bool waitFor(const std::string& text) override {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (text_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end || !pump()) return false;
        }
        return true;
    }
    void send(const std::string& keys) override { enter(keys); }
    void endInput() override {
        ::close(in_);
        in_ = -1;
    }
    void enter(const std::string& line) override {
        const std::string bytes = line + "\n";
        if (::write(in_, bytes.data(), bytes.size()) < 0) ADD_FAILURE() << "the game is gone";
    }
    int waitExit() override {
        if (in_ >= 0) endInput();
        while (pump()) {
        }
        int st = 0;
        ::waitpid(pid_, &st, 0);
        exited_ = true;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    void kill() override {
        ::kill(pid_, SIGKILL);
        waitExit();
    }
    std::string seen() const override { return text_; }

  private:
    bool pump() {
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::read(out_, buf, sizeof buf);
        if (n <= 0) return false;
        text_.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    bool exited_ = false;
    std::string text_;
};

// One row through the real program.
class ProgramCareer {
  public:
    explicit ProgramCareer(const Row& row) : row_(row), words_(wordsOf(row.lang)) {}

    void run() {
        const fs::path rec = folder_.path / "run.rec";
        if (row_.mode == Mode::Live) {
            auto s = open({"--record", "run.rec"}, true);
            playFromTitle(*s);
            return;
        }
        // The run to replay or take up, played in the row's language by the same way.
        {
            auto s = open({"--record", "run.rec"}, true);
            if (row_.mode == Mode::Replayed && row_.way == Way::Terminal) {
                playFromTitle(*s);
            } else if (row_.mode == Mode::Replayed) {
                toHub(*s);
                s->endInput();  // its input ends at the hub
                EXPECT_EQ(s->waitExit(), kExitHangUp) << s->seen();
            } else {
                toHub(*s);
                s->kill();
            }
        }
        if (::testing::Test::HasFatalFailure()) return;
        // Taken up with no --lang: the recording says what its language is.
        if (row_.mode == Mode::Replayed && row_.way != Way::Terminal) {
            // Without a front end: the screen it ended on, the hub, printed.
            auto s = open({"--replay", "run.rec"}, false);
            EXPECT_TRUE(s->waitFor(words_.hub)) << s->seen();
            EXPECT_EQ(s->waitExit(), kExitHangUp) << s->seen();
            expectNoForeign(s->seen());
        } else if (row_.mode == Mode::Replayed) {
            // In the run's own time, so that each screen stays long enough to be seen.
            auto s = open({"--replay", "run.rec", "--terminal", "--speed", "1"}, false);
            for (const std::string& text : {words_.title, words_.hub, words_.farewell})
                ASSERT_TRUE(s->waitFor(text)) << text << " in\n" << s->seen();
            if (row_.way == Way::Terminal) {
                s->send(" ");
                s->send("\x1b");
            }
            EXPECT_EQ(s->waitExit(), 0) << s->seen();
            expectNoForeign(s->seen());
        } else {
            auto s = open({"--resume", "run.rec"}, false);
            ASSERT_TRUE(s->waitFor(words_.hub)) << s->seen();
            expectOptions(*s, words_.hubOptions, "(D)");
            quitFromHub(*s);
        }
    }

  private:
    std::unique_ptr<Session> open(std::vector<std::string> args, bool first) {
        args.insert(args.begin(), KR_BINARY);
        if (row_.way != Way::Terminal && args[1] != "--replay") args.push_back("--plain");
        if (first && row_.lang == Lang::EnglishByOption) args.insert(args.end(), {"--lang", "en"});
        const std::vector<std::string> env = environmentOf(row_.lang);
        switch (row_.way) {
            case Way::Terminal:
                return std::make_unique<TerminalSession>(args, folder_.path, env);
            case Way::PlainPty:
                return std::make_unique<PlainPtySession>(args, folder_.path, env);
            default:
                return std::make_unique<PipeSession>(args, folder_.path, env);
        }
    }

    // The options line of the plain mode, or the cursor on the first option of the screen.
    void expectOptions(Session& s, const std::string& line, const std::string& first) {
        if (auto* terminal = dynamic_cast<TerminalSession*>(&s)) {
            const std::string& option =
                first == "(U)" ? words_.title.substr(0, 3) : std::string(first);
            EXPECT_TRUE(terminal->cursorOn(option)) << option << " in\n" << s.seen();
        } else {
            EXPECT_TRUE(s.waitFor(line)) << line << " in\n" << s.seen();
        }
    }

    void toHub(Session& s) {
        ASSERT_TRUE(s.waitFor(words_.title)) << s.seen();
        expectOptions(s, words_.titleOptions, "(U)");
        s.send(words_.newGame);
        ASSERT_TRUE(s.waitFor(words_.namePrompt)) << s.seen();
        s.enter("Tester");
        ASSERT_TRUE(s.waitFor(words_.hub)) << s.seen();
        expectOptions(s, words_.hubOptions, "(D)");
    }

    void quitFromHub(Session& s) {
        s.send(words_.quit);
        ASSERT_TRUE(s.waitFor(words_.sure)) << s.seen();
        s.enter(words_.yes);
        ASSERT_TRUE(s.waitFor(words_.farewell)) << s.seen();
        s.send(" ");
        s.send(row_.way == Way::Terminal ? "\x1b" : " ");  // Esc ends the melt
        EXPECT_EQ(s.waitExit(), 0) << s.seen();
        expectNoForeign(s.seen());
    }

    void playFromTitle(Session& s) {
        toHub(s);
        if (::testing::Test::HasFatalFailure()) return;
        quitFromHub(s);
    }

    void expectNoForeign(const std::string& seen) {
        for (const std::string& word : words_.foreign)
            EXPECT_EQ(seen.find(word), std::string::npos) << word << " in\n" << seen;
    }

    Row row_;
    const Words& words_;
    Folder folder_;
};

// One row headless, in this process: the language chosen as the program chooses it, the run
// recorded, replayed and taken up by the program's own pieces.
class HeadlessCareer {
  public:
    explicit HeadlessCareer(const Row& row) : row_(row), words_(wordsOf(row.lang)) {}

    void run() {
        const fs::path rec = folder_.path / "run.rec";
        LanguageEnvironment env;
        if (row_.lang == Lang::EnglishByEnvironment) env.lang = "en_GB.UTF-8";
        const std::string_view en[] = {"en"};
        const std::string lang =
            chooseLanguage(row_.lang == Lang::EnglishByOption ? "en" : "", env, std::span(en));
        ASSERT_EQ(lang, row_.lang == Lang::Finnish ? "fi" : "en");
        {
            HeadlessPlatform platform;
            script(platform, row_.mode != Mode::Resumed);
            auto state = loadState(lang);
            RunRecorder recorder(lang);
            std::string error;
            ASSERT_TRUE(recorder.open(rec.string(), *state, false, {}, error)) << error;
            Platform* recorded = recorder.wrap(platform, OnWriteError::Stop, error);
            ASSERT_NE(recorded, nullptr) << error;
            Console con(*recorded);
            con.catalog = catalog(lang);
            const int status = runGame(*state, con, ScreenId::Title);
            expectScreens(platform, row_.mode != Mode::Resumed);
            EXPECT_EQ(status, 0);
            if (row_.mode == Mode::Live) return;
        }
        // From here on, the language is the recording's.
        std::string recorded;
        ASSERT_TRUE(recordedLanguage(rec.string(), recorded));
        EXPECT_EQ(recorded, lang);
        auto state = loadState(recorded);
        HeadlessPlatform shown;
        if (row_.mode == Mode::Replayed) {
            std::string error;
            EXPECT_EQ(replayRun(rec.string(), *state, &shown, error, catalog(recorded)), 0)
                << error;
            expectScreens(shown, true);
            return;
        }
        // Killed at the hub: its end lines never written.
        std::string text;
        {
            std::ifstream in(rec, std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            text = s.str();
        }
        const std::size_t closed = text.rfind("\nx ");
        ASSERT_NE(closed, std::string::npos) << text;
        std::ofstream(rec, std::ios::binary) << text.substr(0, closed + 1);
        RunResumer resumer;
        std::string error, note;
        ASSERT_TRUE(resumer.open(rec.string(), *state, error, note)) << error;
        EXPECT_NE(note.find("cut short"), std::string::npos) << note;
        shown.press(words_.quit);
        shown.type(words_.yes);
        shown.press(" ");
        shown.press("\x1b");
        std::unique_ptr<Console> con;
        Platform& played =
            resumer.play(shown, OnWriteError::Stop, [&con] { return currentFrame(*con); });
        con = std::make_unique<Console>(played);
        con->catalog = catalog(recorded);
        EXPECT_EQ(runGame(*state, *con, ScreenId::Title), 0) << resumer.error();
        con.reset();
        EXPECT_EQ(resumer.error(), "");
        expectShown(shown, {words_.hub, words_.sure});
        EXPECT_TRUE(shown.finished());
    }

  private:
    void script(HeadlessPlatform& p, bool toTheEnd) {
        p.press(words_.newGame);
        p.type("Tester");
        if (!toTheEnd) return;  // the script runs out at the hub: the game is gone
        p.press(words_.quit);
        p.type(words_.yes);
        p.press(" ");
        p.press("\x1b");
    }

    std::unique_ptr<GameState> loadState(const std::string& lang) {
        auto state = std::make_unique<GameState>();
        EXPECT_EQ(loadWordLists(*state, defaultWordListSource(
                                            KR_BINARY, lang == "fi" ? "" : std::string_view(lang))),
                  "");
        return state;
    }

    const Catalog* catalog(const std::string& lang) {
        if (lang == "fi") return nullptr;
        if (catalog_.size() == 0) {
            EXPECT_EQ(loadCatalog(lang, catalogDirs(KR_BINARY), catalog_), "");
        }
        return &catalog_;
    }

    void expectScreens(const HeadlessPlatform& p, bool toTheEnd) {
        // The title and the farewell are pictures (graphics mode): the text screens are read.
        std::vector<std::string> wanted{words_.namePrompt, words_.hub};
        if (toTheEnd) wanted.push_back(words_.sure);
        expectShown(p, wanted);
        EXPECT_EQ(p.finished(), toTheEnd);
    }

    // Each of `wanted` on some frame, in order, and nothing of the other language on any.
    void expectShown(const HeadlessPlatform& p, const std::vector<std::string>& wanted) {
        std::size_t next = 0;
        std::string all;
        for (const FrameRecord& f : p.frames()) {
            if (f.mode != DisplayMode::Text) continue;
            std::string shown;
            for (int r = 1; r <= kRows; ++r) {
                std::string row;
                for (int c = 1; c <= kCols; ++c) row += static_cast<char>(cellAt(f.grid, r, c).ch);
                shown += cp437ToUtf8(row) + "\n";
            }
            all += shown;
            while (next < wanted.size() && shown.find(wanted[next]) != std::string::npos) ++next;
        }
        EXPECT_EQ(next, wanted.size()) << (next < wanted.size() ? wanted[next] : "") << " in\n"
                                       << all;
        for (const std::string& word : words_.foreign)
            EXPECT_EQ(all.find(word), std::string::npos) << word;
    }

    Row row_;
    const Words& words_;
    Folder folder_;
    Catalog catalog_;
};

TEST(Careers, EveryWayInEveryLanguageAndMode) {
    // KR_CAREERS=text plays only the rows whose name holds it, for a look at one.
    const char* only = std::getenv("KR_CAREERS");
    for (const Row& row : kCareers) {
        if (only && nameOf(row).find(only) == std::string::npos) continue;
        SCOPED_TRACE(nameOf(row));
        if (row.way == Way::Headless)
            HeadlessCareer(row).run();
        else
            ProgramCareer(row).run();
    }
}

// A run ended by Ctrl-C, replayed in the terminal: its last screen stays with a line that says
// the recording has ended, until a key, and the replay went well (0, not the run's 130). The
// replay in the run's own time (--speed) too; --speed with no front end to show on is refused.
TEST(Careers, AReplayShownToItsCutOffEndSaysSoAndEndsOnAKey) {
    Folder folder;
    const std::vector<std::string> env = environmentOf(Lang::Finnish);
    {
        TerminalSession live({KR_BINARY, "--record", "run.rec"}, folder.path, env);
        ASSERT_TRUE(live.waitFor(kFinnish.title)) << live.seen();
        live.send(kFinnish.newGame);
        ASSERT_TRUE(live.waitFor(kFinnish.namePrompt)) << live.seen();
        live.enter("Tester");
        ASSERT_TRUE(live.waitFor(kFinnish.hub)) << live.seen();
        live.send("\x03");  // Ctrl-C
        EXPECT_EQ(live.waitExit(), 130);
    }
    for (const std::vector<std::string>& pace :
         {std::vector<std::string>{}, std::vector<std::string>{"--speed", "4"}}) {
        std::vector<std::string> args{KR_BINARY, "--replay", "run.rec", "--terminal"};
        args.insert(args.end(), pace.begin(), pace.end());
        TerminalSession replay(args, folder.path, env);
        ASSERT_TRUE(replay.waitFor("Tallenne loppui tähän. Paina jotain näppäintä."))
            << replay.seen();
        EXPECT_TRUE(replay.waitFor(kFinnish.hub)) << "the run's last screen stays";
        replay.send("x");
        EXPECT_EQ(replay.waitExit(), 0);
    }
    const std::string refused =
        "cd '" + folder.path.string() + "' && " KR_BINARY " --replay run.rec --speed 2 2>/dev/null";
    const int status = std::system(refused.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
}

}  // namespace
}  // namespace kr::test
