// The plain mode played as a script would and as a player at a terminal would: a career
// through every kind of screen, compared line by line with its kept transcript.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "word_list_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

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
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) return false;
            out.append(buf, static_cast<std::size_t>(n));
            last = Clock::now();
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

}  // namespace
