// The plain mode played as a script would and as a player at a terminal would: a career
// through every kind of screen, compared line by line with its kept transcript.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "temp_files.h"
#include "word_list_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const auto& readAll = kr::test::readFile;
const auto& lines = kr::test::linesOf;

// Figures drawn at random (amounts, the bar's pints) are the same in every run as '#'.
std::string masked(const std::string& text) {
    return std::regex_replace(text, std::regex("[0-9]+"), "#");
}

// A folder of one-name word lists, so that every draw gives the same words.
struct Fixture {
    fs::path dir;
    Fixture() { dir = kr::test::wordListFolder("kr-plain", "Matti\r\n"); }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const fs::path kKeys = fs::path(KR_PLAIN_DIR) / "career.keys";
const fs::path kTranscript = fs::path(KR_PLAIN_DIR) / "career.txt";

// Only newlines and the bell of a refused key are control bytes; no escape ever.
// Appends what `fd` brings within `waitMs` to `got`: the bytes read (0: none yet), -1 at its end.
ssize_t readSome(int fd, std::string& got, int waitMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return 0;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return -1;
    got.append(buf, static_cast<std::size_t>(n));
    return n;
}

void expectPlainBytes(const std::string& out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        ASSERT_TRUE(b >= 0x20 ? b != 0x7F : b == '\n' || b == '\a')
            << "byte " << int(b) << " at " << i
            << " after: " << out.substr(i > 40 ? i - 40 : 0, 40);
    }
}

// Between two keys, each line is written once (a screen is not written twice).
void expectNoRepeats(const std::vector<std::string>& got, const std::string& echoPrefix) {
    std::vector<std::string> seen;
    for (const std::string& l : got) {
        if (l.rfind(echoPrefix, 0) == 0 && !echoPrefix.empty()) seen.clear();
        if (l == "----" || l.empty()) continue;
        for (const std::string& s : seen) EXPECT_NE(s, l) << "written twice";
        seen.push_back(l);
    }
}

// A kept line "~" stands for at most one line of any text: a pastime's outcome, drawn at
// random (some outcomes print none).
void expectTranscript(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    std::size_t i = 0, j = 0;
    for (; i < got.size() || j < want.size(); ++i, ++j) {
        if (j < want.size() && want[j] == "~") {
            if (i >= got.size() || (j + 1 < want.size() && got[i] == want[j + 1])) --i;
            continue;
        }
        const std::string g = i < got.size() ? got[i] : "<none>";
        const std::string w = j < want.size() ? want[j] : "<none>";
        ASSERT_EQ(g, w) << "line " << i + 1 << " of the output, " << j + 1 << " kept";
    }
}

TEST(Plain, AScriptedCareerFromAPipe) {
    Fixture fx;
    const fs::path out = fx.dir / "out.txt";
    const std::string cmd = "cd " + fx.dir.string() + " && LC_ALL=C.UTF-8 " + KR_GAME_BINARY +
                            " --plain < " + kKeys.string() + " > " + out.string();
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string text = readAll(out);
    expectPlainBytes(text);
    if (std::getenv("KR_KEEP_TRANSCRIPT")) std::ofstream(kTranscript) << masked(text);
    expectTranscript(lines(masked(text)), lines(readAll(kTranscript)));
    expectNoRepeats(lines(text), "> ");

    // The same through the environment, as a launcher sets it.
    const std::string viaEnv = "cd " + fx.dir.string() + " && KALMARITARI_PLAIN=1 LC_ALL=C.UTF-8 " +
                               KR_GAME_BINARY + " < " + kKeys.string() + " > " + out.string();
    ASSERT_EQ(std::system(viaEnv.c_str()), 0);
    expectTranscript(lines(masked(readAll(out))), lines(readAll(kTranscript)));
}

// At a terminal the keys are typed as the game asks for them, and the terminal shows them
// (its own echo in place of the script's "> " lines).
TEST(Plain, TheSameCareerAtATerminal) {
    Fixture fx;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(fx.dir.c_str()) != 0) _exit(127);
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("TERM", "dumb", 1);
        execl(KR_GAME_BINARY, KR_GAME_BINARY, "--plain", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string out;
    // Reads what comes until `quiet` passes with nothing, or `limit`; false at the end.
    auto drain = [&](std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        auto last = Clock::now();
        while (Clock::now() < end && Clock::now() - last < quiet) {
            const ssize_t n = readSome(master, out, 20);
            if (n < 0) return false;
            if (n > 0) last = Clock::now();
        }
        return true;
    };
    using std::chrono::milliseconds;
    std::size_t echoed = 0;  // where the terminal's echo of the last key ends
    for (const std::string& key : lines(readAll(kKeys))) {
        // Wait for the screen that asks for this key: more output, then quiet.
        const auto end = Clock::now() + milliseconds(8000);
        while (out.size() <= echoed && Clock::now() < end &&
               drain(milliseconds(50), milliseconds(200))) {
        }
        drain(milliseconds(700), milliseconds(8000));  // longer than a flash
        const std::string typed = key + "\n";
        echoed = out.size() + std::regex_replace(key, std::regex("\x1b"), "^[").size() + 2;
        ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    }
    while (drain(milliseconds(2000), milliseconds(10000)) && waitpid(pid, nullptr, WNOHANG) == 0) {
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::string text = std::regex_replace(out, std::regex("\r\n"), "\n");
    expectPlainBytes(text);
    std::vector<std::string> want;
    for (std::string l : lines(readAll(kTranscript))) {
        if (l == "> F#")
            l = "^[OP";  // the terminal shows the escape as it was typed
        else if (l.rfind("> ", 0) == 0)
            l.erase(0, 2);
        want.push_back(l);
    }
    expectTranscript(lines(masked(text)), want);
}

// --- the plain mode's ways in and out ---

// The program's output, error and status, run by the shell in the fixture's folder.
struct Ran {
    std::string out, err;
    int status = -1;
};
Ran runShell(const Fixture& fx, const std::string& env, const std::string& args,
             const std::string& input) {
    const fs::path in = fx.dir / "in.txt", out = fx.dir / "out.txt", err = fx.dir / "err.txt";
    std::ofstream(in, std::ios::binary) << input;
    const std::string cmd = "cd " + fx.dir.string() + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                            env + " " + KR_GAME_BINARY + " " + args + " < " + in.string() + " > " +
                            out.string() + " 2> " + err.string();
    const int status = std::system(cmd.c_str());
    Ran r;
    r.out = readAll(out);
    r.err = readAll(err);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The last two lines of a recording.
std::string endLines(const fs::path& recording) {
    const std::vector<std::string> l = lines(readAll(recording));
    return l.size() < 2 ? "" : l[l.size() - 2] + "\n" + l.back();
}

// English by the option or by the environment, Finnish by default: the options line, the
// plain mode's own words and the dealer's question all in the run's language, and a game
// starts with the language's own letters.
TEST(Plain, EachLanguageFromAPipe) {
    struct Case {
        const char* name;
        const char* env;
        const char* args;
        const char* keys;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"Finnish",
         "LC_ALL=C.UTF-8",
         "--plain --no-save",
         "x\nu\nTester\nd\nh\nk\np\nk\n",
         {"U Uusi peli, I Info, P Poistu", "Ei käy. U Uusi peli, I Info, P Poistu",
          "D Diilerit, A Asekauppa", "K Kyllä, E Ei", "(paina Enter tai jotain näppäintä)"}},
        {"English by --lang",
         "LC_ALL=C.UTF-8",
         "--plain --no-save --lang en",
         "x\nn\nTester\nd\ne\ny\nq\ny\n",
         {"N New game, I Info, Q Quit", "Not on offer. N New game, I Info, Q Quit",
          "D Dealers, W Weapon shop", "Y Yes, N No", "(press Enter or any key)"}},
        {"English by the environment",
         "LANG=en_GB.UTF-8 LANGUAGE=en",
         "--plain --no-save",
         "x\nn\nTester\nd\ne\ny\nq\ny\n",
         {"N New game, I Info, Q Quit", "Not on offer. N New game, I Info, Q Quit",
          "D Dealers, W Weapon shop", "Y Yes, N No", "(press Enter or any key)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        const Ran r = runShell(fx, c.env, c.args, std::string(c.keys) + "x\nx\n");
        EXPECT_EQ(r.status, 0) << r.err;
        for (const std::string& line : c.says)
            EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
        const bool english = std::string(c.name) != "Finnish";
        for (const char* finnish : {"Ei käy", "paina Enter", "Kyllä", "Diilerit"})
            if (english) {
                EXPECT_EQ(r.out.find(finnish), std::string::npos) << finnish;
            }
        // The farewell's melt done, the wait for a key is said again.
        const auto melt = r.out.rfind("Press a key...");
        ASSERT_NE(melt, std::string::npos);
        EXPECT_EQ(count(r.out.substr(melt), english ? "(press Enter or any key)"
                                                    : "(paina Enter tai jotain näppäintä)"),
                  2u)
            << r.out.substr(melt);
    }
}

// Each terminal's F1 writes the screen again; any other escape is a refused key.
TEST(Plain, EveryF1WritesTheScreenAgain) {
    for (const char* f1 : {"\x1bOP", "\x1b[11~", "\x1b[[A"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(f1)));
        Fixture fx;
        const Ran r =
            runShell(fx, "LC_ALL=C.UTF-8", "--plain --no-save", std::string(f1) + "\n\x1b[12~\n");
        EXPECT_EQ(count(r.out, "(U) Uusi peli\n"), 2u) << r.out;
        EXPECT_EQ(count(r.out, "> F1\n"), 1u) << r.out;
        EXPECT_EQ(count(r.out, "Ei käy."), 1u) << r.out;
    }
}

// A typed name keeps its spaces: the game gets them, and the prompt's row is not written
// again as if the game had echoed something else.
TEST(Plain, ATypedNameKeepsItsSpace) {
    Fixture fx;
    const Ran r = runShell(fx, "LC_ALL=C.UTF-8", "--plain --record r.rec",
                           "u\nMatti  Virtanen\tJr\np\nk\nx\nx\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.out, "Matti  Virtanen Jr"), 1u) << r.out;
    std::string typed;
    for (const std::string& l : lines(readAll(fx.dir / "r.rec")))
        if (l.rfind("k ", 0) == 0 && l.size() == 4)
            typed.push_back(static_cast<char>(std::stoi(l.substr(2), nullptr, 16)));
    EXPECT_NE(typed.find("Matti  Virtanen Jr\r"), std::string::npos) << typed;
}

// An empty line at a wait for any key is Enter, as "(paina Enter tai jotain näppäintä)" says.
TEST(Plain, AnEmptyLineIsEnter) {
    Fixture fx;
    const Ran r =
        runShell(fx, "LC_ALL=C.UTF-8", "--plain --record r.rec", "u\nMatti\np\nk\n\nx\nx\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // The name's Enter, the answer's, then the empty line's: never a space.
    const std::string rec = readAll(fx.dir / "r.rec");
    EXPECT_EQ(count(rec, "k 0d\n"), 3u) << rec;
    EXPECT_EQ(count(rec, "k 20\n"), 0u) << rec;
}

// In an 8-bit locale the plain lines are in its set both ways, as the full screen's are.
TEST(Plain, AnEightBitLocaleBothWays) {
    Fixture fx;
    const Ran r = runShell(fx, "LC_ALL=fi_FI.ISO-8859-15", "--plain --record r.rec",
                           "u\nP\xe4\xe4j\xe4rvi\xa0Jr\np\nk\nx\nx\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("|Ik\xe4: 15\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("? P\xe4\xe4j\xe4rvi\xa0Jr\n"), std::string::npos) << r.out;
    EXPECT_NE(readAll(fx.dir / "r.rec").find("k 50\nk 84\nk 84\nk 6a\nk 84\n"), std::string::npos)
        << "ä as code page 437's 0x84";
    EXPECT_NE(readAll(fx.dir / "r.rec").find("k 69\nk ff\nk 4a\n"), std::string::npos)
        << "the no-break space as code page 437's 0xFF";
}

// KALMARITARI_PLAIN as a launcher sets it; without it (or switched off) a pipe is refused
// with the way to play from one.
TEST(Plain, TheEnvironmentsSwitchAndTheRefusal) {
    struct Case {
        const char* value;
        bool plain;
    };
    const Case cases[] = {{"1", true},  {"yes", true},   {"TRUE", true},   {"on", true},
                          {"0", false}, {"no", false},   {"false", false}, {"off", false},
                          {"", false},  {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        Fixture fx;
        const std::string env = std::string("LC_ALL=C.UTF-8") +
                                (c.value ? std::string(" KALMARITARI_PLAIN=") + c.value : "");
        const Ran r = runShell(fx, env, "--no-save", "p\nk\nx\nx\n");
        if (c.plain) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.out.find("U Uusi peli, I Info, P Poistu\n"), std::string::npos);
        } else {
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.err.find("--plain"), std::string::npos) << r.err;
            EXPECT_EQ(count(r.err, "\n"), 1u) << r.err;
        }
    }
}

// A started program on the fixture's folder: its input a pipe (or a pseudo-terminal),
// its output as asked.
struct Started {
    pid_t pid = -1;
    int in = -1;   // the pipe's writing end, or the terminal's master
    int out = -1;  // where its output is read, for a pipe or a terminal
};
Started start(const Fixture& fx, bool terminal, const std::string& outPath,
              const std::vector<std::string>& args, int ignored = 0) {
    Started s;
    int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1};
    if (terminal) {
        s.pid = forkpty(&s.in, nullptr, nullptr, nullptr);
        s.out = s.in;
    } else {
        if (pipe(inPipe) != 0) return s;
        if (outPath.empty() && pipe(outPipe) != 0) return s;
        s.pid = fork();
    }
    if (s.pid == 0) {
        if (chdir(fx.dir.c_str()) != 0) _exit(127);
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("TERM", "dumb", 1);
        if (ignored) signal(ignored, SIG_IGN);  // as nohup leaves it
        if (!terminal) {
            dup2(inPipe[0], 0);
            if (outPath.empty()) {
                dup2(outPipe[1], 1);
            } else {
                const int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(fd, 1);
            }
            const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
            for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1]})
                if (fd >= 0) close(fd);
        }
        std::vector<char*> argv{const_cast<char*>(KR_GAME_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(KR_GAME_BINARY, argv.data());
        _exit(127);
    }
    if (!terminal) {
        close(inPipe[0]);
        s.in = inPipe[1];
        if (outPipe[1] >= 0) close(outPipe[1]);
        s.out = outPipe[0];
    }
    return s;
}

// Reads `fd` until `what` has come or `seconds` pass.
bool readUntil(int fd, std::string& got, const std::string& what, int seconds = 10) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (got.find(what) == std::string::npos && Clock::now() < end) {
        if (readSome(fd, got, 50) < 0) return false;
    }
    return got.find(what) != std::string::npos;
}

int exitStatus(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Every way a plain run can end early ends it as the terminal's does: through the game's
// end, so that the recording is closed with its status and can be taken up again.
TEST(Plain, EndsAsTheTerminalDoes) {
    enum class How { CtrlC, Term, FullDisk, ClosedPipe };
    struct Case {
        const char* name;
        How how;
        int status;
    };
    const Case cases[] = {
        {"Ctrl-C at a terminal", How::CtrlC, 130},
        {"SIGTERM from a pipe", How::Term, 143},
        {"an output that is full", How::FullDisk, 129},
        {"an output nobody reads", How::ClosedPipe, 129},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        const bool terminal = c.how == How::CtrlC;
        const Started s = start(fx, terminal, c.how == How::FullDisk ? "/dev/full" : "",
                                {"--plain", "--record", "r.rec"});
        ASSERT_GT(s.pid, 0);
        std::string got;
        switch (c.how) {
            case How::CtrlC:
                ASSERT_TRUE(readUntil(s.out, got, "P Poistu")) << got;
                ASSERT_EQ(write(s.in, "\x03", 1), 1);
                break;
            case How::Term:
                ASSERT_TRUE(readUntil(s.out, got, "P Poistu")) << got;
                kill(s.pid, SIGTERM);
                break;
            case How::FullDisk:
                break;
            case How::ClosedPipe:
                ASSERT_TRUE(readUntil(s.out, got, "P Poistu")) << got;
                close(s.out);
                ASSERT_EQ(write(s.in, "x\n", 2), 2);  // refused: said to nobody
                break;
        }
        EXPECT_EQ(exitStatus(s.pid), c.status);
        if (s.in >= 0) close(s.in);
        if (s.out >= 0 && c.how != How::ClosedPipe) close(s.out);
        EXPECT_EQ(endLines(fx.dir / "r.rec"), "x " + std::to_string(c.status) + "\ne");
        if (c.status == 129) {
            const std::string err = readAll(fx.dir / "err.txt");
            EXPECT_NE(err.find("cannot write to standard output"), std::string::npos) << err;
            EXPECT_EQ(count(err, "\n"), 1u) << err;
        }
    }
}

// A request to end that was ignored when the game started (nohup) stays ignored.
TEST(Plain, AnIgnoredEndRequestStaysIgnored) {
    Fixture fx;
    const Started s = start(fx, false, "", {"--plain", "--record", "r.rec"}, SIGTERM);
    ASSERT_GT(s.pid, 0);
    std::string got;
    ASSERT_TRUE(readUntil(s.out, got, "P Poistu")) << got;
    kill(s.pid, SIGTERM);
    ASSERT_EQ(write(s.in, "i\n", 2), 2);
    EXPECT_TRUE(readUntil(s.out, got, "KalmaRitari-projekti:")) << got;  // it plays on
    close(s.in);
    EXPECT_EQ(exitStatus(s.pid), 129);
    close(s.out);
    EXPECT_EQ(endLines(fx.dir / "r.rec"), "x 129\ne");
}

// --- speech, through the stand-in speech server library ---

std::string speechEnv(const Fixture& fx, const std::string& how) {
    return "LD_LIBRARY_PATH=" + std::string(KR_SPEECHD_DIR) +
           " KR_SPEECHD_LOG=" + (fx.dir / "speech.log").string() + " KR_SPEECHD_STANDIN=" + how +
           " LC_ALL=C.UTF-8";
}

// Each line goes to the server with the priority that queues it and never drops it, in the
// voice of the game's language.
TEST(PlainSpeech, EachLineIsQueuedInTheRunsLanguage) {
    struct Case {
        const char* args;
        const char* language;
        const char* options;
    };
    const Case cases[] = {
        {"--plain --speak --no-save", "fi", "U Uusi peli, I Info, P Poistu"},
        {"--plain --speak --no-save --lang en", "en", "N New game, I Info, Q Quit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Fixture fx;
        const Ran r = runShell(fx, speechEnv(fx, "answer"), c.args, "x\n");
        EXPECT_EQ(r.status, 129) << r.err;  // input ended
        const std::vector<std::string> calls = lines(readAll(fx.dir / "speech.log"));
        ASSERT_GE(calls.size(), 4u);
        EXPECT_EQ(calls[0], "open kalmaritari 0");
        EXPECT_EQ(calls[1], std::string("language ") + c.language);
        std::size_t said = 0;
        bool options = false;
        for (const std::string& call : calls) {
            if (call.rfind("say ", 0) != 0) continue;
            ++said;
            EXPECT_EQ(call.substr(0, 6), "say 2 ") << "SPD_MESSAGE: " << call;
            options = options || call == std::string("say 2 ") + c.options;
        }
        EXPECT_GE(said, 3u);
        EXPECT_TRUE(options) << readAll(fx.dir / "speech.log");
        EXPECT_EQ(calls.back(), "close");
        EXPECT_EQ(r.err, "");
    }
}

// A key stops the speech: what was queued and not yet said is dropped, and the next screen
// is said.
TEST(PlainSpeech, AKeyDropsWhatWasNotYetSaid) {
    Fixture fx;
    const Ran r = runShell(fx, speechEnv(fx, "slow-say"), "--plain --speak --no-save", "i\n");
    EXPECT_EQ(r.status, 129) << r.err;
    const std::string log = readAll(fx.dir / "speech.log");
    const auto cancel = log.find("\ncancel\n");
    ASSERT_NE(cancel, std::string::npos) << log;
    EXPECT_EQ(log.find("say 2 U Uusi peli, I Info, P Poistu"), std::string::npos) << log;
    EXPECT_NE(log.find("say 2 ", cancel), std::string::npos) << "the info page is said: " << log;
}

// A server that never answers holds the game for a second at most, each time: the game says
// that it plays on without speech, as a line of the plain mode, and plays to its end.
TEST(PlainSpeech, AServerThatNeverAnswersHoldsNothing) {
    struct Case {
        const char* how;
        const char* says;
    };
    const Case cases[] = {
        {"hang-open",
         "speech is not available (speech-dispatcher does not answer); playing on without it"},
        {"hang-say",
         "speech is not available (speech-dispatcher stopped answering); playing on without it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Fixture fx;
        const auto began = Clock::now();
        const Ran r = runShell(fx, "timeout 60 env " + speechEnv(fx, c.how),
                               "--plain --speak --no-save --lang en", "n\nTester\nq\ny\nx\nx\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(count(r.out, std::string(c.says) + "\n"), 1u) << r.out;
        EXPECT_NE(r.out.find("D Dealers, W Weapon shop"), std::string::npos);
        EXPECT_LT(Clock::now() - began, std::chrono::seconds(40));
    }
}

}  // namespace
