// The hidden cursor is where a screen reader or braille display reads: the real program in
// tmux, whose own idea of the cursor is what those tools follow.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "word_list_folder.h"

namespace kr::test {
namespace {

namespace fs = std::filesystem;

struct Tmux {
    fs::path dir;
    std::string socket;
    Tmux() {
        dir = wordListFolder("kr-focus", "Matti\r\nTeppo\r\n");
        socket = "kr-focus-" + std::to_string(::getpid());
    }
    ~Tmux() {
        run("kill-server");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string run(const std::string& args) const {
        FILE* p = ::popen(("tmux -L " + socket + " " + args + " 2>/dev/null").c_str(), "r");
        std::string out;
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
        return out;
    }
    std::vector<std::string> pane() const {
        std::istringstream in(run("capture-pane -p"));
        std::vector<std::string> rows;
        for (std::string line; std::getline(in, line);) rows.push_back(line);
        return rows;
    }
    std::string cursor() const { return run("display -p '#{cursor_x},#{cursor_y}'"); }
};

struct Place {
    int x = -1, y = -1;
};
std::string str(Place p) {
    return std::to_string(p.x) + "," + std::to_string(p.y) + "\n";
}

// Where `text` first shows, or {-1, -1}.
Place find(const std::vector<std::string>& rows, const std::string& text) {
    for (std::size_t y = 0; y < rows.size(); ++y)
        if (const auto x = rows[y].find(text); x != std::string::npos)
            return {static_cast<int>(x), static_cast<int>(y)};
    return {};
}
// Where `text` shows on the lowest row with it.
Place findLast(const std::vector<std::string>& rows, const std::string& text) {
    for (std::size_t y = rows.size(); y-- > 0;)
        if (const auto x = rows[y].rfind(text); x != std::string::npos)
            return {static_cast<int>(x), static_cast<int>(y)};
    return {};
}

// The first character of the last line with any.
Place lastLine(const std::vector<std::string>& rows) {
    for (std::size_t y = rows.size(); y-- > 0;)
        if (const auto x = rows[y].find_first_not_of(' '); x != std::string::npos)
            return {static_cast<int>(x), static_cast<int>(y)};
    return {};
}

TEST(Focus, TheHiddenCursorIsWhereAReaderShouldLook) {
    if (std::system("command -v tmux >/dev/null") != 0) GTEST_SKIP() << "tmux is not installed";
    Tmux t;
    t.run("-f /dev/null new-session -d -x 80 -y 25 \"cd " + t.dir.string() +
          " && TERM=xterm-256color LC_ALL=C.UTF-8 " + KR_GAME_BINARY + "; sleep 600\"");
    t.run("set -g status off");

    enum class Rule { Option, AfterTyped, LastLine };
    struct Step {
        const char* name;
        const char* keys;   // sent before the screen; -l: literally
        const char* shows;  // the screen is there once this shows
        Rule rule;
        const char* at;  // for Option and AfterTyped: the text the cursor goes to or follows
        int after = 0;   // for AfterTyped: the cursor's column past the start of `at`
    };
    const Step steps[] = {
        {"title", "", "(P) Poistu", Rule::Option, "(U) Uusi peli"},
        {"name prompt", "u", "Anna nimi:", Rule::AfterTyped, "?", 2},
        {"name typed so far", "-l Tes", "? Tes", Rule::AfterTyped, "? Tes", 5},
        {"hub", "-l ti\r", "(S) Seuraava Kuukausi", Rule::Option, "(D) Diilerit"},
        {"dealers", "d", "(P) Poistu", Rule::Option, "(H) Helppojen"},
        {"dealer's offer", "h", "(K/E)", Rule::LastLine, nullptr},
        {"hub again", "k", "(S) Seuraava Kuukausi", Rule::Option, "(D) Diilerit"},
        {"weapon shop", "a", "(O) Poistu", Rule::Option, "(P) Pistooli"},
        {"hub from the shop", "o", "(S) Seuraava Kuukausi", Rule::Option, "(D) Diilerit"},
        {"month end", "s", "Keikan kohde:", Rule::LastLine, nullptr},
        {"quit question", "p",  // the month end's key stays queued for the hub
         "Oletko varma?", Rule::AfterTyped, "?", 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (*s.keys) t.run(std::string("send-keys ") + s.keys);
        std::string want, got;
        for (int i = 0; i < 300; ++i) {  // the screen settles, its flash done
            const auto rows = t.pane();
            if (find(rows, s.shows).y >= 0) {
                Place p = s.rule == Rule::LastLine     ? lastLine(rows)
                          : s.rule == Rule::AfterTyped ? findLast(rows, s.at)
                                                       : find(rows, s.at);
                if (s.rule == Rule::AfterTyped && p.y >= 0) p.x += s.after;
                want = str(p);
                got = t.cursor();
                if (p.y >= 0 && got == want) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(got, want) << [&] {
            std::string all;
            for (const auto& r : t.pane()) all += r + "\n";
            return all;
        }();
    }
}

}  // namespace
}  // namespace kr::test
