// The OS layer's Windows side, on Windows (or wine): the program's own path, the player's
// folders, files read and made through the wide calls, whatever the file's name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/os.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("kr-os-" + std::to_string(std::rand()));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::string readAll(const fs::path& path, std::string& why) {
    std::string bytes;
    why = kr::os::readRegularFile(path, [&](std::string_view piece) {
        bytes += piece;
        return true;
    });
    return bytes;
}

TEST(OsWindows, TheProgramsOwnPathAndThePlayersFolders) {
    const fs::path self = kr::os::executablePath(nullptr);
    EXPECT_EQ(self.filename(), "kr_windows_tests.exe");
    EXPECT_TRUE(fs::exists(self)) << self;
    // %APPDATA% and %LOCALAPPDATA%, each with the game's own folder in it.
    for (const auto& [folder, variable] : {std::pair{kr::os::appDataFolder(), "APPDATA"},
                                           std::pair{kr::os::userStateFolder(), "LOCALAPPDATA"}}) {
        const char* value = std::getenv(variable);
        ASSERT_TRUE(value) << variable;
        EXPECT_EQ(folder, fs::path(value) / "kalmaritari") << variable;
    }
}

TEST(OsWindows, FilesOfAnyNameAreReadAndMadeAndFoldersRefused) {
    TempDir dir;
    // A name the ANSI code page could not hold.
    const fs::path file = dir.path / fs::path(L"sanat \u00e4\u20ac\u4e2d.txt");
    std::ofstream(file, std::ios::binary) << "Nimi\r\nToinen\r\n";
    std::string why;
    EXPECT_EQ(readAll(file, why), "Nimi\r\nToinen\r\n");
    EXPECT_EQ(why, "");
    readAll(dir.path, why);
    EXPECT_EQ(why, "Is a directory");
    readAll(dir.path / "missing.txt", why);
    EXPECT_NE(why, "");
    // A device is no file: reading it would wait on the console.
    readAll("CONIN$", why);
    EXPECT_NE(why, "");

    const fs::path made = dir.path / fs::path(L"ajo \u00f6.rec");
    EXPECT_EQ(kr::os::createNewFile(made), "");
    EXPECT_TRUE(fs::exists(made));
    EXPECT_NE(kr::os::createNewFile(made), "") << "made twice";
}

TEST(OsWindows, LocalTimeAndClockAgree) {
    const std::tm now = kr::os::localTimeNow();
    const int hundredths = kr::os::localClockHundredths();
    EXPECT_GE(hundredths, 0);
    EXPECT_LT(hundredths, 24 * 60 * 60 * 100);
    EXPECT_GE(now.tm_year, 120);
    // The same minute of the day, but across a change of minute between the two calls.
    const int minute = hundredths / 6000, seen = now.tm_hour * 60 + now.tm_min;
    EXPECT_LE((minute - seen + 1440) % 1440, 1);
}

}  // namespace
